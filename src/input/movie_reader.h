#pragma once
// Single frames of a movie or animation file, by number, for readers that go through a file in
// rising frame order (the converter's creation): one decoder stays open and decodes forward.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pv {

class MovieDecoder;

class MovieFrameReader {
 public:
  // threads: the decoder's threads (0 = one per core).
  explicit MovieFrameReader(const QString& fileName, int threads = 0);
  MovieFrameReader(const MovieFrameReader&) = delete;
  MovieFrameReader& operator=(const MovieFrameReader&) = delete;
  ~MovieFrameReader();

  const QString& fileName() const { return fileName_; }

  // Frame n (0-based from the stream's first frame, as LoadPicture numbers them), 24 bits a dot;
  // null when the file cannot be read or the frame does not exist or cannot be decoded. With a
  // region (pixels of the upright frame), a movie frame is made only there and in a margin around
  // it, black elsewhere.
  QImage frame(int n, const std::optional<QRect>& region = {});

  // Frames `frames` (rising), as frame gives them one by one: an intra-only stream's side by side.
  // regions: none, or one for each frame. Stops at the first that cannot be had.
  std::vector<QImage> frames(const std::vector<int>& frames,
                             const std::vector<std::optional<QRect>>& regions = {});
  bool intraOnly() const;

  // The frames frame and frames are going to be asked for (any order): the others need not all be
  // decoded. What they give stays the same.
  void plan(const std::vector<int>& frames);

  // The size of the file's frames as shown, without decoding one; empty when the decoder does not
  // read the file.
  QSize frameSize() const;

 private:
  QString fileName_;
  int threads_ = 0;
  std::unique_ptr<MovieDecoder> decoder_;  // null for files the decoder does not read
};

}  // namespace pv
