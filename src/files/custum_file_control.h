#pragma once
// Reader and writer of the device's panel picture files: still files (".qll", one frame record) and
// animation files (".qla", "la" + big-endian 16-bit frame count + frame records).
//
// Frame record: "ll", header length (9 when written; the dot data starts at that offset), check
// byte (the XOR of the whole record is 0xFF), mono colour, width - 1, height - 1, highest level
// (2^bits - 1), mono colour, then the dot rows. Each row takes rowBytes bytes, the leftmost dot in
// the most significant bits, every field holding (2^bits - 1) - level.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/error_numbers.h"

class QFileDevice;
class QImage;

namespace pv {

class PendingFile;
class TLEAD;

class CustumFileControl {
 public:
  enum FileKind : int { kNoPanelFile = 0, kStillFile = 1, kAnimationFile = 2 };

  enum Result : int {
    kOk = 0,
    kErrorOpen = pv::kErrorOpen,            // no panel file name, or the file cannot be opened / created
    kErrorSize = pv::kErrorSize,            // the size of the file cannot be determined
    kErrorCheck = pv::kErrorCheckByte,      // a record fails the check byte test
    kErrorMalformed = pv::kErrorMalformed,  // short or malformed header or record, a frame without dots, or
                                            // more frames than the count holds
    kErrorWrite = pv::kErrorWrite,          // the file could not be written (or synced to the disk) in full
    kErrorDepth = pv::kErrorBits,           // a depth other than 1, 2, 4 or 8 bits per dot
    // A frame to write is wider or higher than kMaxFrameSide. Numbered apart from the error texts
    // 0 to 13, which say nothing of it.
    kErrorFrameTooLarge = pv::kErrorFrameTooLarge,
    kErrorNoMemory = pv::kErrorNoMemory,  // a frame's picture cannot be had
  };

  static constexpr int kMaxBaseNameBytes = 122;  // in code page 932 bytes
  static constexpr int kMaxFrameSide = 256;      // width and height are stored minus 1 in one byte
  static constexpr int kMaxFrameCount = 65535;

  // Bytes of one row of dot data.
  static int RowBytes(int width, int bitsPerDot);

  // Returns the file kind of the name's extension. For a panel file kind the name becomes the current
  // file name, its base name cut to kMaxBaseNameBytes (never inside a character); otherwise the
  // current file name is cleared.
  int SetFileName(const QString& name);

  // Frames of the current file: 1 for a still file (not opened), the header count of an animation
  // file, 0 when that header cannot be read or for no panel file.
  int ReadFrameCount();

  // Empties the target's list and appends the file's frames as Indexed8 pictures with a grey ramp of
  // 2^bits entries (entry i = grey i * 255 / (2^bits - 1)), pixel value = level: the first `limit`
  // of them, the rest not read. On failure the frames before the bad record stay in the target. A
  // file too short for the frames its header counts is refused (malformed) before any is read, and
  // a picture whose memory is not there is kErrorNoMemory. The scratch holder is left without a
  // bitmap.
  int ReadFrames(TLEAD& target, TLEAD& scratch, int limit = kMaxFrameCount);
  // The frames the header of the file last read counts (1 for a still file).
  int DeclaredFrames = 0;

  // Writes the source's frames (all of them for an animation file, the first for a still file),
  // level = blue >> (8 - bits) with bits = the depth of the source's current bitmap. Each record
  // takes its own frame's size. The file is replaced only when everything was written and synced
  // to the disk (a failed sync is error 5); the source's current item is left as it was. Set
  // MonoColor first.
  int WriteFrames(TLEAD& source);
  // Why the last WriteFrames(source) that failed on the file could not write it (PendingFile's
  // errorKey and errorText); empty after one that succeeded or failed before the file.
  QString WriteCauseKey;
  QString WriteCause;
  // The same into `file`, opened by the caller for the current file name, without committing it:
  // the caller commits once everything else it writes has succeeded.
  int WriteFrames(TLEAD& source, PendingFile& file);
  // The same into memory: `bytes` becomes the content of the file.
  int WriteFrames(TLEAD& source, QByteArray& bytes);

  QString FileName;
  int FrameWidth = 0;
  int FrameHeight = 0;
  int BitsPerDot = 0;
  int MonoColor = 0;
  int RecordSize = 0;  // bytes of dot data of the last record read or written

 private:
  int WriteFramesTo(TLEAD& source, const std::function<bool(const std::uint8_t*, std::size_t)>& sink);
  // `record` is the buffer of one read, sized for each record.
  int ReadRecord(QFileDevice& file, std::vector<std::uint8_t>& record, QImage& frame);
  // The bytes of the smallest record: its header and one byte of dots.
  static constexpr int kSmallestRecord = 10;
  // Appends the record of one frame to `out`.
  int AppendRecord(std::vector<std::uint8_t>& out, const QImage& frame);

  int kind_ = kNoPanelFile;
};

}  // namespace pv
