#pragma once
// Frame-accurate decoding of one video stream of an AVI file with FFmpeg.
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pv {

class MovieDecoder {
 public:
  MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;
  ~MovieDecoder();

  // Opens the file's stream `streamIndex` (AVI stream order, which is libavformat's order for AVI
  // files) and its decoder. scale / rate is the stream's frame duration and start its first frame
  // position, from its stream header; 0 for scale or rate takes the duration libavformat reports.
  // threads: the decoder's thread count
  // (0 = automatic, 1 = none). False when the file, the stream or its decoder cannot be opened,
  // the stream is not a video stream, or its frames exceed kMaxPictureDots.
  bool open(const QString& fileName, int streamIndex, std::uint32_t scale, std::uint32_t rate,
            std::uint32_t start, int threads = 1);

  // libavformat's frame count of the stream (nb_frames, else the entries of its index); 0 when
  // unknown.
  std::int64_t streamFrameCount() const;

  // Decodes the frames first .. first + count - 1 (0-based from the stream's first frame) and
  // hands each to onFrame as a 24-bit picture (QImage::Format_RGB888, 3 bytes a dot), in order.
  // Seeks to the nearest key frame at or before `first` and drops the frames before it. Returns
  // the number of frames delivered: fewer than count when the stream ends or decoding fails on
  // the way.
  int decode(int first, int count, const std::function<void(QImage&&)>& onFrame);

 private:
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace pv
