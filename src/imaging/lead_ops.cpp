// The pixel operations of TLEAD: each one hands the current picture to a kernel.
#include "imaging/kernels/colour_planes.h"
#include "imaging/kernels/combine.h"
#include "imaging/kernels/dib.h"
#include "imaging/kernels/dither.h"
#include "imaging/kernels/effects.h"
#include "imaging/kernels/resample.h"
#include "imaging/kernels/rotate.h"
#include "imaging/lead.h"
#include "imaging/picture_memory.h"

#include <QFileInfo>
#include <QImageReader>

#include <new>

namespace pv {

namespace {

// Allocation limit of the generic reader in MiB: kMaxPictureDots 32-bit dots and some headroom.
constexpr int kReaderAllocationLimitMiB = static_cast<int>(kMaxPictureDots * 4 / (1024 * 1024)) + 16;

bool modelOf(int model, kernels::PlaneModel& out) {
  switch (model) {
    case 0:
      out = kernels::PlaneModel::Rgb;
      return true;
    case 2:
      out = kernels::PlaneModel::Hsv;
      return true;
    case 3:
      out = kernels::PlaneModel::Hls;
      return true;
    default:
      return false;
  }
}

// Runs a kernel on `picture`; a buffer it cannot have counts as a failed picture of that size.
template <class Work>
bool Guarded(const QImage& picture, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    RecordPictureMemoryFailure(picture.size());
    return false;
  }
}

}  // namespace

int TLEAD::load(const QString& fileName, int bits, int page, int pages) {
  Q_UNUSED(bits);   // the result is always 24 bits
  Q_UNUSED(pages);  // one page is read
  const bool report = enableProgressEvent_ && onProgressStatus;
  if (report) onProgressStatus(0);
  const QFileInfo info(fileName);
  if (!info.exists() || !info.isFile() || !info.isReadable()) return kLoadFileMissing;

  QImageReader reader(fileName);
  reader.setAllocationLimit(kReaderAllocationLimitMiB);
  if (!reader.canRead()) return kLoadBadFormat;
  const QSize declared = reader.size();
  if (declared.isValid() && static_cast<qint64>(declared.width()) * declared.height() > kMaxPictureDots)
    return kLoadTooLarge;
  if (page > 0 && !reader.jumpToImage(page)) return kLoadBadFormat;
  QImage picture = reader.read();
  if (picture.isNull()) {
    // The reader allocates the picture itself: a size that cannot be had is a memory failure.
    if (declared.isValid() && NewPicture(declared.width(), declared.height(), QImage::Format_RGB32).isNull())
      return kLoadNoMemory;
    return kLoadBadFormat;
  }
  if (static_cast<qint64>(picture.width()) * picture.height() > kMaxPictureDots) return kLoadTooLarge;
  picture = ConvertPicture(picture, QImage::Format_RGB32);
  if (picture.isNull() || !setBitmap(picture)) return kLoadNoMemory;
  if (report) onProgressStatus(100);
  return kLoadOk;
}

int TLEAD::getFileInfo(const QString& fileName, int page, int flags) {
  Q_UNUSED(page);
  Q_UNUSED(flags);
  infoTotalPages_ = 0;
  const QFileInfo info(fileName);
  if (!info.exists() || !info.isFile() || !info.isReadable()) return kLoadFileMissing;
  QImageReader reader(fileName);
  if (!reader.canRead()) return kLoadBadFormat;
  infoTotalPages_ = std::max(1, reader.imageCount());
  return kLoadOk;
}

bool TLEAD::setDIB(const QByteArray& packedDib) {
  const QImage picture = kernels::decodePackedDib(packedDib);
  if (picture.isNull()) return false;
  return setBitmap(picture);
}

bool TLEAD::replaceCurrent(const std::function<QImage(const QImage&)>& make) {
  releaseBitmapDC();
  QImage made;
  if (!Guarded(current(), [&] {
        made = make(current());
        return !made.isNull();
      }))
    return false;
  current() = std::move(made);
  pictureChanged();
  return true;
}

bool TLEAD::changeCurrent(const std::function<bool(QImage&)>& change) {
  releaseBitmapDC();
  // The kernels make every picture and buffer they need before they write a dot, so a failure
  // leaves the held picture as it was.
  if (!Guarded(current(), [&] { return change(current()); })) return false;
  pictureChanged();
  return true;
}

bool TLEAD::size(int width, int height, int flags) {
  Q_UNUSED(flags);  // 0: the one resampling rule
  if (!hasBitmap() || width <= 0 || height <= 0 || static_cast<qint64>(width) * height > kMaxPictureDots)
    return true;
  return replaceCurrent([&](const QImage& p) { return kernels::resizePicture(p, width, height); });
}

bool TLEAD::combine(double dl, double dt, double dw, double dh, const QImage& source, double sl, double st,
                    int flags) {
  if (!hasBitmap() || source.isNull()) return true;
  const QImage from = source;  // keeps the source intact when it is this holder's own picture
  return changeCurrent(
      [&](QImage& p) { return kernels::combinePictures(p, dl, dt, dw, dh, from, sl, st, flags); });
}

bool TLEAD::colorRes(int bits, int paletteFlags, DitherChoice dither, int colours) {
  Q_UNUSED(colours);  // the table always has 2^bits entries
  if (!hasBitmap()) return true;
  if (bits >= 24) {
    // RGB888 (loaded pictures) is 24 bits already.
    if (current().format() == QImage::Format_RGB32 || current().format() == QImage::Format_RGB888)
      return true;
    return replaceCurrent([](const QImage& p) { return ConvertPicture(p, QImage::Format_RGB32); });
  }
  if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || (paletteFlags & kPaletteUser) == 0) return true;
  QList<QRgb> palette;
  for (int i = 0; i < (1 << bits); ++i) palette.push_back(userPalette(i));
  return replaceCurrent([&](const QImage& p) { return kernels::reduceToPalette(p, palette, dither); });
}

bool TLEAD::colorSeparate(int model) {
  kernels::PlaneModel m{};
  if (!hasBitmap() || !modelOf(model, m)) return true;
  kernels::ColourPlanes planes;
  if (!Guarded(current(), [&] {
        planes = kernels::separatePlanes(current(), m);
        return !planes[0].isNull();
      }))
    return false;
  planes_ = std::move(planes);
  return true;
}

bool TLEAD::colorMerge(int model) {
  kernels::PlaneModel m{};
  if (!modelOf(model, m)) return true;
  const bool complete = !planes_[0].isNull() && planes_[0].size() == planes_[1].size() &&
                        planes_[0].size() == planes_[2].size();
  if (!complete) return true;
  QImage merged;
  if (!Guarded(planes_[0], [&] {
        merged = kernels::mergePlanes(planes_, m);
        return !merged.isNull();
      }))
    return false;
  return setBitmap(merged);
}

bool TLEAD::histoEqualize() {
  if (!hasBitmap()) return true;
  return replaceCurrent([](const QImage& p) { return kernels::equalizeHistogram(p); });
}

bool TLEAD::intensity(int strength) {
  if (!hasBitmap() || strength == 0) return true;
  return changeCurrent([strength](QImage& p) { return kernels::adjustIntensity(p, strength); });
}

bool TLEAD::contrast(int strength) {
  if (!hasBitmap() || strength == 0) return true;
  return changeCurrent([strength](QImage& p) { return kernels::adjustContrast(p, strength); });
}

bool TLEAD::sharpen(int strength) {
  if (!hasBitmap() || strength == 0) return true;
  return changeCurrent([strength](QImage& p) { return kernels::sharpenPicture(p, strength); });
}

bool TLEAD::invert() {
  if (!hasBitmap()) return true;
  return changeCurrent([](QImage& p) { return kernels::invertPicture(p); });
}

bool TLEAD::median(int neighbourhood) {
  if (!hasBitmap()) return true;
  return changeCurrent([neighbourhood](QImage& p) { return kernels::medianFilter(p, neighbourhood); });
}

bool TLEAD::rotate(int hundredthsOfDegree, int flags, QRgb fill) {
  if (!hasBitmap()) return true;
  return replaceCurrent(
      [&](const QImage& p) { return kernels::rotatePicture(p, hundredthsOfDegree, (flags & 1) != 0, fill); });
}

}  // namespace pv
