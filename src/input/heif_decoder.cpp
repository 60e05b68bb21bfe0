/*
 * Turns the bytes of a HEIF or AVIF still into a picture, or only into its size. Both entry points
 * open a fresh libheif context over the caller's bytes and get the primary image through
 * PrimaryImage; HeifSize stops there, while Decode goes on to check the dimensions, reserve the
 * picture, decode to interleaved RGB and copy the rows. The libheif objects sit in unique_ptrs, so
 * an early return frees what was had so far.
 */
#include "input/heif_decoder.h"

#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace pv {
namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextFree>;
using Handle = std::unique_ptr<heif_image_handle, HandleRelease>;
using Image = std::unique_ptr<heif_image, ImageRelease>;

// The primary image of the file in `data`, which the context reads in place (data outlives it).
Handle PrimaryImage(heif_context* context, const QByteArray& data) {
  if (context == nullptr || data.isEmpty()) return nullptr;
  if (heif_context_read_from_memory_without_copy(context, data.constData(), static_cast<size_t>(data.size()),
                                                 nullptr)
          .code != heif_error_Ok)
    return nullptr;
  heif_image_handle* handle = nullptr;
  if (heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok) return nullptr;
  return Handle(handle);
}

bool Fits(int width, int height) {
  // Multiplied in 64 bits: 70000 x 70000 is 4,900,000,000 and would overflow an int.
  return width > 0 && height > 0 && static_cast<qint64>(width) * height <= kMaxPictureDots;
}

// One row of interleaved 16-bit little-endian values of `bits` bits into 8-bit values, rounded.
void NarrowRow(const std::uint8_t* from, std::uint8_t* to, int values, int bits) {
  const std::uint32_t most = (1u << bits) - 1;
  for (int i = 0; i < values; ++i) {
    // A sample above `most` would scale past 255 and wrap in the cast: at 10 bits, 1030 would give
    // 257, stored as 1.
    const std::uint32_t v = std::min<std::uint32_t>(from[2 * i] | (from[2 * i + 1] << 8), most);
    // Half the divisor is added to round to nearest: at 10 bits, 512 gives (130560 + 511) / 1023 =
    // 128, not 127.
    to[i] = static_cast<std::uint8_t>((v * 255 + most / 2) / most);
  }
}

QImage Decode(const QByteArray& data) {
  const Context context(heif_context_alloc());
  const Handle handle = PrimaryImage(context.get(), data);
  if (!handle) return {};
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (!Fits(width, height)) return {};
  // The picture is had first: when memory is short the decode does not start.
  QImage picture = NewPicture(width, height, QImage::Format_RGB888);
  if (picture.isNull()) return {};
  const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool wide = bits > 8;
  heif_image* decoded = nullptr;
  if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                        wide ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok)
    return {};
  const Image image(decoded);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int planeBits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  // The loop below walks the plane by the handle's width and height, so a plane of another size
  // could be read past its end.
  if (plane == nullptr || heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != height || (wide && planeBits <= 8))
    return {};
  for (int y = 0; y < height; ++y) {
    // Rows lie `stride` bytes apart, which may be more than their samples take; the offset is
    // widened before multiplying so that a large plane does not overflow an int.
    const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(y) * stride;
    if (wide)
      NarrowRow(row, picture.scanLine(y), width * 3, planeBits);
    else
      std::memcpy(picture.scanLine(y), row, static_cast<std::size_t>(width) * 3);
  }
  return picture;
}

}  // namespace

QImage DecodeHeif(const QByteArray& data) {
  try {
    return Decode(data);
  } catch (const std::bad_alloc&) {
    return {};  // the loader tells a memory failure by the picture's size (HeifSize)
  }
}

// The limit in Fits is not applied here: the loader compares this size with kMaxPictureDots to
// tell a picture that is too large from a damaged one.
QSize HeifSize(const QByteArray& data) {
  const Context context(heif_context_alloc());
  const Handle handle = PrimaryImage(context.get(), data);
  if (!handle) return {};
  return {heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())};
}

}  // namespace pv
