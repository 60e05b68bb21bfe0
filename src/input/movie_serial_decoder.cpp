// Frames decoded one after another on the stream's decoder: reading, seeking to the key frame a
// frame decodes from, and the plan of the frames to come.
#include "input/movie_decoder_state.h"
#include "input/read_stop.h"

#include <algorithm>

namespace pv {

void MovieDecoder::State::restart() {
  avcodec_flush_buffers(codec);
  dropHeld();
  firstPacket = -1;
  flushed = false;
  drainedAfter = -1;
  running = true;
  lastOut = -1;
}

// Back to the stream's first packet: by its timestamp, else by the file's first byte (a
// transport stream's timestamp seek may land a little after its start; an elementary stream has
// no timestamps to seek by).
void MovieDecoder::State::rewindToStart() {
  restart();
  bool back = av_seek_frame(format, streamIndex, firstTimestamp, AVSEEK_FLAG_BACKWARD) >= 0 ||
              avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, 0) >= 0;
  if (!back || !atStart()) {
    dropHeld();
    back = av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE) >= 0 && atStart();
  }
  if (!back) {
    qCDebug(lcMovie) << "cannot go back to the start";
    running = false;
  }
  needKey = false;
  minFrame = 0;
  lastSent = -1;
  countedNext = 0;
}

// Reads the stream's next packet into `held`; false at the end of the file.
bool MovieDecoder::State::readHeld() {
  if (hasHeld) return true;
  for (;;) {
    if (av_read_frame(format, held) < 0) return false;
    if (held->stream_index == streamIndex) {
      hasHeld = true;
      return true;
    }
    av_packet_unref(held);
  }
}

// Whether the reading stands at the stream's first packet (read and held). A stream numbered by
// counting is told by the packet's place in the file: a program stream's timestamp seek to its
// start may land a group of pictures later.
bool MovieDecoder::State::atStart() {
  if (timed()) return landing() == 0;
  if (!readHeld()) return false;
  return index->firstPos < 0 || held->pos < 0 || held->pos == index->firstPos;
}

// Decode-order number of the first packet read after a seek, which stays held; -1 at the end.
std::int64_t MovieDecoder::State::landing() {
  std::int64_t landed = -1;
  while (readHeld() && (landed = index->packetNumberOf(held)) < 0) dropHeld();
  return landed;
}

// Places the reading so that frame n is among the next frames decoded: a seek to the key frame
// it decodes from, `back` key frames earlier still; where the seek landed is checked on the first
// packet read, and a seek that landed past that key frame goes a key frame further back.
void MovieDecoder::State::seekFor(std::int64_t n, int back) {
  if (!timed()) {
    rewindToStart();
    return;
  }
  std::int64_t k = index->startKey[static_cast<std::size_t>(n)] - back;
  for (int tries = 0; k >= 0 && tries < 8; ++tries) {
    restart();
    const std::int64_t key = index->keys[static_cast<std::size_t>(k)];
    if (av_seek_frame(format, streamIndex, index->keyTarget[static_cast<std::size_t>(k)],
                      AVSEEK_FLAG_BACKWARD) < 0)
      break;
    const std::int64_t landed = landing();
    if (landed >= 0 && landed <= key) {
      // Landed on an earlier key frame: its packets up to the one wanted are passed over unread.
      firstPacket = key;
      needKey = true;
      minFrame = index->keyFrame[static_cast<std::size_t>(k)];
      lastSent = landed - 1;
      return;
    }
    k -= 1 + tries;  // landed past it
  }
  rewindToStart();
}

// The decoder's next frame, into `frame`, with its number; false at the end of the stream or on
// a decoding error (*error tells which).
bool MovieDecoder::State::nextFrame(std::int64_t* number, bool* error) {
  *error = false;
  for (;;) {
    const int r = avcodec_receive_frame(codec, frame);
    if (r == 0) {
      ++picturesDecoded;
      std::int64_t n = -1;
      if (timed()) {
        n = index->frameOf(frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp);
      } else if (index->countedByPacket()) {
        n = index->frameOfCounted(frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp);
      } else {
        n = countedNext++;
      }
      if (n < 0 || n < minFrame) {
        av_frame_unref(frame);
        continue;
      }
      lastOut = n;
      *number = n;
      return true;
    }
    if (r == AVERROR_EOF || flushed) {
      running = false;
      return false;
    }
    if (r != AVERROR(EAGAIN)) {
      *error = true;
      running = false;
      return false;
    }
    if (!readHeld()) {
      flushed = true;
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    if (firstPacket >= 0) {
      if (index->packetNumberOf(held) < firstPacket) {
        dropHeld();
        continue;
      }
      firstPacket = -1;
    }
    if (needKey && !(held->flags & AV_PKT_FLAG_KEY)) {
      dropHeld();
      continue;
    }
    needKey = false;
    if (!timed() && held->size <= 0) {  // not a packet of the index's count
      dropHeld();
      continue;
    }
    if (timed()) {
      // A frame before the one wanted that no other frame refers to is not decoded at all; of an
      // intra-only stream, its packet is not even sent. Nor are the frames between the planned
      // ones: the decoder's threads take packets well ahead of the frame it gives.
      const std::int64_t m = index->frameOf(held->pts);
      const bool before = m >= 0 && m < skipBelow;
      if (before && intraOnly) {
        dropHeld();
        continue;
      }
      if (planned && sendUpTo >= 0 && index->packetNumberOf(held) > sendUpTo) {
        // Nothing after the last planned frame's packet is wanted: the decoder gives what it holds.
        flushed = true;
        drainedAfter = sendUpTo;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      const bool unplanned = planned && m > skipBelow && !std::binary_search(plan.begin(), plan.end(), m);
      codec->skip_frame = before || unplanned ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    }
    const std::int64_t sentNumber = timed() ? index->packetNumberOf(held) : lastSent + 1;
    // Each picture tells the packet it came from, and so its frame.
    if (index->countedByPacket()) held->pts = held->dts = sentNumber;
    const int sent = avcodec_send_packet(codec, held);
    if (sent == AVERROR(EAGAIN)) continue;  // taken after the frames waiting
    dropHeld();
    countSent(1);
    if (sentNumber >= 0) lastSent = sentNumber;
    // A packet that does not decode leaves a gap in the frames given; frames counted without their
    // packets cannot tell one, so it fails their run unless the index found it to give no picture.
    if (sent < 0 && !timed() && !index->countedByPacket() && !index->givesNone(sentNumber)) {
      *error = true;
      running = false;
      return false;
    }
  }
}

// Whether frame n is had by decoding on from the current position.
bool MovieDecoder::State::near(std::int64_t n) const {
  if (!running || n <= lastOut) return false;
  if (!timed()) return index->countedByPacket() || countedNext <= n;
  if (drainedAfter >= 0 && index->packetOf[static_cast<std::size_t>(n)] > drainedAfter) return false;
  const std::int32_t k = index->startKey[static_cast<std::size_t>(n)];
  if (k < 0) return true;
  return index->keys[static_cast<std::size_t>(k)] <= lastSent + lookAhead();
}

// Frame n into `frame`; false when it cannot be had (*error: it exists but did not decode).
// withPlan: the frames between the planned ones may be skipped.
bool MovieDecoder::State::reach(std::int64_t n, bool* error, bool withPlan) {
  *error = false;
  if (n < 0 || n >= index->frames) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0 || !near(n)) seekFor(n, attempt);
    skipBelow = attempt == 0 ? n : -1;  // a retry decodes every frame
    planned = attempt == 0 && withPlan && timed() && !plan.empty();
    sendUpTo = planned ? std::max<std::int64_t>(planEnd, index->packetOf[static_cast<std::size_t>(n)]) : -1;
    std::int64_t got = -1;
    bool failed = false;
    while (nextFrame(&got, &failed) && got < n) av_frame_unref(frame);
    if (got == n) return true;
    if (got > n) av_frame_unref(frame);
    // Counted frames told by their packets come in the order shown: one passed over gave no picture.
    if (!timed() && (attempt > 0 || (got > n && index->countedByPacket()))) break;
    running = false;  // n was passed over or the stream ended before it: seek again
  }
  qCDebug(lcMovie) << "frame" << n << "cannot be decoded";
  *error = true;
  return false;
}
QImage MovieDecoder::frameAt(int n, const std::optional<QRect>& region) {
  if (!d_ || !d_->codec || n < 0) return {};
  State& s = *d_;
  if (s.hasLast(n, region)) return s.last;
  s.keepLast(-1, {}, {});
  bool error = false;
  if (!s.reach(n, &error, true)) return {};
  QImage image = s.convert(region);
  av_frame_unref(s.frame);
  s.keepLast(n, image, region);
  return image;
}

void MovieDecoder::plan(const std::vector<int>& frames) {
  if (!d_ || !d_->index) return;
  State& s = *d_;
  s.plan.clear();
  s.planEnd = -1;
  if (!s.timed()) return;
  for (const int n : frames) {
    if (n < 0 || n >= s.index->frames) continue;
    s.plan.push_back(n);
    s.planEnd = std::max<std::int64_t>(s.planEnd, s.index->packetOf[static_cast<std::size_t>(n)]);
  }
  std::sort(s.plan.begin(), s.plan.end());
  s.plan.erase(std::unique(s.plan.begin(), s.plan.end()), s.plan.end());
}


int MovieDecoder::decode(int first, int count, const std::function<void(QImage&&)>& onFrame) {
  decodeFailed_ = false;
  if (!d_ || !d_->codec || first < 0 || count <= 0) return 0;
  State& s = *d_;
  if (first >= s.index->frames) return 0;
  count = static_cast<int>(std::min<std::int64_t>(count, s.index->frames - first));
  s.keepLast(-1, {}, {});
  if (s.intraOnly && s.sideBySide > 1) {
    const bool continuing = s.running && s.lastOut >= 0 && s.lastOut + 1 == first;
    if (!continuing) s.seekFor(first, 0);
    bool failed = false;
    const int delivered = s.decodeIndependent(first, count, continuing, &failed, onFrame);
    decodeFailed_ = failed;
    return delivered;
  }
  int delivered = 0;
  for (; delivered < count && !ReadStop::Asked(); ++delivered) {
    bool error = false;
    if (!s.reach(first + delivered, &error, false)) {
      decodeFailed_ = error;
      break;
    }
    QImage image = s.convert();
    av_frame_unref(s.frame);
    if (image.isNull()) {
      decodeFailed_ = true;
      break;
    }
    if (delivered + 1 == count) s.keepLast(first + delivered, image, {});  // shared, for a reader asking next
    onFrame(std::move(image));
  }
  return delivered;
}

}  // namespace pv
