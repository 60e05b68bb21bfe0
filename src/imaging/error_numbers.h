#pragma once
// The numbered errors that the window shows in its error box and the converter gives as its exit
// status. The catalogue holds their texts in section "Errors" under the number as key. Picture
// loading passes on its own result codes (LoadResult) as numbers as well.
#include <QString>

namespace pv {

enum ErrorNumber : int {
  kErrorLoadFailed = 0,      // text for every negative load result
  kErrorOpen = 1,            // a file cannot be opened or created, or its extension is not supported
  kErrorSize = 2,            // the size of a panel file cannot be determined
  kErrorCheckByte = 3,       // a frame record fails its check byte
  kErrorMalformed = 4,       // a header or frame record is malformed or too short
  kErrorWrite = 5,           // a write is incomplete
  kErrorBits = 6,            // bits per dot not 1, 2, 4 or 8
  kErrorNotLoaded = 7,       // not found, no frames, or a picture that did not load
  kErrorUninterpreted = 8,   // the picture's contents cannot be interpreted
  kErrorTooManyFrames = 9,   // the output would pass its frame limit
  kErrorFatal = 10,          // first line of the fatal-error message
  kErrorFatalEnd = 11,       // its second line
  kErrorNoMemory = 12,       // not enough memory for the picture
  kErrorTooLarge = 13,       // the picture is too large
  kErrorFrameTooLarge = 14,  // the panel is larger than a panel file holds (own text, no catalogue entry)
};

// Numbers 0 to 13 have texts in the catalogue.
inline constexpr int kErrorTextCount = 14;
inline constexpr auto kErrorSection = u"Errors";

// The catalogue key of a number's text ("0" to "13").
inline QString ErrorTextKey(int number) { return QString::number(number); }

}  // namespace pv
