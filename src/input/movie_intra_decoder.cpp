// The frames of an intra-only stream (every frame a key frame), each packet decoded by a decoder of
// its own, side by side.
#include "input/movie_decoder_state.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace pv {

namespace {

// Whether the decoded picture is the packet's own, as its timestamp tells: only then is it the
// frame the index promised.
bool ShowsPacket(const AVFrame* frame, const AVPacket* packet) {
  const std::int64_t shown = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
  return shown == AV_NOPTS_VALUE || shown == packet->pts;
}

}  // namespace

// Moves the held packet to the end of the list; false when there is no memory for it.
bool MovieDecoder::State::takeHeld(Packets& packets) {
  AVPacket* kept = av_packet_alloc();
  if (!kept) return false;
  av_packet_move_ref(kept, held);
  hasHeld = false;
  packets.push_back(kept);
  return true;
}

// After packets were decoded by the workers: the serial decoder starts afresh from the next key
// packet.
void MovieDecoder::State::resumeAfterRun() {
  avcodec_flush_buffers(codec);
  needKey = true;
  flushed = false;
  drainedAfter = -1;
}

std::vector<QImage> MovieDecoder::State::decodeSparse(const std::vector<int>& frames,
                                                      const std::vector<std::optional<QRect>>& regions) {
  std::vector<QImage> images;
  if (frames.empty()) return images;
  if (!near(frames.front())) seekFor(frames.front(), 0);
  Packets packets;
  for (const int wanted : frames) {
    std::int64_t number = -1;
    while (running && readHeld() && (number = index->frameOf(held->pts)) < wanted) dropHeld();
    if (!hasHeld || number != wanted) break;
    if (!takeHeld(packets)) break;
  }
  resumeAfterRun();

  const std::size_t n = packets.size();
  const std::size_t wantedWorkers = std::min(sideBySide, std::max<std::size_t>(n, 1));
  while (workers.size() < wantedWorkers) {
    auto w = std::make_unique<Worker>();
    w->frame = av_frame_alloc();
    w->codec = OpenDecoder(stream, 1);
    if (!w->frame || !w->codec) break;
    workers.push_back(std::move(w));
  }
  if (workers.empty()) return images;
  images.resize(n);
  std::atomic<std::size_t> next{0};
  const auto decodeOne = [&](Worker& w, std::size_t k) {
    if (avcodec_send_packet(w.codec, packets[k]) >= 0 && avcodec_send_packet(w.codec, nullptr) >= 0 &&
        avcodec_receive_frame(w.codec, w.frame) == 0) {
      ++picturesDecoded;
      if (ShowsPacket(w.frame, packets[k]))
        images[k] = ConvertFrame(w.frame, w.sws, orientation, k < regions.size() ? regions[k] : std::nullopt);
      av_frame_unref(w.frame);
    }
    avcodec_flush_buffers(w.codec);
  };
  // A thread that runs out of memory ends; the packet it had, and any no thread took, are decoded
  // by the caller after the others.
  std::vector<std::size_t> unfinished;
  unfinished.reserve(workers.size());  // no allocation where memory ran out
  std::mutex unfinishedMutex;
  const auto work = [&](Worker& w) {
    std::size_t k = n;
    try {
      for (k = next++; k < n; k = next++) decodeOne(w, k);
    } catch (const std::bad_alloc&) {
      av_frame_unref(w.frame);
      avcodec_flush_buffers(w.codec);
      const std::lock_guard lock(unfinishedMutex);
      if (k < n) unfinished.push_back(k);
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers.size(); ++i) {
    try {
      threads.emplace_back(work, std::ref(*workers[i]));
    } catch (const std::system_error&) {
      break;
    }
  }
  work(*workers[0]);
  for (std::thread& t : threads) t.join();
  for (const std::size_t k : unfinished) decodeOne(*workers[0], k);
  for (std::size_t k = next++; k < n; k = next++) decodeOne(*workers[0], k);
  countSent(static_cast<std::int64_t>(n));
  // The pictures up to the first that did not decode.
  const auto bad = std::find_if(images.begin(), images.end(), [](const QImage& i) { return i.isNull(); });
  images.erase(bad, images.end());
  if (images.empty()) {
    running = false;
  } else {
    lastOut = frames[images.size() - 1];
    lastSent = index->packetOf[static_cast<std::size_t>(lastOut)];
  }
  return images;
}

int MovieDecoder::State::decodeIndependent(std::int64_t first, int count, bool continuing, bool* failed,
                                           const std::function<void(QImage&&)>& onFrame) {
  // The run's packets, one a frame, read in order from the reading position.
  Packets packets;
  while (static_cast<int>(packets.size()) < count && running && readHeld()) {
    const std::int64_t number = index->frameOf(held->pts);
    const std::int64_t wanted = first + static_cast<std::int64_t>(packets.size());
    if (number < wanted) {
      dropHeld();
      continue;
    }
    if (number != wanted) break;  // the packet stays for the reading that goes on
    if (!takeHeld(packets)) {
      *failed = true;
      return 0;
    }
  }
  resumeAfterRun();

  const std::size_t n = packets.size();
  const std::size_t wantedWorkers = std::min(sideBySide, std::max<std::size_t>(n, 1));
  // A decoder carries tables from one packet to the next (a damaged packet decodes with those of
  // the one before): the first decoder starts afresh as a new serial one would, or goes on from the
  // last packet of the run it continues; the others decode the packet before their share first.
  const auto openWorker = [&](Worker& w) {
    avcodec_free_context(&w.codec);
    w.codec = OpenDecoder(stream, 1);
    return w.codec != nullptr;
  };
  while (workers.size() < wantedWorkers) {
    auto w = std::make_unique<Worker>();
    w->frame = av_frame_alloc();
    if (!w->frame || !openWorker(*w)) break;
    workers.push_back(std::move(w));
  }
  if (workers.empty() || (!continuing && !openWorker(*workers[0]))) {
    *failed = true;
    return 0;
  }

  // Each worker decodes a run of neighbouring packets; each packet's frame is taken before the next
  // packet is sent.
  enum class Outcome { kFrame, kNoFrame, kError };
  std::vector<QImage> images(n);
  std::vector<Outcome> outcomes(n, Outcome::kNoFrame);
  std::atomic<std::int64_t> decodedCount{0};
  const std::size_t share = (n + workers.size() - 1) / std::max<std::size_t>(workers.size(), 1);
  const auto decodeOne = [&](Worker& w, const AVPacket* p, QImage* image) {
    Outcome outcome = Outcome::kNoFrame;
    // A packet the decoder refuses is passed over, as one after another.
    const int sent = avcodec_send_packet(w.codec, p);
    if (image) ++decodedCount;
    if (sent >= 0) {
      avcodec_send_packet(w.codec, nullptr);
      for (;;) {
        const int r = avcodec_receive_frame(w.codec, w.frame);
        if (r == AVERROR_EOF || r == AVERROR(EAGAIN)) break;
        if (r < 0) {
          if (outcome == Outcome::kNoFrame) outcome = Outcome::kError;
          break;
        }
        if (image) ++picturesDecoded;
        if (outcome == Outcome::kNoFrame && image) {
          if (ShowsPacket(w.frame, p)) *image = ConvertFrame(w.frame, w.sws, orientation);
          outcome = image->isNull() ? Outcome::kError : Outcome::kFrame;
        }
        av_frame_unref(w.frame);
      }
    }
    avcodec_flush_buffers(w.codec);
    return outcome;
  };
  const auto work = [&](std::size_t worker) {
    Worker& w = *workers[worker];
    const std::size_t begin = worker * share;
    const std::size_t end = std::min(n, begin + share);
    if (begin >= end) return;
    if (begin > 0) {
      decodeOne(w, packets[begin - 1], nullptr);
    } else if (continuing && previous && previous->data) {
      decodeOne(w, previous, nullptr);
    }
    for (std::size_t k = begin; k < end; ++k) outcomes[k] = decodeOne(w, packets[k], &images[k]);
  };
  // A thread that runs out of memory ends; its run is decoded again by the caller after the others.
  std::vector<std::size_t> unfinished;
  unfinished.reserve(workers.size());  // no allocation where memory ran out
  std::mutex unfinishedMutex;
  const auto guarded = [&](std::size_t worker) {
    try {
      work(worker);
    } catch (const std::bad_alloc&) {
      av_frame_unref(workers[worker]->frame);
      avcodec_flush_buffers(workers[worker]->codec);
      const std::lock_guard lock(unfinishedMutex);
      unfinished.push_back(worker);
    }
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;
  for (; started < workers.size(); ++started) {
    try {
      threads.emplace_back(guarded, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  guarded(0);
  for (std::size_t i = started; i < workers.size(); ++i) guarded(i);
  for (std::thread& t : threads) t.join();
  for (const std::size_t worker : unfinished) work(worker);
  countSent(decodedCount);

  int delivered = 0;
  for (std::size_t k = 0; k < packets.size(); ++k) {
    if (outcomes[k] != Outcome::kFrame) {
      qCDebug(lcMovie) << "frame" << first + delivered << "cannot be decoded";
      break;
    }
    // The last frame given stays, shared, for a reader that asks for it next.
    if (k + 1 == packets.size() || outcomes[k + 1] != Outcome::kFrame)
      keepLast(first + delivered, images[k], {});
    onFrame(std::move(images[k]));
    ++delivered;
  }
  *failed = delivered < count;
  if (delivered > 0) {
    lastOut = first + delivered - 1;
    lastSent = index->packetOf[static_cast<std::size_t>(lastOut)];
  } else {
    running = false;
  }
  if (!previous) previous = av_packet_alloc();
  if (previous) {
    av_packet_unref(previous);
    if (n > 0) av_packet_ref(previous, packets[n - 1]);
  }
  return delivered;
}
std::vector<QImage> MovieDecoder::framesAt(const std::vector<int>& frames,
                                           const std::vector<std::optional<QRect>>& regions) {
  std::vector<QImage> images;
  if (!d_ || !d_->codec || frames.empty()) return images;
  State& s = *d_;
  const bool rising =
      std::adjacent_find(frames.begin(), frames.end(), std::greater_equal<>()) == frames.end();
  const bool inStream = frames.front() >= 0 && frames.back() < s.index->frames;
  if (s.intraOnly && s.sideBySide > 1 && rising && inStream && frames.size() > 1) {
    s.keepLast(-1, {}, {});
    images = s.decodeSparse(frames, regions);
    if (!images.empty()) {
      const std::size_t k = images.size() - 1;
      s.keepLast(frames[k], images.back(), k < regions.size() ? regions[k] : std::nullopt);
    }
    return images;
  }
  for (std::size_t k = 0; k < frames.size(); ++k) {
    QImage image = frameAt(frames[k], k < regions.size() ? regions[k] : std::nullopt);
    if (image.isNull()) break;
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace pv
