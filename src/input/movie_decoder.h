#pragma once
// Frame-accurate decoding of one video stream of a movie or animation file with FFmpeg.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pv {

// Packets sent to every movie decoder of the process so far, for benchmarks.
std::int64_t MoviePacketsSent();
// Frames those decoders gave back: the packets less the frames skipped as unwanted (and those that
// did not decode).
std::int64_t MoviePicturesDecoded();

class MovieDecoder {
 public:
  MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;
  ~MovieDecoder();

  // Opens the file's stream `streamIndex` (AVI stream order, which is libavformat's order for AVI
  // files) and its decoder. scale / rate is the stream's frame duration and start its first frame
  // position, from its stream header; 0 for scale or rate takes the duration libavformat reports.
  // threads: the decoder's thread count (0 = automatic, 1 = none), and the decoders an intra-only
  // stream's frames are decoded on side by side (at most 8; 0: one a core; 1: one frame after
  // another on the stream's decoder). False when the file, the stream or its decoder cannot be
  // opened, the stream is not a video stream, or its frames exceed kMaxPictureDots.
  bool open(const QString& fileName, int streamIndex, std::uint32_t scale, std::uint32_t rate,
            std::uint32_t start, int threads = 1);

  // Opens any container libavformat reads, with its best video stream.
  //
  // Either way the stream's packets are read through once at open (once per file and run: the
  // result is shared by every decoder of the same file) and the frames are numbered in
  // presentation order from the stream's first frame, as a player shows them: by their
  // presentation timestamps where every frame has its own, else (AVI with B-frames, program
  // streams with timestamps on some frames only, animations) in the order their pictures are shown
  // from the start, each picture told by its packet where the stream's headers tell that order (else
  // counted as the decoder gives them), and such streams are then never seeked but to their start.
  bool openBest(const QString& fileName, int threads = 1);

  // The number of frames of the stream (its non-empty packets); 0 when not open.
  std::int64_t frameCount() const;

  // A frame's size as it is shown: the coded size turned by the stream's display matrix.
  QSize frameSize() const;

  enum class Failure { kNone, kUnreadable, kNoVideoStream, kNoDecoder, kTooLarge };
  Failure failure() const { return failure_; }

  // True when the last decode stopped on a frame that could not be decoded (not at the stream's
  // end or with the run complete).
  bool decodeFailed() const { return decodeFailed_; }

  // Frame duration in whole milliseconds from the stream's frame rate; 0 when unknown.
  int frameDelayMs() const;

  // Decodes the frames first .. first + count - 1 (0-based from the stream's first frame) and
  // hands each to onFrame as a 24-bit picture (QImage::Format_RGB888, 3 bytes a dot, upright), in
  // order. Seeks to a key frame from which `first` decodes, verifies where the seek landed (and
  // seeks further back when it landed past it) and drops the frames before it. Returns
  // the number of frames delivered: fewer than count when the stream ends, decoding fails on the
  // way, or a frame in the run is missing (a packet that does not decode): no frame is ever put in
  // another's place. Frames decoded one after another also stop when a ReadStop of this thread
  // asks (read_stop.h), decodeFailed() false.
  // A run whose first frame lies a little after the last frame given goes on decoding from there
  // instead of seeking back to a key frame.
  // The frames of an intra-only stream (every frame a key frame, such as MJPEG) are decoded side
  // by side on the decoders open gave them, each packet by a decoder of its own, with the same
  // result.
  int decode(int first, int count, const std::function<void(QImage&&)>& onFrame);

  // Frame n (0-based) for readers that ask in rising order: decodes on from the last frame given,
  // converting only frame n, and seeks only when n lies before it or beyond the next key frame.
  // The last frame given is kept, so asking for it again decodes nothing. A null picture when n
  // does not exist or cannot be decoded.
  // With a region (pixels of the upright frame), only that part of the picture and a margin around
  // it hold the frame's dots (those of the whole frame), the rest is black; an empty region makes
  // none.
  QImage frameAt(int n, const std::optional<QRect>& region = {});

  // Frames `frames` (0-based, rising) for readers that ask in rising order, as frameAt gives them
  // one by one; the frames of an intra-only stream are decoded side by side, each packet by a
  // decoder of its own. Stops at the first frame that cannot be had: fewer pictures than frames.
  // regions: none, or one for each frame, as frameAt's.
  std::vector<QImage> framesAt(const std::vector<int>& frames,
                               const std::vector<std::optional<QRect>>& regions = {});

  // The frames frameAt and framesAt are going to be asked for (any order; empty: not known). The
  // frames between them are then skipped where no other frame refers to them, and no packet is
  // sent after the last one's; a frame asked for out of the plan is had all the same, by decoding
  // again without skipping.
  void plan(const std::vector<int>& frames);

  // True for a stream whose every frame decodes on its own (MJPEG and the like).
  bool intraOnly() const;

 private:
  struct State;
  bool openImpl(const QString& fileName, bool avi, int streamIndex, std::uint32_t scale, std::uint32_t rate,
                std::uint32_t start, int threads);
  std::unique_ptr<State> d_;
  Failure failure_ = Failure::kNone;
  bool decodeFailed_ = false;
};

}  // namespace pv
