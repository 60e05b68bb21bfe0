/*
 * Finds the header list of an AVI file by walking its RIFF chunks and copies the main and stream
 * headers into plain structs. ChunkAt does the bounds checking for every walk: it clips each body
 * to the enclosing list, and the parsers test the clipped length before they read fields. The file
 * reader first walks the chunks on disk to learn how much to load, then hands those bytes to the
 * same in-memory parser.
 */
#include "input/avi_riff.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace pv {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Packs four letters with the first in the lowest byte, matching what U32 reads from the file:
// "RIFF" becomes 0x46464952. The array of 5 is the four letters and the terminating zero.
constexpr std::uint32_t Fourcc(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[3])) << 24;
}

// Does not check bounds: the caller must have made sure that four bytes exist at `at`.
std::uint32_t U32(Bytes d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}
std::uint16_t U16(Bytes d, std::size_t at) { return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8); }

// One chunk inside [begin, end): its id, and its body clipped to the enclosing end.
struct Chunk {
  std::uint32_t id = 0;
  std::size_t body = 0;     // offset of the body
  std::size_t bodyEnd = 0;  // end of the body, never beyond the enclosing end
  std::size_t next = 0;     // offset of the following chunk (size padded to even)
};

// Returns nothing when fewer than 8 bytes are left for the id and size. The sums are 64-bit, so a
// huge claimed size is clipped rather than wrapped. With `at` 12, size 5 and a distant end, the
// body is 20 to 25 and the next chunk starts at 26. `next` lies at least 8 bytes on, so a walk
// always advances.
std::optional<Chunk> ChunkAt(Bytes d, std::size_t at, std::size_t end) {
  // `at` can exceed `end` when the RIFF size is tiny; without the first test the subtraction would
  // wrap.
  if (at > end || end - at < 8) return std::nullopt;
  Chunk c;
  c.id = U32(d, at);
  const std::uint64_t size = U32(d, at + 4);
  c.body = at + 8;
  c.bodyEnd = static_cast<std::size_t>(std::min<std::uint64_t>(c.body + size, end));
  const std::uint64_t next = c.body + size + (size & 1);
  c.next = static_cast<std::size_t>(std::min<std::uint64_t>(next, end));
  return c;
}

// Needs kMainHeaderSize bytes at `p`, which ParseHeaderList checks.
AviMainHeader ParseMain(Bytes d, std::size_t p) {
  AviMainHeader h;
  h.microSecPerFrame = U32(d, p);
  h.maxBytesPerSec = U32(d, p + 4);
  h.paddingGranularity = U32(d, p + 8);
  h.flags = U32(d, p + 12);
  h.totalFrames = U32(d, p + 16);
  h.initialFrames = U32(d, p + 20);
  h.streams = U32(d, p + 24);
  h.suggestedBufferSize = U32(d, p + 28);
  h.width = U32(d, p + 32);
  h.height = U32(d, p + 36);
  return h;
}

constexpr std::size_t kMainHeaderSize = 40;    // up to dwHeight; the reserved words are not needed
constexpr std::size_t kStreamHeaderSize = 48;  // up to dwSampleSize; rcFrame is optional

AviStreamHeader ParseStream(Bytes d, std::size_t p, std::size_t end) {
  AviStreamHeader h;
  std::memcpy(h.fccType.data(), d.data() + p, 4);
  std::memcpy(h.fccHandler.data(), d.data() + p + 4, 4);
  h.flags = U32(d, p + 8);
  h.priority = U16(d, p + 12);
  h.language = U16(d, p + 14);
  h.initialFrames = U32(d, p + 16);
  h.scale = U32(d, p + 20);
  h.rate = U32(d, p + 24);
  h.start = U32(d, p + 28);
  h.length = U32(d, p + 32);
  h.suggestedBufferSize = U32(d, p + 36);
  h.quality = U32(d, p + 40);
  h.sampleSize = U32(d, p + 44);
  // The frame takes 8 more bytes as four signed 16-bit values; in a shorter header it stays zero.
  if (end - p >= kStreamHeaderSize + 8) {
    for (std::size_t i = 0; i < 4; ++i) h.frame[i] = static_cast<std::int16_t>(U16(d, p + 48 + 2 * i));
  }
  return h;
}

// Parses LIST 'strl' contents in [p, end). Returns nothing without a usable 'strh'.
std::optional<AviStreamHeader> ParseStreamList(Bytes d, std::size_t p, std::size_t end) {
  for (int n = 0; n < kMaxAviChunksPerList; ++n) {
    const auto c = ChunkAt(d, p, end);
    if (!c) break;
    if (c->id == Fourcc("strh")) {
      if (c->bodyEnd - c->body < kStreamHeaderSize) return std::nullopt;
      return ParseStream(d, c->body, c->bodyEnd);
    }
    p = c->next;
  }
  return std::nullopt;
}

// The first main header counts and later ones are skipped. A short main header, a stream list
// without a usable header or a stream beyond kMaxAviStreams rejects the whole list, while running
// out of chunks just ends the walk.
std::optional<AviHeaders> ParseHeaderList(Bytes d, std::size_t p, std::size_t end) {
  AviHeaders headers;
  bool haveMain = false;
  for (int n = 0; n < kMaxAviChunksPerList; ++n) {
    const auto c = ChunkAt(d, p, end);
    if (!c) break;
    if (c->id == Fourcc("avih") && !haveMain) {
      if (c->bodyEnd - c->body < kMainHeaderSize) return std::nullopt;
      headers.main = ParseMain(d, c->body);
      haveMain = true;
    } else if (c->id == Fourcc("LIST") && c->bodyEnd - c->body >= 4 && U32(d, c->body) == Fourcc("strl")) {
      if (static_cast<int>(headers.streams.size()) >= kMaxAviStreams) return std::nullopt;
      auto stream = ParseStreamList(d, c->body + 4, c->bodyEnd);
      if (!stream) return std::nullopt;
      headers.streams.push_back(*stream);
    }
    p = c->next;
  }
  if (!haveMain) return std::nullopt;
  return headers;
}

}  // namespace

std::optional<AviHeaders> ReadAviHeaders(std::span<const std::uint8_t> data) {
  if (data.size() < 12 || U32(data, 0) != Fourcc("RIFF") || U32(data, 8) != Fourcc("AVI ")) {
    return std::nullopt;
  }
  // The RIFF size leaves out its own 8 bytes of id and size. Data cut off after the headers is
  // shorter than this claims, hence the minimum.
  const std::size_t riffEnd =
      static_cast<std::size_t>(std::min<std::uint64_t>(8ULL + U32(data, 4), data.size()));
  std::size_t p = 12;
  for (int n = 0; n < kMaxAviChunksPerList; ++n) {
    const auto c = ChunkAt(data, p, riffEnd);
    if (!c) break;
    if (c->id == Fourcc("LIST") && c->bodyEnd - c->body >= 4) {
      const std::uint32_t type = U32(data, c->body);
      if (type == Fourcc("hdrl")) return ParseHeaderList(data, c->body + 4, c->bodyEnd);
      // A header list after the movie data is not looked for.
      if (type == Fourcc("movi")) break;
    }
    p = c->next;
  }
  return std::nullopt;
}

std::optional<AviHeaders> ReadAviHeaders(const QByteArray& data) {
  return ReadAviHeaders(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                      static_cast<std::size_t>(data.size())));
}

std::optional<AviHeaders> ReadAviHeadersFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 fileSize = file.size();
  const qint64 limit = std::min(fileSize, kMaxAviHeaderBytes);

  // Walk the top-level chunks to find where the header part ends (the movie list, or the header
  // list's end), so that only that much is read.
  qint64 end = limit;
  qint64 pos = 12;
  // Each step needs 12 bytes: id, size and, for a list, its type.
  for (int n = 0; n < kMaxAviChunksPerList && pos + 12 <= limit; ++n) {
    if (!file.seek(pos)) return std::nullopt;
    const QByteArray head = file.read(12);
    if (head.size() < 12) break;
    const Bytes h(reinterpret_cast<const std::uint8_t*>(head.constData()), 12);
    const qint64 size = U32(h, 4);
    if (U32(h, 0) == Fourcc("LIST") && U32(h, 8) == Fourcc("movi")) {
      end = pos;
      break;
    }
    if (U32(h, 0) == Fourcc("LIST") && U32(h, 8) == Fourcc("hdrl")) {
      // The 8 bytes are the list's id and size: a header list at 12 with size 4000 ends at 4020.
      end = std::min(limit, pos + 8 + size);
      break;
    }
    pos += 8 + size + (size & 1);
  }
  if (!file.seek(0)) return std::nullopt;
  // At least 12 bytes are asked for so that the parser can test the signature, which the walk
  // above does not do.
  const QByteArray data = file.read(std::max<qint64>(end, 12));
  return ReadAviHeaders(data);
}

int ChooseVideoStream(const AviHeaders& headers) {
  int chosen = -1;
  for (int i = 0; i < static_cast<int>(headers.streams.size()); ++i) {
    const AviStreamHeader& s = headers.streams[static_cast<std::size_t>(i)];
    if (!s.isVideo()) continue;
    // The strict comparison keeps the earlier stream on a tie: video priorities 2, 1, 1 choose
    // index 1.
    if (chosen < 0 || s.priority < headers.streams[static_cast<std::size_t>(chosen)].priority) chosen = i;
  }
  return chosen;
}

}  // namespace pv
