#pragma once
// Why a file does not load, and the words for it: the catalogue's key and the converter's English.
#include <QSize>
#include <QString>

#include "imaging/failure.h"

namespace pv {

// Why a test load failed.
enum class LoadFailure {
  kNone,
  kMissing,
  kNotRegularFile,
  kNoPermission,
  kNotSupported,
  kDamaged,
  kNoVideoStream,
  kFrameNotDecoded,    // the file opens, but a frame asked for does not decode
  kCancelled,          // the reading was cancelled
  kTooLarge,           // the picture has more dots than kMaxPictureDots
  kTooLargeForMemory,  // a window of the movie's frames does not fit the memory budget
  kNoMemory,           // a picture of the file cannot be made (its size travels with the failure)
};

// Whether the file can be read at all: kMissing, kNotRegularFile, kNoPermission, else kNone.
LoadFailure FileAccessFailure(const QString& fileName);

// An English sentence for a failure ("the file does not exist"), for the converter's messages;
// for kNoMemory, NoMemoryText of `picture`.
QString LoadFailureText(LoadFailure failure, QSize picture = {});
// "not enough memory for a W x H picture".
QString NoMemoryText(QSize size);

// The key of a failure's sentence in the message catalogue's section "LoadFailure" ("Missing",
// "Damaged", ...); empty for kNone.
QString LoadFailureKey(LoadFailure failure);

// A failed load of `fileName` as one value: kErrorOpen for kNotRegularFile, else kErrorNotLoaded,
// with the reason's key and, for kNoMemory, the picture that could not be made; nothing for kNone.
Failure LoadFailureValue(LoadFailure failure, const QString& fileName, QSize picture = {});

// The reason of a failure value back as the loader's reason (kNone for none or a key it does not
// give).
LoadFailure LoadFailureOfKey(const QString& reasonKey);

// The English words of a failure's reason (the converter's messages).
QString FailureReasonText(const Failure& failure);

}  // namespace pv
