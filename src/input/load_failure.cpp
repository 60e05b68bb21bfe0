/*
 * Maps the reasons a load can fail to keys and words, and keys back to reasons. One table serves
 * both directions: LoadFailureValue stores a reason's key in a Failure, and FailureReasonText
 * later looks the reason up by that key to word it. FileAccessFailure stands apart and asks the
 * file system alone. A picture size counts for kNoMemory only, whose sentence is built from it.
 */
#include "input/load_failure.h"

#include <QFileInfo>

namespace pv {

using namespace Qt::Literals::StringLiterals;

LoadFailure FileAccessFailure(const QString& fileName) {
  const QFileInfo info(fileName);
  // Existence is asked first because a missing file also fails isFile and would be reported as
  // kNotRegularFile.
  if (!info.exists()) return LoadFailure::kMissing;
  if (!info.isFile()) return LoadFailure::kNotRegularFile;
  if (!info.isReadable()) return LoadFailure::kNoPermission;
  return LoadFailure::kNone;
}

namespace {

// Each failure's key in the catalogue's section "LoadFailure" and the converter's English words.
struct FailureWords {
  LoadFailure failure;
  const char16_t* key;
  const char16_t* text;
};
// Keys must differ, as LoadFailureOfKey returns the first match. A reason without a row here gets
// an empty key and empty words.
constexpr FailureWords kFailureWords[] = {
    {LoadFailure::kNone, u"", u"loads"},
    {LoadFailure::kMissing, u"Missing", u"the file does not exist"},
    {LoadFailure::kNotRegularFile, u"NotRegularFile", u"not a regular file"},
    {LoadFailure::kNoPermission, u"NoPermission", u"no permission to read the file"},
    {LoadFailure::kNotSupported, u"NotSupported", u"the file type is not supported"},
    {LoadFailure::kDamaged, u"Damaged", u"the file is damaged or empty"},
    {LoadFailure::kNoVideoStream, u"NoVideoStream", u"the movie has no video stream"},
    {LoadFailure::kFrameNotDecoded, u"FrameNotDecoded", u"the frame cannot be decoded"},
    {LoadFailure::kCancelled, u"Cancelled", u"cancelled"},
    {LoadFailure::kTooLarge, u"TooLarge", u"the picture is too large"},
    {LoadFailure::kTooLargeForMemory, u"TooLargeForMemory", u"the movie's frames are too large for memory"},
    {LoadFailure::kNoMemory, u"NoMemory", u"not enough memory"},  // LoadFailureText adds the size
};

const FailureWords* WordsOf(LoadFailure failure) {
  for (const FailureWords& words : kFailureWords)
    if (words.failure == failure) return &words;
  return nullptr;
}

}  // namespace

QString LoadFailureText(LoadFailure failure, QSize picture) {
  if (failure == LoadFailure::kNoMemory) return NoMemoryText(picture);
  const FailureWords* words = WordsOf(failure);
  return words != nullptr ? QString::fromUtf16(words->text) : QString();
}

QString LoadFailureKey(LoadFailure failure) {
  const FailureWords* words = WordsOf(failure);
  return words != nullptr ? QString::fromUtf16(words->key) : QString();
}

Failure LoadFailureValue(LoadFailure failure, const QString& fileName, QSize picture) {
  if (failure == LoadFailure::kNone) return {};
  // The size is dropped for other reasons, so TestLoadFile can pass its `unmade` whatever the
  // failure was.
  return Failure::Of(failure == LoadFailure::kNotRegularFile ? kErrorOpen : kErrorNotLoaded,
                     LoadFailureKey(failure), fileName,
                     failure == LoadFailure::kNoMemory ? picture : QSize());
}

LoadFailure LoadFailureOfKey(const QString& reasonKey) {
  if (reasonKey.isEmpty()) return LoadFailure::kNone;
  for (const FailureWords& words : kFailureWords)
    if (QString::fromUtf16(words.key) == reasonKey) return words.failure;
  return LoadFailure::kNone;
}

// For example, the key "Damaged" gives kDamaged and then "the file is damaged or empty"; with
// "NoMemory" the stored picture size goes into the sentence.
QString FailureReasonText(const Failure& failure) {
  return LoadFailureText(LoadFailureOfKey(failure.reasonKey), failure.picture);
}

QString NoMemoryText(QSize size) {
  return u"not enough memory for a %1 x %2 picture"_s.arg(size.width()).arg(size.height());
}

}  // namespace pv
