/*
 * Keeps a list of pictures with a current index, and edits, measures or paints on the picture at
 * that index. Operations that make a picture build it first and move it into the list only once it
 * exists, so a lack of memory leaves the old one in place. The painter from getBitmapDC() points
 * at an element of that list, so it has to be ended with releaseBitmapDC() before elements are
 * replaced or moved. pictureChanged() reports a changed picture and may drop the XOR outlines;
 * notifyChanged() only runs the onChanged callback.
 */
#include "imaging/lead.h"

#include <QColor>

#include "imaging/picture_memory.h"

#include <algorithm>

namespace pv {

namespace {
// bitmapListItem() returns a reference, so its out-of-range answer must be an object that outlives
// the call.
const QImage kNullImage;

// Rounds a colour table up to the next depth of 1, 2, 4 or 8 bits: 4 entries give 2, 5 entries
// already give 4.
int bitsOfTable(int entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}
}  // namespace

TLEAD::TLEAD() = default;

// Ending a painter that is still open reports a change, so onChanged can run during destruction
// and whatever it captures must still be alive then.
TLEAD::~TLEAD() { releaseBitmapDC(); }

QImage& TLEAD::current() { return items_[static_cast<size_t>(index_)]; }

void TLEAD::notifyChanged() {
  if (onChanged) onChanged();
}

void TLEAD::pictureChanged() {
  // A new picture repaints the view, which takes any XOR outline off.
  if (autoRepaint_) xorRects_.clear();
  // Comes after the clearing, so a callback that reads xorRectangles() no longer finds the old
  // outlines.
  notifyChanged();
}

QImage TLEAD::bitmap() const {
  if (items_.empty()) return {};
  return items_[static_cast<size_t>(index_)];
}

Made TLEAD::setBitmap(const QImage& picture) {
  releaseBitmapDC();
  if (picture.isNull()) {
    clearBitmap();
    return {};
  }
  // The copy is made before the list is touched; if it fails, the current item stays as it was.
  QImage copy = CopyPicture(picture);
  if (copy.isNull()) return Made::NoRoomFor(picture.size());
  if (items_.empty()) {
    items_.push_back(std::move(copy));
    index_ = 0;
  } else {
    current() = std::move(copy);
  }
  pictureChanged();
  return {};
}

void TLEAD::clearBitmap() {
  releaseBitmapDC();
  if (items_.empty()) return;
  items_.erase(items_.begin() + index_);
  // The index keeps its number, so the following picture becomes current. Only removing the last
  // item moves it back: with three items and index 2, two remain and the index becomes 1. An
  // emptied list gives 0.
  if (index_ >= static_cast<int>(items_.size())) index_ = std::max(0, static_cast<int>(items_.size()) - 1);
  pictureChanged();
}

void TLEAD::clearBitmapList() {
  releaseBitmapDC();
  if (items_.empty()) return;
  items_.clear();
  index_ = 0;
  pictureChanged();
}

void TLEAD::setBitmapListIndex(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size()) || index == index_) return;
  // The painter belongs to the picture being left, so it is ended before the index moves.
  releaseBitmapDC();
  index_ = index;
  pictureChanged();
}

Made TLEAD::insertBitmapListItem(int index, const QImage& picture) {
  if (picture.isNull()) return {};
  releaseBitmapDC();
  QImage copy = CopyPicture(picture);
  if (copy.isNull()) return Made::NoRoomFor(picture.size());
  // Noted before the insertion, because only the first picture of an empty holder changes what is
  // current and has to be reported here.
  const bool wasEmpty = items_.empty();
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    items_.push_back(std::move(copy));
  } else {
    items_.insert(items_.begin() + index, std::move(copy));
  }
  if (wasEmpty) {
    index_ = 0;
    pictureChanged();
  }
  return {};
}

const QImage& TLEAD::bitmapListItem(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return kNullImage;
  return items_[static_cast<size_t>(index)];
}

void TLEAD::setBitmapList(std::vector<QImage> pictures) {
  releaseBitmapDC();
  items_.clear();
  // Null pictures are dropped, since a non-empty list is taken to mean that there is a bitmap. If
  // all are null the holder ends up empty.
  for (auto& p : pictures)
    if (!p.isNull()) items_.push_back(std::move(p));
  index_ = 0;
  pictureChanged();
}

int TLEAD::bitmapBits() const {
  if (items_.empty()) return 0;
  const QImage& img = items_[static_cast<size_t>(index_)];
  switch (img.format()) {
    case QImage::Format_Indexed8:
      return bitsOfTable(img.colorCount());
    case QImage::Format_Grayscale8:
      return 8;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    default:
      return 24;
  }
}

double TLEAD::srcWidth() const { return items_.empty() ? 0.0 : items_[static_cast<size_t>(index_)].width(); }

double TLEAD::srcHeight() const { return items_.empty() ? 0.0 : items_[static_cast<size_t>(index_)].height(); }

// In mode 4 the size follows the current picture and dstWidth_ is ignored: 200 pixels at 150
// percent give 300, and no picture gives 0.
double TLEAD::dstWidth() const {
  if (paintSizeMode_ == 4) return srcWidth() * paintZoomFactor_ / 100.0;
  return dstWidth_;
}

double TLEAD::dstHeight() const {
  if (paintSizeMode_ == 4) return srcHeight() * paintZoomFactor_ / 100.0;
  return dstHeight_;
}

void TLEAD::setPaintZoomFactor(double percent) {
  if (percent == paintZoomFactor_) return;
  paintZoomFactor_ = percent;
  pictureChanged();
}

void TLEAD::setAutoRepaint(bool on) { autoRepaint_ = on; }

QRgb TLEAD::userPalette(int i) const {
  if (i < 0 || i > 255) return 0;
  return userPalette_[static_cast<size_t>(i)];
}

void TLEAD::setUserPalette(int i, QRgb colour) {
  if (i < 0 || i > 255) return;
  userPalette_[static_cast<size_t>(i)] = colour | 0xFF000000u;
}

// A picture without a colour table has a colorCount() of 0, so every index reads as 0 there. The
// alpha byte is cleared, as in pixel().
QRgb TLEAD::bitmapPalette(int i) const {
  if (items_.empty()) return 0;
  const QImage& img = items_[static_cast<size_t>(index_)];
  if (i < 0 || i >= img.colorCount()) return 0;
  return img.color(i) & 0xFFFFFFu;
}

void TLEAD::setBitmapPalette(int i, QRgb colour) {
  if (items_.empty()) return;
  QImage& img = current();
  if (img.format() != QImage::Format_Indexed8 || i < 0 || i >= img.colorCount()) return;
  releaseBitmapDC();
  img.setColor(i, colour | 0xFF000000u);
  pictureChanged();
}

QImage TLEAD::colorPlanes(int i) const {
  if (i < 0 || i > 2) return {};
  return planes_[static_cast<size_t>(i)];
}

Made TLEAD::setColorPlanes(int i, const QImage& plane) {
  if (i < 0 || i > 2) return {};
  QImage grey = ConvertPicture(plane, QImage::Format_Grayscale8);
  // A null result counts as a failure only when a real plane was passed in; otherwise it is stored
  // and empties the slot.
  if (grey.isNull() && !plane.isNull()) return Made::NoRoomFor(plane.size());
  planes_[static_cast<size_t>(i)] = std::move(grey);
  return {};
}

Made TLEAD::createBitmap(int width, int height, int bits) {
  releaseBitmapDC();
  // Sizes below 1 are raised to 1, so a zero or negative size still gives a picture.
  width = std::max(1, width);
  height = std::max(1, height);
  QImage img = NewPicture(width, height, bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  if (img.isNull()) return Made::NoRoomFor(QSize(width, height));
  img.fill(0);
  if (items_.empty()) {
    items_.push_back(std::move(img));
    index_ = 0;
  } else {
    current() = std::move(img);
  }
  pictureChanged();
  return {};
}

Made TLEAD::fill(QRgb colour) {
  if (items_.empty()) return {};
  releaseBitmapDC();
  QImage& img = current();
  // Every dot is written: a picture of another layout or shared with a copy is made afresh.
  const QImage::Format format = img.format() == QImage::Format_RGB888 ? img.format() : QImage::Format_RGB32;
  if (img.format() != format || !img.isDetached()) {
    QImage fresh = NewPicture(img.width(), img.height(), format);
    if (fresh.isNull()) return Made::NoRoomFor(img.size());
    img = std::move(fresh);
  }
  // The integer overload of fill() takes a raw pixel value in the picture's own layout, so the
  // three-byte format goes through QColor to get its bytes in the right order.
  if (img.format() == QImage::Format_RGB888)
    img.fill(QColor::fromRgb(colour | 0xFF000000u));
  else
    img.fill(colour | 0xFF000000u);
  pictureChanged();
  return {};
}

// Leaves the current picture RGB32 and unshared, so a later scanLine() needs no hidden copy.
// Copying explicitly here lets a lack of memory come back as a Made, with the picture untouched.
Made TLEAD::widenCurrent() {
  QImage& img = current();
  if (img.format() == QImage::Format_RGB32 && img.isDetached()) return {};
  QImage wide =
      img.format() == QImage::Format_RGB32 ? CopyPicture(img) : ConvertPicture(img, QImage::Format_RGB32);
  if (wide.isNull()) return Made::NoRoomFor(img.size());
  img = std::move(wide);
  return {};
}

// The holder owns the painter and has one at a time: a second call ends the first. The pointer is
// valid until releaseBitmapDC(), which many of the other operations also call.
QPainter* TLEAD::getBitmapDC() {
  if (items_.empty()) return nullptr;
  releaseBitmapDC();
  if (!widenCurrent()) return nullptr;
  QImage& img = current();
  dc_ = std::make_unique<QPainter>(&img);
  return dc_.get();
}

// Does nothing, and reports nothing, when no painter is open. dc_ is reset before the report, so a
// callback that calls back into the holder finds no painter and cannot end it twice.
void TLEAD::releaseBitmapDC() {
  if (!dc_) return;
  dc_->end();
  dc_.reset();
  pictureChanged();
}

// Works as a toggle, like XOR drawing itself: a rectangle already in the list is taken out,
// otherwise it is added. It reports through notifyChanged() because pictureChanged() could clear
// the outline just added.
void TLEAD::drawRectangle(double left, double top, double width, double height) {
  const QRectF r(left, top, width, height);
  auto it = std::find(xorRects_.begin(), xorRects_.end(), r);
  if (it != xorRects_.end())
    xorRects_.erase(it);
  else
    xorRects_.push_back(r);
  notifyChanged();
}

// Clears the outlines even when autoRepaint_ is off, unlike pictureChanged().
void TLEAD::forceRepaint() {
  xorRects_.clear();
  notifyChanged();
}

QRgb TLEAD::pixel(int x, int y) const {
  if (items_.empty()) return 0;
  const QImage& img = items_[static_cast<size_t>(index_)];
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
  if (img.format() == QImage::Format_RGB32)
    return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x] & 0xFFFFFFu;
  if (img.format() == QImage::Format_RGB888) {
    // RGB888 stores red, green, blue in that order, so bytes 0x12, 0x34, 0x56 read as 0x123456.
    const uchar* p = img.constScanLine(y) + 3 * x;
    return (static_cast<QRgb>(p[0]) << 16) | (static_cast<QRgb>(p[1]) << 8) | p[2];
  }
  return img.pixel(x, y) & 0xFFFFFFu;
}

// Does not call onChanged, so a caller writing many dots causes no repaint for each one and must
// ask for it afterwards, for example with forceRepaint(). RGB888 pictures keep their format; any
// other becomes RGB32 at the first write inside its bounds, which also ends its palette.
Made TLEAD::setPixel(int x, int y, QRgb colour) {
  if (items_.empty()) return {};
  QImage& img = current();
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return {};
  if (img.format() == QImage::Format_RGB888 && !img.isDetached()) {
    QImage own = CopyPicture(img);
    if (own.isNull()) return Made::NoRoomFor(img.size());
    img = std::move(own);
  }
  if (img.format() == QImage::Format_RGB888) {
    uchar* p = img.scanLine(y) + 3 * x;
    p[0] = static_cast<uchar>(qRed(colour));
    p[1] = static_cast<uchar>(qGreen(colour));
    p[2] = static_cast<uchar>(qBlue(colour));
    return {};
  }
  if (Made wide = widenCurrent(); !wide) return wide;
  reinterpret_cast<QRgb*>(current().scanLine(y))[x] = colour | 0xFF000000u;
  return {};
}

}  // namespace pv
