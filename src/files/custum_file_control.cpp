/*
 * Reads and writes panel files: a .qll file is one frame record, a .qla file a four-byte header
 * with a frame count and then that many records. SetFileName must come first, as it sets the kind
 * and the name that the other calls test. ReadFrames takes the records through ReadRecord into a
 * picture list, and the WriteFrames overloads differ only in the sink they give WriteFramesTo,
 * which builds records with AppendRecord. Both directions share the size, depth and colour
 * members, so MonoColor from the last record read is written again unless it is changed.
 */
#include "files/custum_file_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>

#include "catalogue/cp932.h"
#include "imaging/lead.h"
#include "imaging/picture_memory.h"
#include "storage/pending_file.h"

namespace pv {

namespace {

constexpr std::uint8_t kMagicL = 0x6C;  // 'l'
constexpr std::uint8_t kMagicA = 0x61;  // 'a'
constexpr int kAnimationHeaderSize = 4;
constexpr int kRecordHeaderSize = 9;

// These depths divide a byte evenly, so no dot straddles two bytes; PackRow and UnpackRow depend
// on that.
bool IsSupportedDepth(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// Smallest n with 2^n > highest: 1 -> 1, 2..3 -> 2, 4..7 -> 3, 8..15 -> 4, ..., 128..255 -> 8.
int BitsForHighestLevel(int highest) {
  // A highest level of 0 gives 0 bits and 5 gives 3; ReadRecord refuses both through
  // IsSupportedDepth.
  int n = 0;
  while ((1 << n) <= highest) ++n;
  return n;
}

std::uint8_t XorOf(const std::uint8_t* bytes, size_t count) {
  std::uint64_t wide = 0;
  // XOR works on each byte position alone, so eight bytes can be taken at a time and the word
  // folded afterwards, whatever the byte order. Ten bytes make one word and two single steps.
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    wide ^= word;
  }
  std::uint8_t x = 0;
  for (int shift = 0; shift < 64; shift += 8) x ^= static_cast<std::uint8_t>(wide >> shift);
  for (; i < count; ++i) x ^= bytes[i];
  return x;
}

// Only regular files are read: opening a FIFO would wait for a writer, a device never end.
bool IsRegularFile(const QString& name) { return QFileInfo(name).isFile(); }

bool ReadExactly(QFileDevice& file, std::uint8_t* into, qint64 count) {
  return file.read(reinterpret_cast<char*>(into), count) == count;
}

// Packs one row of levels (values looked up in `table` when given), leftmost in the top bits, and
// stores each byte complemented: every field then holds (2^bits - 1) - level, and the pad fields
// after the last dot hold all ones.
template <int kBits>
void PackRow(const std::uint8_t* values, const std::uint8_t* table, std::uint8_t* dst, int width) {
  // Levels must be below 2^kBits, or they spill into the neighbouring field. At 2 bits, the dots
  // 0, 1, 2, 3 make 0x1B, stored as 0xE4. A fifth dot of level 3 is shifted to the top as 0xC0 and
  // stored as 0x3F, its pad bits all ones.
  constexpr int kDotsPerByte = 8 / kBits;
  const int whole = width / kDotsPerByte;
  const auto pack = [&](int count) {
    unsigned acc = 0;
    if (table) {
      for (int k = 0; k < count; ++k) acc = acc << kBits | table[*values++];
    } else {
      for (int k = 0; k < count; ++k) acc = acc << kBits | *values++;
    }
    return acc << (kBits * (kDotsPerByte - count));
  };
  for (int b = 0; b < whole; ++b) *dst++ = static_cast<std::uint8_t>(~pack(kDotsPerByte));
  const int rest = width - whole * kDotsPerByte;
  if (rest > 0) *dst = static_cast<std::uint8_t>(~pack(rest));
}

// The inverse: level = (2^bits - 1) - stored, which is the field of the complemented byte.
template <int kBits>
void UnpackRow(const std::uint8_t* src, uchar* dst, int width) {
  constexpr int kDotsPerByte = 8 / kBits;
  constexpr unsigned kMask = (1u << kBits) - 1;
  const int whole = width / kDotsPerByte;
  for (int b = 0; b < whole; ++b) {
    // The complement also sets the bits above the byte; the mask drops them. 0xE4 at 2 bits gives
    // back 0, 1, 2, 3.
    const unsigned levels = ~static_cast<unsigned>(src[b]);
    for (int k = 0; k < kDotsPerByte; ++k)
      *dst++ = static_cast<uchar>((levels >> (8 - kBits * (k + 1))) & kMask);
  }
  const int rest = width - whole * kDotsPerByte;
  if (rest > 0) {
    const unsigned levels = ~static_cast<unsigned>(src[whole]);
    for (int k = 0; k < rest; ++k) *dst++ = static_cast<uchar>((levels >> (8 - kBits * (k + 1))) & kMask);
  }
}

bool IsFolderSeparator(QChar c) { return c == u'/' || c == u'\\' || c == u':' || c == QDir::separator(); }

}  // namespace

int CustumFileControl::RowBytes(int width, int bitsPerDot) {
  // Rounds up to whole bytes: 5 dots at 2 bits take (5 + 3) / 4 = 2 bytes.
  switch (bitsPerDot) {
    case 1:
      return (width + 7) / 8;
    case 2:
      return (width + 3) / 4;
    case 4:
      return (width + 1) / 2;
    default:
      return width;
  }
}

int CustumFileControl::SetFileName(const QString& name) {
  qsizetype folderEnd = name.size();
  while (folderEnd > 0 && !IsFolderSeparator(name[folderEnd - 1])) --folderEnd;
  const QString folder = name.left(folderEnd);
  const QString file = name.mid(folderEnd);
  // The dot is sought only behind the last separator, so a dot in a folder's name does not count.
  const qsizetype dot = file.lastIndexOf(u'.');
  const QString base = dot < 0 ? file : file.left(dot);
  const QString extension = dot < 0 ? QString() : file.mid(dot);

  if (extension.compare(u".qll", Qt::CaseInsensitive) == 0) {
    kind_ = kStillFile;
  } else if (extension.compare(u".qla", Qt::CaseInsensitive) == 0) {
    kind_ = kAnimationFile;
  } else {
    kind_ = kNoPanelFile;
    // With the name empty, later reads and writes return kErrorOpen.
    FileName.clear();
    return kind_;
  }
  // Only the base name is shortened, counted in CP932 bytes; folder and extension stay as given.
  // FileName can therefore differ from the name passed in.
  FileName = folder + TruncateToCp932Bytes(base, kMaxBaseNameBytes) + extension;
  return kind_;
}

int CustumFileControl::ReadFrameCount() {
  if (kind_ == kStillFile) return 1;
  if (kind_ != kAnimationFile) return 0;
  QFile file(FileName);
  if (!IsRegularFile(FileName) || !file.open(QIODevice::ReadOnly)) return 0;
  std::uint8_t header[kAnimationHeaderSize];
  if (!ReadExactly(file, header, kAnimationHeaderSize)) return 0;
  if (header[0] != kMagicL || header[1] != kMagicA) return 0;
  // High byte first: 01 2C is 300. Unlike ReadFrames, this does not compare the count with the
  // file's size.
  return header[2] << 8 | header[3];
}

int CustumFileControl::ReadFrames(TLEAD& target, TLEAD& scratch, int limit) {
  target.clearBitmapList();
  DeclaredFrames = 0;
  // The lambda lets every early return still pass the clearing of `scratch` below. Frames read
  // before an error stay in `target`.
  const int result = [&]() -> int {
    if (FileName.isEmpty()) return kErrorOpen;
    QFile file(FileName);
    if (!IsRegularFile(FileName) || !file.open(QIODevice::ReadOnly)) return kErrorOpen;
    if (file.isSequential() || !file.seek(file.size()) || !file.seek(0)) return kErrorSize;

    int count = 0;
    if (kind_ == kStillFile) {
      count = 1;
    } else if (kind_ == kAnimationFile) {
      std::uint8_t header[kAnimationHeaderSize];
      if (!ReadExactly(file, header, kAnimationHeaderSize)) return kErrorMalformed;
      if (header[0] != kMagicL || header[1] != kMagicA) return kErrorMalformed;
      count = header[2] << 8 | header[3];
    } else {
      return kErrorOpen;
    }

    // Set before the checks, so the caller learns the declared count even when the file is too
    // short or `limit` cuts the reading off.
    DeclaredFrames = count;
    if (static_cast<qint64>(count) * kSmallestRecord > file.size() - file.pos()) return kErrorMalformed;
    std::vector<std::uint8_t> record;
    QImage frame;
    for (int i = 0; i < std::min(count, limit); ++i) {
      const int rc = ReadRecord(file, record, frame);
      if (rc != kOk) return rc;
      target.insertBitmapListItem(-1, frame);
    }
    return kOk;
  }();
  scratch.clearBitmapList();
  return result;
}

int CustumFileControl::ReadRecord(QFileDevice& file, std::vector<std::uint8_t>& record, QImage& frame) {
  std::uint8_t head[kRecordHeaderSize];
  if (!ReadExactly(file, head, kRecordHeaderSize)) return kErrorMalformed;
  if (head[0] != kMagicL || head[1] != kMagicL || head[2] < kRecordHeaderSize) return kErrorMalformed;

  // Sides are stored less 1, so a byte covers 1 to 256 and a side of zero cannot occur.
  FrameWidth = head[5] + 1;
  FrameHeight = head[6] + 1;
  MonoColor = head[8];
  BitsPerDot = BitsForHighestLevel(head[7]);
  if (!IsSupportedDepth(BitsPerDot)) return kErrorDepth;

  const int rowBytes = RowBytes(FrameWidth, BitsPerDot);
  RecordSize = rowBytes * FrameHeight;
  // Extra header bytes (header length above 9) belong to the record: the check byte covers them
  // and the dot data starts behind them.
  const int dataOffset = head[2];
  const size_t total = static_cast<size_t>(dataOffset) + static_cast<size_t>(RecordSize);
  // Tested before the buffer grows, so a record that claims more than the file still holds costs
  // no memory. The nine header bytes are already read and do not count.
  if (static_cast<qint64>(total) - kRecordHeaderSize > file.size() - file.pos()) return kErrorMalformed;
  record.resize(total);
  std::copy(head, head + kRecordHeaderSize, record.begin());
  if (!ReadExactly(file, record.data() + kRecordHeaderSize, static_cast<qint64>(total) - kRecordHeaderSize))
    return kErrorMalformed;
  // The check byte is the complement of the XOR of all other bytes, and x ^ ~x is 0xFF for every
  // x.
  if (XorOf(record.data(), total) != 0xFF) return kErrorCheck;

  const int bits = BitsPerDot;
  const int highest = (1 << bits) - 1;
  // The division is exact at every supported depth: 255, 85, 17 or 1. Level 2 at 2 bits becomes
  // grey 170, and AppendRecord's 170 >> 6 gives 2 again.
  const int step = 255 / highest;
  frame = NewPicture(FrameWidth, FrameHeight, QImage::Format_Indexed8);
  if (frame.isNull()) return kErrorNoMemory;
  QList<QRgb> ramp(highest + 1);
  for (int i = 0; i <= highest; ++i) ramp[i] = qRgb(i * step, i * step, i * step);
  frame.setColorTable(ramp);

  const std::uint8_t* rows = record.data() + dataOffset;
  for (int y = 0; y < FrameHeight; ++y) {
    const std::uint8_t* src = rows + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
    uchar* dst = frame.scanLine(y);
    switch (bits) {
      case 1:
        UnpackRow<1>(src, dst, FrameWidth);
        break;
      case 2:
        UnpackRow<2>(src, dst, FrameWidth);
        break;
      case 4:
        UnpackRow<4>(src, dst, FrameWidth);
        break;
      default:
        UnpackRow<8>(src, dst, FrameWidth);
        break;
    }
  }
  return kOk;
}

int CustumFileControl::WriteFrames(TLEAD& source) {
  WriteCauseKey.clear();
  WriteCause.clear();
  if (kind_ == kNoPanelFile || FileName.isEmpty()) return kErrorOpen;
  PendingFile file(FileName);
  const auto failed = [this, &file](int rc) {
    // A write can also fail for the frames' sake, such as an unsupported depth. The file then has
    // no error of its own and the cause stays empty.
    if (file.error() != 0 || !file.errorKey().isEmpty()) {
      WriteCauseKey = file.errorKey();
      WriteCause = file.errorText();
    }
    return rc;
  };
  if (!file.open()) return failed(kErrorOpen);
  const int rc = WriteFrames(source, file);
  if (rc != kOk) return failed(rc);
  return file.commit() ? kOk : failed(kErrorWrite);
}

int CustumFileControl::WriteFrames(TLEAD& source, PendingFile& file) {
  // The caller opens the file and commits it; nothing here does either.
  if (!file.isOpen()) return kErrorOpen;
  return WriteFramesTo(source, [&file](const std::uint8_t* data, std::size_t size) {
    return file.write(data, static_cast<qint64>(size));
  });
}

int CustumFileControl::WriteFrames(TLEAD& source, QByteArray& bytes) {
  // No file is opened, yet SetFileName must have run, since the kind decides whether an animation
  // header is written. After an error the bytes may hold part of the output.
  bytes.clear();
  return WriteFramesTo(source, [&bytes](const std::uint8_t* data, std::size_t size) {
    bytes.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    return true;
  });
}

int CustumFileControl::WriteFramesTo(TLEAD& source,
                                     const std::function<bool(const std::uint8_t*, std::size_t)>& sink) {
  if (kind_ == kNoPanelFile || FileName.isEmpty()) return kErrorOpen;
  // A still file takes item 0 of the list, however many there are.
  const int count = kind_ == kStillFile ? 1 : source.bitmapListCount();

  std::vector<std::uint8_t> pending;
  const auto writePending = [&]() {
    const bool ok = sink(pending.data(), pending.size());
    pending.clear();
    return ok;
  };

  if (kind_ == kAnimationFile) {
    if (count > kMaxFrameCount) return kErrorMalformed;
    // The count has two bytes, high byte first: 300 is stored as 01 2C.
    pending = {kMagicL, kMagicA, static_cast<std::uint8_t>(count >> 8),
               static_cast<std::uint8_t>(count & 0xFF)};
  }

  FrameWidth = static_cast<int>(source.srcWidth());
  FrameHeight = static_cast<int>(source.srcHeight());
  // One depth, the source's, holds for all records, while AppendRecord takes width and height from
  // each frame.
  BitsPerDot = source.bitmapBits();
  if (!IsSupportedDepth(BitsPerDot)) return kErrorDepth;

  // Frames are read in place: the source's current item never changes.
  constexpr size_t kWriteChunk = 60 * 1024;  // below the allocator's mmap threshold
  for (int i = 0; i < count; ++i) {
    const int rc = AppendRecord(pending, source.bitmapListItem(i));
    if (rc != kOk) return rc;
    // Records are appended whole, so a chunk can exceed the limit by part of a record.
    if (pending.size() >= kWriteChunk && !writePending()) return kErrorWrite;
  }
  // Writes what is left, which for an animation without frames is just its four-byte header.
  if (!pending.empty() && !writePending()) return kErrorWrite;
  return kOk;
}

int CustumFileControl::AppendRecord(std::vector<std::uint8_t>& out, const QImage& frame) {
  if (frame.isNull()) return kErrorMalformed;
  // The row buffer `levels` below has room for kMaxFrameSide dots, so a wider frame must not get
  // past here.
  if (frame.width() > kMaxFrameSide || frame.height() > kMaxFrameSide) return kErrorFrameTooLarge;
  FrameWidth = frame.width();
  FrameHeight = frame.height();
  const int bits = BitsPerDot;
  const int highest = (1 << bits) - 1;
  const int rowBytes = RowBytes(FrameWidth, bits);
  RecordSize = rowBytes * FrameHeight;
  const size_t total = kRecordHeaderSize + static_cast<size_t>(RecordSize);

  const size_t start = out.size();
  out.resize(start + total);
  // Taken after the resize, which may move the buffer.
  std::uint8_t* record = out.data() + start;
  record[0] = kMagicL;
  record[1] = kMagicL;
  record[2] = kRecordHeaderSize;
  // Must be zero while the XOR is taken at the end, or the check would not come out as 0xFF.
  record[3] = 0;
  record[4] = static_cast<std::uint8_t>(MonoColor);
  record[5] = static_cast<std::uint8_t>(FrameWidth - 1);
  record[6] = static_cast<std::uint8_t>(FrameHeight - 1);
  record[7] = static_cast<std::uint8_t>(highest);
  record[8] = static_cast<std::uint8_t>(MonoColor);

  // The level of a dot is its blue component (as a 24-bit picture) >> (8 - bits). Paletted and grey
  // pictures map their values through a table, the same as converting them to 24 bits first.
  const int shift = 8 - bits;
  std::array<std::uint8_t, 256> levelOf{};
  QImage pixels = frame;
  if (frame.format() == QImage::Format_Indexed8) {
    const QList<QRgb> table = frame.colorTable();
    for (int i = 0; i < 256; ++i) {
      // Without a colour table the value itself is the brightness; a value beyond the table counts
      // as black. At 2 bits, blue 170 gives 170 >> 6 = 2.
      const int blue = table.isEmpty() ? i : (i < table.size() ? qBlue(table[i]) : 0);
      levelOf[static_cast<size_t>(i)] = static_cast<std::uint8_t>(blue >> shift);
    }
  } else if (frame.format() == QImage::Format_Grayscale8) {
    for (int i = 0; i < 256; ++i) levelOf[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i >> shift);
  } else if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32) {
    pixels = frame.convertToFormat(QImage::Format_RGB32);
  }
  // True just for the two formats whose table was filled above; a converted picture has 32 bits
  // per pixel.
  const bool byTable = pixels.depth() == 8;

  const int width = FrameWidth;
  const int height = FrameHeight;
  std::array<std::uint8_t, kMaxFrameSide> levels{};
  std::uint8_t* dst = record + kRecordHeaderSize;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* rowLevels = levels.data();
    // Left null for 32-bit pictures, which tells PackRow that the values are levels already.
    const std::uint8_t* table = nullptr;
    if (byTable) {
      rowLevels = pixels.constScanLine(y);
      table = levelOf.data();
    } else {
      const QRgb* src = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
      for (int x = 0; x < width; ++x)
        levels[static_cast<size_t>(x)] = static_cast<std::uint8_t>(qBlue(src[x]) >> shift);
    }
    switch (bits) {
      case 1:
        PackRow<1>(rowLevels, table, dst, width);
        break;
      case 2:
        PackRow<2>(rowLevels, table, dst, width);
        break;
      case 4:
        PackRow<4>(rowLevels, table, dst, width);
        break;
      default:
        PackRow<8>(rowLevels, table, dst, width);
        break;
    }
    dst += rowBytes;
  }
  // Comes last, since it covers the header and all dot data of this record.
  record[3] = static_cast<std::uint8_t>(~XorOf(record, total));
  return kOk;
}

}  // namespace pv
