// The pixel operations of TLEAD: each one hands the current picture to a kernel.
#include "imaging/kernels/colour_planes.h"
#include "imaging/kernels/combine.h"
#include "imaging/kernels/dib.h"
#include "imaging/kernels/dither.h"
#include "imaging/kernels/effects.h"
#include "imaging/kernels/resample.h"
#include "imaging/kernels/rotate.h"
#include "imaging/lead.h"

#include <QFileInfo>
#include <QImageReader>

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
  if (picture.isNull()) return kLoadBadFormat;
  if (static_cast<qint64>(picture.width()) * picture.height() > kMaxPictureDots) return kLoadTooLarge;
  if (picture.format() != QImage::Format_RGB32) picture = picture.convertToFormat(QImage::Format_RGB32);

  setBitmap(picture);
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
  setBitmap(picture);
  return true;
}

void TLEAD::size(int width, int height, int flags) {
  Q_UNUSED(flags);  // 0: the one resampling rule
  if (!hasBitmap() || width <= 0 || height <= 0 || static_cast<qint64>(width) * height > kMaxPictureDots)
    return;
  releaseBitmapDC();
  current() = kernels::resizePicture(current(), width, height);
  pictureChanged();
}

void TLEAD::combine(double dl, double dt, double dw, double dh, const QImage& source, double sl, double st,
                    int flags) {
  if (!hasBitmap() || source.isNull()) return;
  releaseBitmapDC();
  const QImage from = source;  // keeps the source intact when it is this holder's own picture
  kernels::combinePictures(current(), dl, dt, dw, dh, from, sl, st, flags);
  pictureChanged();
}

void TLEAD::colorRes(int bits, int paletteFlags, int dither, int colours) {
  Q_UNUSED(colours);  // the table always has 2^bits entries
  if (!hasBitmap()) return;
  if (bits >= 24) {
    // RGB888 (loaded pictures) is 24 bits already.
    if (current().format() == QImage::Format_RGB32 || current().format() == QImage::Format_RGB888) return;
    releaseBitmapDC();
    current() = current().convertToFormat(QImage::Format_RGB32);
    pictureChanged();
    return;
  }
  if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || (paletteFlags & kPaletteUser) == 0) return;
  QList<QRgb> palette;
  for (int i = 0; i < (1 << bits); ++i) palette.push_back(userPalette(i));
  releaseBitmapDC();
  current() = kernels::reduceToPalette(current(), palette, dither);
  pictureChanged();
}

void TLEAD::colorSeparate(int model) {
  kernels::PlaneModel m{};
  if (!hasBitmap() || !modelOf(model, m)) return;
  planes_ = kernels::separatePlanes(current(), m);
}

void TLEAD::colorMerge(int model) {
  kernels::PlaneModel m{};
  if (!modelOf(model, m)) return;
  const QImage merged = kernels::mergePlanes(planes_, m);
  if (merged.isNull()) return;
  setBitmap(merged);
}

void TLEAD::histoEqualize() {
  if (!hasBitmap()) return;
  releaseBitmapDC();
  current() = kernels::equalizeHistogram(current());
  pictureChanged();
}

void TLEAD::intensity(int strength) {
  if (!hasBitmap() || strength == 0) return;
  releaseBitmapDC();
  kernels::adjustIntensity(current(), strength);
  pictureChanged();
}

void TLEAD::contrast(int strength) {
  if (!hasBitmap() || strength == 0) return;
  releaseBitmapDC();
  kernels::adjustContrast(current(), strength);
  pictureChanged();
}

void TLEAD::sharpen(int strength) {
  if (!hasBitmap() || strength == 0) return;
  releaseBitmapDC();
  kernels::sharpenPicture(current(), strength);
  pictureChanged();
}

void TLEAD::invert() {
  if (!hasBitmap()) return;
  releaseBitmapDC();
  kernels::invertPicture(current());
  pictureChanged();
}

void TLEAD::median(int neighbourhood) {
  if (!hasBitmap()) return;
  releaseBitmapDC();
  kernels::medianFilter(current(), neighbourhood);
  pictureChanged();
}

void TLEAD::rotate(int hundredthsOfDegree, int flags, QRgb fill) {
  if (!hasBitmap()) return;
  releaseBitmapDC();
  current() = kernels::rotatePicture(current(), hundredthsOfDegree, (flags & 1) != 0, fill);
  pictureChanged();
}

}  // namespace pv
