/*
 * Turns a PNG held in memory into an RGB32 picture through libpng. DecodePng checks the signature,
 * sets up the libpng structs, the limits and the memory source, then calls Decode, which reads the
 * header, picks the conversions and fills the rows. A libpng error jumps back to the setjmp in
 * Decode, so the structs, Reader and Output belong to DecodePng, which destroys them whether
 * decoding succeeds or not.
 */
#include "input/png_decoder.h"

#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace pv {
namespace {

constexpr std::size_t kSignatureSize = 8;
// Largest decompressed ancillary chunk accepted (text, profiles).
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;

struct Reader {
  const QByteArray* data = nullptr;
  std::size_t pos = 0;
};

void ReadData(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  const std::size_t size = static_cast<std::size_t>(r->data->size());
  // pos never passes size, so the subtraction cannot wrap: at pos 96 of 100 bytes, a read of 8 is
  // refused. png_error does not return, so the copy is not reached then.
  if (length > size - r->pos) png_error(png, "truncated");
  std::memcpy(out, r->data->constData() + r->pos, length);
  r->pos += length;
}

// libpng requires that an error handler never returns.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Everything the decode writes lives here, outside the frame of setjmp.
struct Output {
  QImage image;
  std::vector<png_bytep> rows;
};

// Only plain data in this frame: longjmp may return here at any point.
bool Decode(png_structp png, png_infop info, Output* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  // The signature check consumed nothing, so libpng reads those 8 bytes itself.
  png_set_sig_bytes(png, 0);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass.
  if (width == 0 || height == 0 || static_cast<qint64>(width) * height > kMaxPictureDots) return false;

  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // A transparency key (tRNS) becomes alpha here and is stripped with it below.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // B, G, R, 0xFF: QImage::Format_RGB32 in memory
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // libpng writes this many bytes into each row, so it must match four bytes a dot (40 for a width
  // of 10) before it gets pointers into the picture.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) return false;

  out->image = NewPicture(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
  if (out->image.isNull()) return false;
  out->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) out->rows[y] = out->image.scanLine(static_cast<int>(y));
  png_read_image(png, out->rows.data());
  // Reading on to the end chunk makes a file cut off after its pixels fail too.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool HasPngSignature(const QByteArray& data) {
  return static_cast<std::size_t>(data.size()) >= kSignatureSize &&
         png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, kSignatureSize) == 0;
}

QImage DecodePng(const QByteArray& data) {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "png_set_bgr + filler gives RGB32 on little-endian");
  if (!HasPngSignature(data)) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {};
  }
  // Limits each side alone, as a picture one dot high may use the whole allowance; Decode checks
  // the product.
  const auto limit = static_cast<png_uint_32>(std::min<qint64>(kMaxPictureDots, PNG_UINT_31_MAX));
  png_set_user_limits(png, limit, limit);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxAncillaryChunks);
  Reader reader{&data, 0};
  png_set_read_fn(png, &reader, ReadData);

  Output out;
  const bool ok = Decode(png, info, &out);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return {};
  return std::move(out.image);
}

}  // namespace pv
