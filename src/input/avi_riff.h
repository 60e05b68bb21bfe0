#pragma once
// Reader of the header part of AVI files: the main header ('avih') and the stream headers ('strh')
// of RIFF 'AVI ' -> LIST 'hdrl'. Every size is checked against the data; nothing beyond the data is
// ever read, whatever the chunk sizes claim.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pv {

struct AviMainHeader {
  std::uint32_t microSecPerFrame = 0;
  std::uint32_t maxBytesPerSec = 0;
  std::uint32_t paddingGranularity = 0;
  std::uint32_t flags = 0;
  std::uint32_t totalFrames = 0;
  std::uint32_t initialFrames = 0;
  std::uint32_t streams = 0;
  std::uint32_t suggestedBufferSize = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AviStreamHeader {
  std::array<char, 4> fccType{};
  std::array<char, 4> fccHandler{};
  std::uint32_t flags = 0;
  std::uint16_t priority = 0;
  std::uint16_t language = 0;
  std::uint32_t initialFrames = 0;
  std::uint32_t scale = 0;
  std::uint32_t rate = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t suggestedBufferSize = 0;
  std::uint32_t quality = 0;
  std::uint32_t sampleSize = 0;
  std::array<std::int16_t, 4> frame{};  // left, top, right, bottom

  bool isVideo() const { return fccType == std::array<char, 4>{'v', 'i', 'd', 's'}; }
};

struct AviHeaders {
  AviMainHeader main;
  std::vector<AviStreamHeader> streams;  // in file order, one per LIST 'strl'
};

// Bounds of what the reader accepts.
inline constexpr int kMaxAviStreams = 100;         // stream numbers are two digits in chunk ids
inline constexpr int kMaxAviChunksPerList = 4096;  // chunks examined inside one list
inline constexpr qint64 kMaxAviHeaderBytes = 16LL * 1024 * 1024;

// Parses the headers from the start of an AVI file. The data may end anywhere after the header
// list (for example at the movie list). Returns nothing when the data is not an AVI file, has no
// main header, or a stream list has no stream header.
std::optional<AviHeaders> ReadAviHeaders(std::span<const std::uint8_t> data);
std::optional<AviHeaders> ReadAviHeaders(const QByteArray& data);

// Reads only the header part of the file (up to the movie list, at most kMaxAviHeaderBytes).
std::optional<AviHeaders> ReadAviHeadersFromFile(const QString& fileName);

// Index of the video stream to use: type "vids" with the lowest priority value, the earlier one
// on a tie; -1 when the file has no video stream.
int ChooseVideoStream(const AviHeaders& headers);

}  // namespace pv
