#include "input/jpeg_decoder.h"

#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace pv {
namespace {

// Progressive pictures with more scans than this are refused (they only serve to burn time).
constexpr int kMaxScans = 1000;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool truncated = false;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  // Warnings only: a premature end of the data marks the picture as truncated.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
  }
}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) OnError(cinfo);
  }
}

// Everything the decode writes lives here, outside the frame of setjmp.
struct Output {
  QImage image;
  std::vector<std::uint8_t> row;
};

void StoreRow(const jpeg_decompress_struct& cinfo, const std::uint8_t* src, QRgb* dst) {
  const int w = static_cast<int>(cinfo.output_width);
  switch (cinfo.out_color_space) {
    case JCS_GRAYSCALE:
      for (int x = 0; x < w; ++x) dst[x] = qRgb(src[x], src[x], src[x]);
      break;
    case JCS_CMYK: {
      // Adobe writers store CMYK inverted; libjpeg hands the samples over as stored.
      const bool inverted = cinfo.saw_Adobe_marker;
      for (int x = 0; x < w; ++x) {
        int c = src[4 * x], m = src[4 * x + 1], y = src[4 * x + 2], k = src[4 * x + 3];
        if (!inverted) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        dst[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
      }
      break;
    }
    default:  // JCS_RGB
      for (int x = 0; x < w; ++x) dst[x] = qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
      break;
  }
}

// Rows [first, end) of the picture are decoded into it (all of them when those are all asked for);
// the others are left black, their data read all the same, so that damage anywhere fails.
// Only plain data in this frame: longjmp may return here at any point.
bool Decode(jpeg_decompress_struct* cinfo, ErrorManager* err, const QByteArray* data, int first, int end,
            Output* out) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(data->constData()),
               static_cast<unsigned long>(data->size()));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (static_cast<qint64>(cinfo->image_width) * cinfo->image_height > kMaxPictureDots) return false;

  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      break;
    default:
      cinfo->out_color_space = JCS_RGB;
      break;
  }
  jpeg_start_decompress(cinfo);
  const int w = static_cast<int>(cinfo->output_width);
  const int h = static_cast<int>(cinfo->output_height);
  const int top = std::clamp(first, 0, h);
  const int bottom = std::clamp(end, top, h);
  const bool whole = top == 0 && bottom == h;
  // R, G, B bytes are the layout of Format_RGB888: decoded straight into the picture's rows.
  const bool rgb = cinfo->out_color_space == JCS_RGB;
  const QImage::Format format = rgb ? QImage::Format_RGB888 : QImage::Format_RGB32;
  out->image = whole ? NewPicture(w, h, format) : NewZeroPicture(w, h, format, 0);
  if (out->image.isNull()) return false;
  out->row.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(cinfo->output_components));
  if (top > 0) jpeg_skip_scanlines(cinfo, static_cast<JDIMENSION>(top));
  while (static_cast<int>(cinfo->output_scanline) < bottom) {
    const int line = static_cast<int>(cinfo->output_scanline);
    JSAMPROW rows[1] = {rgb ? out->image.scanLine(line) : out->row.data()};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    if (!rgb) StoreRow(*cinfo, out->row.data(), reinterpret_cast<QRgb*>(out->image.scanLine(line)));
    if (err->truncated) return false;
  }
  if (!whole) {
    const qsizetype line = out->image.bytesPerLine();
    SetZeroPictureWritten(out->image, top * line, bottom * line);
    // Skipping to the end would not read the data there: skipped up to the last row, which is read.
    if (cinfo->output_scanline + 1 < cinfo->output_height)
      jpeg_skip_scanlines(cinfo, cinfo->output_height - 1 - cinfo->output_scanline);
    if (cinfo->output_scanline < cinfo->output_height) {
      JSAMPROW rows[1] = {out->row.data()};
      if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    }
  }
  jpeg_finish_decompress(cinfo);
  return !err->truncated;
}

// A decompressor with the error handling above, destroyed with it.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  Decompressor() {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    jpeg_create_decompress(&cinfo);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

// Only plain data in this frame: longjmp may return here at any point.
bool ReadHeader(jpeg_decompress_struct* cinfo, ErrorManager* err, const QByteArray* data) {
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(data->constData()),
               static_cast<unsigned long>(data->size()));
  return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

}  // namespace

QImage DecodeJpeg(const QByteArray& data) { return DecodeJpegRows(data, 0, std::numeric_limits<int>::max()); }

QImage DecodeJpegRows(const QByteArray& data, int firstRow, int endRow) {
  if (data.isEmpty()) return {};
  Decompressor d;
  d.progress.progress_monitor = OnProgress;
  d.cinfo.progress = &d.progress;
  Output out;
  if (!Decode(&d.cinfo, &d.err, &data, firstRow, endRow, &out)) return {};
  return std::move(out.image);
}

QSize JpegSize(const QByteArray& data) {
  if (data.isEmpty()) return {};
  Decompressor d;
  if (!ReadHeader(&d.cinfo, &d.err, &data)) return {};
  const QSize size(static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height));
  return size.isEmpty() ? QSize() : size;
}

}  // namespace pv
