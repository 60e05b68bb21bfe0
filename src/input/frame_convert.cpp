#include "input/frame_convert.h"

#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace pv {

Orientation OrientationOf(const AVStream* stream) {
  Orientation o;
  std::size_t size = 0;
  const auto* m = reinterpret_cast<const std::int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
  if (!m || size < 9 * sizeof(std::int32_t)) return o;
  const auto unit = [](std::int32_t v) { return v > 32768 ? 1 : v < -32768 ? -1 : 0; };
  const Orientation read{unit(m[0]), unit(m[1]), unit(m[3]), unit(m[4])};
  // Only quarter turns and mirrors: anything else is shown as coded.
  const bool straight = (read.a != 0 && read.d != 0 && read.b == 0 && read.c == 0) ||
                        (read.a == 0 && read.d == 0 && read.b != 0 && read.c != 0);
  return straight ? read : o;
}

namespace {

// Where the coded frame's dot p shows in the upright picture, for a frame of w x h.
QPoint Shown(QPoint p, int w, int h, const Orientation& o) {
  const auto [ox, oy] = o.offset(w, h);
  return QPoint(o.a * p.x() + o.c * p.y() + ox, o.b * p.x() + o.d * p.y() + oy);
}

// The coded frame's dot that shows at p of the upright picture: the orientation's matrix is
// orthogonal, its inverse its transpose.
QPoint Coded(QPoint p, int w, int h, const Orientation& o) {
  const auto [ox, oy] = o.offset(w, h);
  return QPoint(o.a * (p.x() - ox) + o.b * (p.y() - oy), o.c * (p.x() - ox) + o.d * (p.y() - oy));
}

// The rectangle with corners p and q, in either order.
QRect Spanned(QPoint p, QPoint q) {
  return QRect(QPoint(std::min(p.x(), q.x()), std::min(p.y(), q.y())),
               QPoint(std::max(p.x(), q.x()), std::max(p.y(), q.y())));
}

// Places `coded`, the coded frame's dots from `at` on (a frame of w x h), into `upright`, turned and
// mirrored as the orientation says.
void OrientInto(const QImage& coded, QPoint at, int w, int h, const Orientation& orientation,
                QImage& upright) {
  const Orientation o = orientation;  // a copy the writes below cannot alias: its sums leave the loop
  uchar* dst = upright.bits();
  const qsizetype dstLine = upright.bytesPerLine();
  for (int y = 0; y < coded.height(); ++y) {
    const uchar* src = coded.constScanLine(y);
    for (int x = 0; x < coded.width(); ++x) {
      const QPoint d = Shown(at + QPoint(x, y), w, h, o);
      std::memcpy(dst + d.y() * dstLine + d.x() * 3, src + x * 3, 3);
    }
  }
}

// The picture turned and mirrored as the orientation says; the picture itself when it says none.
QImage Orient(QImage image, const Orientation& o) {
  if (o.identity() || image.isNull()) return image;
  const int w = image.width();
  const int h = image.height();
  QImage out = NewPicture(o.swapsSides() ? h : w, o.swapsSides() ? w : h, QImage::Format_RGB888);
  if (out.isNull()) return {};
  OrientInto(image, QPoint(0, 0), w, h, o, out);
  return out;
}

// The coded frame's pixels (of a frame of w x h) that are shown in `region` of the upright picture.
QRect CodedRegion(const QRect& region, int w, int h, const Orientation& o) {
  return Spanned(Coded(region.topLeft(), w, h, o), Coded(region.bottomRight(), w, h, o));
}

// The upright picture's pixels that show the coded frame's `coded` (of a frame of w x h).
QRect UprightRect(const QRect& coded, int w, int h, const Orientation& o) {
  return Spanned(Shown(coded.topLeft(), w, h, o), Shown(coded.bottomRight(), w, h, o));
}

// swscale's vector code writes whole blocks and may run a few bytes past the last row's pixels:
// pictures it writes have room for that (an exact buffer was overrun at widths such as 1080).
constexpr qsizetype kScaleSlack = 128;

// Converts `frame` into the picture at `dst` with `stride`; false on failure.
bool Scale(const AVFrame* frame, SwsContext*& sws, std::uint8_t* dst, int stride) {
  // R, G, B bytes: QImage::Format_RGB888 in memory, written by swscale straight into the picture.
  // Bicubic is what the ffmpeg command line converts with: its chroma for every layout and depth
  // (the fast bilinear path smears the chroma of 4:4:4 at hard edges, bilinear that of 10 bits).
  const int w = frame->width;
  const int h = frame->height;
  const auto format = static_cast<AVPixelFormat>(frame->format);
  sws =
      sws_getCachedContext(sws, w, h, format, w, h, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!sws) return false;
  std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
  const int strides[4] = {stride, 0, 0, 0};
  return sws_scale(sws, frame->data, frame->linesize, 0, h, planes, strides) == h;
}

// The part of a frame converted for a region: the region's coded pixels and a margin, on a grid
// (64 dots across, 16 down) that keeps the chroma samples, swscale's blocks and its filters'
// neighbours where they are in the whole frame, so that the part's dots are the whole frame's.
QRect ConvertedPart(const QRect& coded, int w, int h) {
  constexpr int kMargin = 16;
  const auto down = [](int v, int step) { return std::max(0, (v - kMargin) / step * step); };
  const auto up = [](int v, int step, int limit) {
    return std::min(limit, (v + kMargin + step - 1) / step * step);
  };
  const int left = down(coded.left(), 64);
  const int top = down(coded.top(), 16);
  return QRect(QPoint(left, top),
               QPoint(up(coded.right() + 1, 64, w) - 1, up(coded.bottom() + 1, 16, h) - 1));
}

}  // namespace

QImage ConvertFrame(const AVFrame* frame, SwsContext*& sws, const Orientation& orientation,
                    const std::optional<QRect>& region) {
  const int w = frame->width;
  const int h = frame->height;
  if (w <= 0 || h <= 0 || static_cast<qint64>(w) * h > kMaxPictureDots) return {};
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  // Deeper than 8 bits, swscale carries its dithering's error from dot to dot and row to row: a
  // part would come out otherwise than in the whole frame.
  const bool croppable =
      desc && desc->comp[0].depth <= 8 &&
      !(desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL));
  const int uw = orientation.swapsSides() ? h : w;
  const int uh = orientation.swapsSides() ? w : h;
  QRect part(0, 0, w, h);
  if (region && croppable) {
    const QRect shown = *region & QRect(0, 0, uw, uh);
    part = shown.isEmpty() ? QRect() : ConvertedPart(CodedRegion(shown, w, h, orientation), w, h);
  }
  if (part == QRect(0, 0, w, h)) {
    QImage image = NewPictureWithSlack(w, h, QImage::Format_RGB888, kScaleSlack);
    if (image.isNull() || !Scale(frame, sws, image.bits(), static_cast<int>(image.bytesPerLine()))) return {};
    return Orient(std::move(image), orientation);
  }

  QImage upright = NewZeroPicture(uw, uh, QImage::Format_RGB888, kScaleSlack);
  if (upright.isNull() || part.isEmpty()) return upright;
  AVFrame* cropped = av_frame_alloc();
  if (!cropped || av_frame_ref(cropped, frame) < 0) {
    av_frame_free(&cropped);
    return {};
  }
  cropped->crop_left = static_cast<std::size_t>(part.left());
  cropped->crop_top = static_cast<std::size_t>(part.top());
  cropped->crop_right = static_cast<std::size_t>(w - 1 - part.right());
  cropped->crop_bottom = static_cast<std::size_t>(h - 1 - part.bottom());
  bool done = av_frame_apply_cropping(cropped, AV_FRAME_CROP_UNALIGNED) >= 0 &&
              cropped->width == part.width() && cropped->height == part.height();
  const qsizetype line = upright.bytesPerLine();
  if (done && orientation.identity()) {
    // swscale's blocks may run past the part's last row into the slack.
    SetZeroPictureWritten(upright, part.top() * line, (part.bottom() + 1) * line + kScaleSlack);
    done = Scale(cropped, sws, upright.bits() + part.top() * line + part.left() * 3, static_cast<int>(line));
  } else if (done) {
    QImage coded = NewPictureWithSlack(part.width(), part.height(), QImage::Format_RGB888, kScaleSlack);
    done = !coded.isNull() && Scale(cropped, sws, coded.bits(), static_cast<int>(coded.bytesPerLine()));
    if (done) {
      const QRect rows = UprightRect(part, w, h, orientation);
      SetZeroPictureWritten(upright, rows.top() * line, (rows.bottom() + 1) * line);
      OrientInto(coded, part.topLeft(), w, h, orientation, upright);
    }
  }
  av_frame_free(&cropped);
  return done ? upright : QImage();
}

}  // namespace pv
