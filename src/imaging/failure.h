#pragma once
// One failure as the core reports it: the numbered error, the reason's key in the catalogue's
// section "LoadFailure", the file it concerns and, for a creation, the input frame. Both front
// ends word it from the catalogue in their language; nothing else travels beside it (no
// out-parameter, no process-wide flag).
#include <QSize>
#include <QString>

#include <utility>

#include "imaging/error_numbers.h"

namespace pv {

struct Failure {
  static constexpr int kNone = -1;

  int error = kNone;   // an ErrorNumber, or kNone
  QString reasonKey;   // "Missing", "Damaged", "NoMemory", ...; empty when the number says it all
  QString file;        // the file it concerns, as the user named it; empty for none
  QSize picture;       // the picture that could not be made (reasons "NoMemory" and "TooLarge")
  int inputFrame = 0;  // the input frame (from 1) that could not be had; 0 when none is concerned

  bool Failed() const { return error != kNone; }

  static Failure Of(int error, QString reasonKey = {}, QString file = {}, QSize picture = {}) {
    return {error, std::move(reasonKey), std::move(file), picture};
  }
};

}  // namespace pv
