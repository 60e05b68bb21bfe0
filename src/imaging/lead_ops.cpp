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

// Maps a caller's integer code to a plane model. Code 1 and other unlisted codes return false with
// `out` untouched, which colorSeparate and colorMerge turn into a successful call that does
// nothing.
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
Made Guarded(const QImage& picture, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return Made::NoRoomFor(picture.size());
  }
}

// A kernel's picture of the size of `from`: null when it could not be made.
MadePicture SameSize(QImage made, const QImage& from) {
  return MadePicture::Of(std::move(made), from.size());
}

}  // namespace

// Nothing touches the held picture until setBitmap near the end, so a failed check or decode
// leaves it in place. Progress is reported only as 0 and 100, and a failed load stops after the 0.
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
  // The declared size is tested before any dots are decoded. The product needs 64 bits: 50000 x
  // 50000 is 2,500,000,000, past the range of int.
  if (declared.isValid() && static_cast<qint64>(declared.width()) * declared.height() > kMaxPictureDots)
    return kLoadTooLarge;
  // The reader starts at page 0, so that page needs no jump; a format without random access would
  // refuse one.
  if (page > 0 && !reader.jumpToImage(page)) return kLoadBadFormat;
  QImage picture = reader.read();
  if (picture.isNull()) {
    // The reader allocates the picture itself: a size that cannot be had is a memory failure.
    if (declared.isValid() && NewPicture(declared.width(), declared.height(), QImage::Format_RGB32).isNull())
      return kLoadNoMemory;
    return kLoadBadFormat;
  }
  // Checked again on the decoded picture, because a format may be unable to declare its size
  // beforehand.
  if (static_cast<qint64>(picture.width()) * picture.height() > kMaxPictureDots) return kLoadTooLarge;
  picture = ConvertPicture(picture, QImage::Format_RGB32);
  if (picture.isNull() || !setBitmap(picture)) return kLoadNoMemory;
  if (report) onProgressStatus(100);
  return kLoadOk;
}

int TLEAD::getFileInfo(const QString& fileName, int page, int flags) {
  Q_UNUSED(page);
  Q_UNUSED(flags);
  // Cleared first, so that a failed call does not leave the count of an earlier file.
  infoTotalPages_ = 0;
  const QFileInfo info(fileName);
  if (!info.exists() || !info.isFile() || !info.isReadable()) return kLoadFileMissing;
  QImageReader reader(fileName);
  if (!reader.canRead()) return kLoadBadFormat;
  // imageCount gives 0 for a format without several images and -1 on an error; both count as one
  // page.
  infoTotalPages_ = std::max(1, reader.imageCount());
  return kLoadOk;
}

bool TLEAD::setDIB(const QByteArray& packedDib) {
  const QImage picture = kernels::decodePackedDib(packedDib);
  if (picture.isNull()) return false;
  return static_cast<bool>(setBitmap(picture));
}

Made TLEAD::replaceCurrent(const std::function<MadePicture(const QImage&)>& make) {
  releaseBitmapDC();
  QImage made;
  if (Made done = Guarded(current(),
                          [&] {
                            MadePicture result = make(current());
                            made = std::move(result.picture);
                            return result.made;
                          });
      !done)
    return done;
  if (made.isNull()) return Made::NoRoomFor(current().size());
  current() = std::move(made);
  pictureChanged();
  return {};
}

Made TLEAD::changeCurrent(const std::function<Made(QImage&)>& change) {
  releaseBitmapDC();
  // The kernels make every picture and buffer they need before they write a dot, so a failure
  // leaves the held picture as it was.
  if (Made done = Guarded(current(), [&] { return change(current()); }); !done) return done;
  pictureChanged();
  return {};
}

Made TLEAD::size(int width, int height, int flags) {
  Q_UNUSED(flags);  // 0: the one resampling rule
  if (!hasBitmap() || width <= 0 || height <= 0 || static_cast<qint64>(width) * height > kMaxPictureDots)
    return {};
  return replaceCurrent([&](const QImage& p) { return kernels::resizePicture(p, width, height); });
}

Made TLEAD::combine(double dl, double dt, double dw, double dh, const QImage& source, double sl, double st,
                    int flags) {
  if (!hasBitmap() || source.isNull()) return {};
  const QImage from = source;  // keeps the source intact when it is this holder's own picture
  return changeCurrent(
      [&](QImage& p) { return kernels::combinePictures(p, dl, dt, dw, dh, from, sl, st, flags); });
}

Made TLEAD::colorRes(int bits, int paletteFlags, DitherChoice dither, int colours) {
  Q_UNUSED(colours);  // the table always has 2^bits entries
  if (!hasBitmap()) return {};
  if (bits >= 24) {
    // RGB888 (loaded pictures) is 24 bits already.
    if (current().format() == QImage::Format_RGB32 || current().format() == QImage::Format_RGB888) return {};
    return replaceCurrent(
        [](const QImage& p) { return SameSize(ConvertPicture(p, QImage::Format_RGB32), p); });
  }
  if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || (paletteFlags & kPaletteUser) == 0) return {};
  QList<QRgb> palette;
  for (int i = 0; i < (1 << bits); ++i) palette.push_back(userPalette(i));
  return replaceCurrent(
      [&](const QImage& p) { return SameSize(kernels::reduceToPalette(p, palette, dither), p); });
}

Made TLEAD::colorSeparate(int model) {
  kernels::PlaneModel m{};
  if (!hasBitmap() || !modelOf(model, m)) return {};
  kernels::ColourPlanes planes;
  if (Made done = Guarded(current(),
                          [&] {
                            planes = kernels::separatePlanes(current(), m);
                            return Made::Of(planes[0], current().size());
                          });
      !done)
    return done;
  planes_ = std::move(planes);
  return {};
}

Made TLEAD::colorMerge(int model) {
  kernels::PlaneModel m{};
  if (!modelOf(model, m)) return {};
  const bool complete = !planes_[0].isNull() && planes_[0].size() == planes_[1].size() &&
                        planes_[0].size() == planes_[2].size();
  if (!complete) return {};
  QImage merged;
  if (Made done = Guarded(planes_[0],
                          [&] {
                            merged = kernels::mergePlanes(planes_, m);
                            return Made::Of(merged, planes_[0].size());
                          });
      !done)
    return done;
  return setBitmap(merged);
}

Made TLEAD::histoEqualize() {
  if (!hasBitmap()) return {};
  return replaceCurrent([](const QImage& p) { return SameSize(kernels::equalizeHistogram(p), p); });
}

namespace {

// An effect kernel's outcome: it fails only for pictures of the picture's size.
template <class Kernel>
std::function<Made(QImage&)> Effect(Kernel kernel) {
  return [kernel](QImage& p) { return kernel(p) ? Made() : Made::NoRoomFor(p.size()); };
}

}  // namespace

Made TLEAD::intensity(int strength) {
  if (!hasBitmap() || strength == 0) return {};
  return changeCurrent(Effect([strength](QImage& p) { return kernels::adjustIntensity(p, strength); }));
}

Made TLEAD::contrast(int strength) {
  if (!hasBitmap() || strength == 0) return {};
  return changeCurrent(Effect([strength](QImage& p) { return kernels::adjustContrast(p, strength); }));
}

Made TLEAD::sharpen(int strength) {
  if (!hasBitmap() || strength == 0) return {};
  return changeCurrent(Effect([strength](QImage& p) { return kernels::sharpenPicture(p, strength); }));
}

Made TLEAD::invert() {
  if (!hasBitmap()) return {};
  return changeCurrent(Effect([](QImage& p) { return kernels::invertPicture(p); }));
}

Made TLEAD::median(int neighbourhood) {
  if (!hasBitmap()) return {};
  return changeCurrent(
      Effect([neighbourhood](QImage& p) { return kernels::medianFilter(p, neighbourhood); }));
}

Made TLEAD::rotate(int hundredthsOfDegree, int flags, QRgb fill) {
  if (!hasBitmap()) return {};
  return replaceCurrent(
      [&](const QImage& p) { return kernels::rotatePicture(p, hundredthsOfDegree, (flags & 1) != 0, fill); });
}

}  // namespace pv
