#include "input/movie_index.h"

#include "input/movie_order.h"
#include "input/movie_pictures.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace pv {
namespace {

Q_LOGGING_CATEGORY(lcIndex, "pv.input.index")

using Packets = StreamPackets;

template <template <class, class...> class Sequence>
void Add(PacketsIn<Sequence>& list, const AVPacket* p) {
  list.add(p->pts, p->dts, p->pos, p->flags, p->size);
}

// Whether the packet is one of the stream's packets (an empty one is not: it stands for a frame
// repeated).
bool Counts(const AVPacket* p, int stream) { return p->stream_index == stream && p->size > 0; }

std::shared_ptr<StreamIndex> WithStartKeys(std::shared_ptr<StreamIndex> index, const Packets& list);

// The index of the stream's packets; `pictures`: the packets that give a picture (the others are
// not frames) and whether their timestamps are the decoder's order.
std::shared_ptr<StreamIndex> IndexOf(const Packets& list, bool counted, const Pictures& pictures) {
  const std::vector<std::int64_t>& packetPts = list.pts;
  const std::size_t count = list.count();
  auto index = std::make_shared<StreamIndex>();
  index->packets = static_cast<std::int64_t>(count);
  index->frames = static_cast<std::int64_t>(std::count(pictures.gives.begin(), pictures.gives.end(), true));
  index->firstPos = list.firstPos;
  const bool allTimed = std::find(packetPts.begin(), packetPts.end(), AV_NOPTS_VALUE) == packetPts.end();
  if (count <= static_cast<std::size_t>(INT32_MAX))
    for (std::size_t i = 0; i < count; ++i)
      if (!pictures.gives[i]) index->silent.push_back(static_cast<std::int32_t>(i));
  if (counted || !allTimed || !pictures.timestampsInOrder || count > static_cast<std::size_t>(INT32_MAX))
    return index;

  // The frames' packets and timestamps, in decode order: where every packet is a frame, the
  // packets' own.
  const bool everyPacket = index->silent.empty();
  std::vector<std::int32_t> framePackets;
  std::vector<std::int64_t> framePts;
  if (!everyPacket) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!pictures.gives[i]) continue;
      framePackets.push_back(static_cast<std::int32_t>(i));
      framePts.push_back(packetPts[i]);
    }
  }
  const std::vector<std::int64_t>& pts = everyPacket ? packetPts : framePts;
  std::vector<std::int32_t> order = PresentationOrder(pts);
  for (std::size_t i = 1; i < order.size(); ++i)
    if (pts[static_cast<std::size_t>(order[i])] == pts[static_cast<std::size_t>(order[i - 1])])
      return index;  // two frames at one time: counted instead
  index->timed = true;
  index->pts.reserve(order.size());
  for (const std::int32_t f : order) index->pts.push_back(pts[static_cast<std::size_t>(f)]);
  if (everyPacket) {
    index->packetOf = std::move(order);
  } else {
    index->packetOf.reserve(order.size());
    for (const std::int32_t f : order) index->packetOf.push_back(framePackets[static_cast<std::size_t>(f)]);
  }
  // Every packet with a timestamp, by it, to tell a packet read after a seek; the frames' own list
  // where every packet is a frame.
  if (everyPacket) return WithStartKeys(index, list);
  std::vector<std::int32_t> byPts;
  for (std::size_t i = 0; i < count; ++i)
    if (packetPts[i] != AV_NOPTS_VALUE) byPts.push_back(static_cast<std::int32_t>(i));
  std::stable_sort(byPts.begin(), byPts.end(), [&](std::int32_t a, std::int32_t b) {
    return packetPts[static_cast<std::size_t>(a)] < packetPts[static_cast<std::size_t>(b)];
  });
  for (const std::int32_t i : byPts) index->packetPts.push_back(packetPts[static_cast<std::size_t>(i)]);
  index->packetByPts = std::move(byPts);
  return WithStartKeys(index, list);
}

// The index's key packets and the key each frame decodes from.
std::shared_ptr<StreamIndex> WithStartKeys(std::shared_ptr<StreamIndex> index, const Packets& list) {
  for (const KeyPacket& key : list.keys) {
    const std::int64_t keyPts = list.pts[key.number];
    if (keyPts == AV_NOPTS_VALUE) continue;
    // The first frame shown from the key on: the key's own, or the first after it when the key
    // gives no picture (before an edit list's start).
    index->keyFrame.push_back(std::lower_bound(index->pts.begin(), index->pts.end(), keyPts) -
                              index->pts.begin());
    index->keys.push_back(static_cast<std::int32_t>(key.number));
    index->keyTarget.push_back(key.dts != AV_NOPTS_VALUE ? std::min(key.dts, keyPts) : keyPts);
  }
  // A frame decodes from the last key packet before its own that is not shown after it (a frame
  // shown before its key frame may refer to the group before).
  index->startKey.resize(index->pts.size());
  for (std::size_t n = 0; n < index->pts.size(); ++n) {
    const std::int32_t packetNumber = index->packetOf[n];
    auto k = std::upper_bound(index->keys.begin(), index->keys.end(), packetNumber) - index->keys.begin() - 1;
    while (k >= 0 &&
           list.pts[static_cast<std::size_t>(index->keys[static_cast<std::size_t>(k)])] > index->pts[n])
      --k;
    index->startKey[n] = static_cast<std::int32_t>(k);
  }
  return index;
}

// A counted index's frames told by their packets: `order` holds every packet in the order shown
// (empty: not known, the frames are counted as the decoder gives them).
void WithShownOrder(StreamIndex& index, const std::vector<std::int32_t>& order, const Pictures& pictures) {
  if (order.size() != pictures.gives.size()) return;
  index.frameOfPacket.assign(order.size(), -1);
  for (const std::int32_t p : order) {
    if (!pictures.gives[static_cast<std::size_t>(p)]) continue;
    index.frameOfPacket[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(index.packetOf.size());
    index.packetOf.push_back(p);
  }
}

// The stream's packets from where the demuxer stands to the end of the file.
Packets ReadThrough(AVFormatContext* format, int stream) {
  Packets packets;
  AVPacket* packet = av_packet_alloc();
  if (!packet) throw std::bad_alloc();
  while (av_read_frame(format, packet) >= 0) {
    if (Counts(packet, stream)) Add(packets, packet);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return packets;
}

// What tells two readings' packets apart: equal marks are the same packet read the same way.
struct Mark {
  std::int64_t pos, pts, dts, duration;
  int size, flags;
  bool operator==(const Mark&) const = default;
};

// Packets compared at the start of a part and read past its end, and how many of them in a row
// must agree for two parts to be joined.
constexpr std::size_t kHeadMarks = 256;
constexpr std::size_t kTailMarks = 256;
constexpr std::size_t kAgreeing = 64;

// One part of the file read on its own: from byte `begin` (the demuxer's own start for the first
// part) up to kTailMarks packets that start at `end` or later (the last part: to the end).
struct Part {
  std::int64_t begin = 0, end = 0;
  bool last = false;
  PacketsIn<std::deque> packets;  // in blocks: not copied as they grow
  std::vector<Mark> head;                      // of the first packets
  std::vector<Mark> tail;                      // of the packets from tailFrom on
  std::size_t tailFrom = 0;
  bool complete = false;  // read as far as it must be, without an error
  // The packets it gives to the whole: keepFrom .. keepTo - 1.
  std::size_t keepFrom = 0, keepTo = 0;
};

Mark MarkOf(const AVPacket* p) { return {p->pos, p->pts, p->dts, p->duration, p->size, p->flags}; }

// Whether a stream found as `a` in one opening is the one found as `b` in another. A program
// stream's demuxer may tell MPEG-1 video from the start of a cut file and MPEG-2 once it has read
// a picture's extension: one decoder's two names.
bool SameCodec(AVCodecID a, AVCodecID b) {
  const auto family = [](AVCodecID c) { return c == AV_CODEC_ID_MPEG2VIDEO ? AV_CODEC_ID_MPEG1VIDEO : c; };
  return family(a) == family(b);
}

// The file opened again as `model` was, so that its demuxer's timestamp handling starts the same,
// with the streams found and all but `stream` discarded; nullptr when it differs.
AVFormatContext* OpenLike(const QString& fileName, const AVFormatContext* model, int stream) {
  AVFormatContext* format = OpenContainer(fileName, model->iformat);
  const bool same =
      format && avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == model->nb_streams &&
      format->streams[stream]->id == model->streams[stream]->id &&
      SameCodec(format->streams[stream]->codecpar->codec_id, model->streams[stream]->codecpar->codec_id);
  if (!same) {
    avformat_close_input(&format);
    return nullptr;
  }
  DiscardOtherStreams(format, stream);
  return format;
}

void ReadPart(const QString& fileName, const AVFormatContext* model, int stream, Part& part) {
  AVFormatContext* format = nullptr;
  AVPacket* packet = nullptr;
  try {
    format = OpenLike(fileName, model, stream);
    packet = av_packet_alloc();
    if (format && packet &&
        (part.begin == 0 || av_seek_frame(format, -1, part.begin, AVSEEK_FLAG_BYTE) >= 0)) {
      bool inTail = false;
      int r = 0;
      while ((r = av_read_frame(format, packet)) >= 0) {
        if (Counts(packet, stream)) {
          const Mark mark = MarkOf(packet);
          if (part.head.size() < kHeadMarks) part.head.push_back(mark);
          if (!inTail && !part.last && mark.pos >= part.end) {
            inTail = true;
            part.tailFrom = part.packets.count();
          }
          if (inTail) part.tail.push_back(mark);
          Add(part.packets, packet);
        }
        av_packet_unref(packet);
        if (inTail && part.tail.size() == kTailMarks) break;
      }
      // Only the end of the file ends the last part, as it ends the reading in one piece; the
      // others end with their marks past the end.
      part.complete = part.last ? r == AVERROR_EOF : part.tail.size() == kTailMarks;
    }
  } catch (const std::exception&) {
    part.complete = false;
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
}

// Where the parts meet: the first packet of `next` that `previous` read past its end, followed by
// kAgreeing packets the same in both. False when there is none.
bool Join(Part& previous, Part& next) {
  for (std::size_t b = 0; b + kAgreeing <= next.head.size(); ++b) {
    for (std::size_t a = 0; a + kAgreeing <= previous.tail.size(); ++a) {
      if (!(previous.tail[a] == next.head[b])) continue;
      if (!std::equal(next.head.begin() + static_cast<std::ptrdiff_t>(b),
                      next.head.begin() + static_cast<std::ptrdiff_t>(b + kAgreeing),
                      previous.tail.begin() + static_cast<std::ptrdiff_t>(a)))
        continue;
      previous.keepTo = previous.tailFrom + a;
      next.keepFrom = b;
      return true;
    }
  }
  return false;
}

// Transport and program streams, which their demuxers resync on from any byte.
bool ResyncsAnywhere(const AVInputFormat* format) {
  return !(format->flags & AVFMT_NO_BYTE_SEEK) &&
         (std::strcmp(format->name, "mpegts") == 0 || std::strcmp(format->name, "mpeg") == 0);
}

// QuickTime and MP4, whose demuxer has the table of every sample from the start.
bool HasSampleTable(const AVInputFormat* format) {
  return std::strcmp(format->name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
}

// Whether the file is read in parts.
int PartsFor(const AVFormatContext* format, bool counted, const IndexSplit& split, std::int64_t size) {
  if (counted || !format->iformat || !format->pb || !(format->pb->seekable & AVIO_SEEKABLE_NORMAL)) return 1;
  if (!ResyncsAnywhere(format->iformat) && !HasSampleTable(format->iformat)) return 1;
  if (split.minPartBytes <= 0 || size <= 0) return 1;
  const auto byBytes = std::max<std::int64_t>(size / split.minPartBytes, 1);
  const int most = split.parts > 0
                       ? split.parts
                       : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  return static_cast<int>(std::min<std::int64_t>(most, byBytes));
}

// Runs the reads side by side, each on a thread of its own but the first, which runs on the
// caller's; a read without a thread runs after it.
template <class Read>
void SideBySide(std::size_t count, const Read& read) {
  std::vector<std::thread> threads;
  std::size_t started = 1;
  for (; started < count; ++started) {
    try {
      threads.emplace_back(read, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (count > 0) read(std::size_t{0});
  for (std::size_t i = started; i < count; ++i) read(i);
  for (std::thread& t : threads) t.join();
}

// The stream's packets read in `count` parts side by side into `joined`; false when the parts do not
// join.
bool ReadInParts(AVFormatContext* format, const QString& fileName, int stream, int count, std::int64_t size,
                 Packets& joined) {
  std::vector<Part> parts(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    parts[i].begin = static_cast<std::int64_t>(i) * (size / count);
    parts[i].end = static_cast<std::int64_t>(i + 1) * (size / count);
    parts[i].last = i + 1 == parts.size();
  }
  SideBySide(parts.size(), [&](std::size_t i) { ReadPart(fileName, format, stream, parts[i]); });

  for (Part& p : parts) {
    if (!p.complete) return false;
    p.keepTo = p.packets.count();
  }
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (!Join(parts[i - 1], parts[i])) return false;
  std::size_t total = 0;
  for (const Part& p : parts) {
    if (p.keepFrom > p.keepTo) return false;  // two joins cross inside a part
    total += p.keepTo - p.keepFrom;
  }
  joined.pts.reserve(total);
  joined.flags.reserve(total);
  // The first part is read from the demuxer's own start and keeps its first packets.
  joined.firstPos = parts[0].keepTo > 0 ? parts[0].packets.firstPos : -1;
  joined.headDts = std::move(parts[0].packets.headDts);
  joined.headDts.resize(std::min(joined.headDts.size(), parts[0].keepTo));
  for (Part& p : parts) {
    const std::size_t offset = joined.count();
    const auto from = static_cast<std::ptrdiff_t>(p.keepFrom);
    const auto to = static_cast<std::ptrdiff_t>(p.keepTo);
    joined.pts.insert(joined.pts.end(), p.packets.pts.begin() + from, p.packets.pts.begin() + to);
    joined.flags.insert(joined.flags.end(), p.packets.flags.begin() + from, p.packets.flags.begin() + to);
    for (const KeyPacket& key : p.packets.keys)
      if (key.number >= p.keepFrom && key.number < p.keepTo)
        joined.keys.push_back({key.number - p.keepFrom + offset, key.dts, key.pos});
    if (p.keepTo > p.keepFrom) joined.takeSizesOf(p.packets, offset, p.keepFrom, p.keepTo);
    p.packets = {};
  }
  return true;
}

void Append(Packets& into, Packets&& more) {
  const std::size_t offset = into.count();
  if (offset == 0) {
    into.firstPos = more.firstPos;
    into.headDts = std::move(more.headDts);
  }
  into.pts.insert(into.pts.end(), more.pts.begin(), more.pts.end());
  if (more.count() > 0) into.takeSizesOf(more, offset, 0, more.count());
  into.flags.insert(into.flags.end(), more.flags.begin(), more.flags.end());
  for (const KeyPacket& key : more.keys) into.keys.push_back({key.number + offset, key.dts, key.pos});
  more = {};
}

// A sample of the stream's table as the demuxer gives it when it reads on in order.
struct Sample {
  std::int64_t pos, dts;
  int size, flags;  // AV_PKT_FLAG_KEY, AV_PKT_FLAG_DISCARD
};
constexpr int kSampleFlags = AV_PKT_FLAG_KEY | AV_PKT_FLAG_DISCARD;
// Samples a run has at least on average, or the file is read by one.
constexpr std::size_t kRunSamples = 64;

// The stream's sample table; empty unless each sample lies after the one before in the file, so
// that a position tells the sample.
std::vector<Sample> SampleTable(AVStream* st) {
  std::vector<Sample> samples;
  const int count = avformat_index_get_entries_count(st);
  samples.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (!e || (!samples.empty() && e->pos <= samples.back().pos)) return {};
    samples.push_back({e->pos, e->timestamp, e->size,
                       ((e->flags & AVINDEX_KEYFRAME) ? AV_PKT_FLAG_KEY : 0) |
                           ((e->flags & AVINDEX_DISCARD_FRAME) ? AV_PKT_FLAG_DISCARD : 0)});
  }
  return samples;
}

// Samples from .. to - 1 of the table, read by a context of their own (the first run: by the
// caller's).
struct SampleRun {
  AVFormatContext* format = nullptr;
  std::size_t from = 0, next = 0, to = 0;
  Packets packets;
  bool failed = false;
  std::exception_ptr error;  // what stopped the reading, if it threw
};

// The next packet of the stream; false at the end of the file.
bool ReadOfStream(AVFormatContext* format, int stream, AVPacket* packet) {
  int r = 0;
  while ((r = av_read_frame(format, packet)) >= 0 && packet->stream_index != stream) av_packet_unref(packet);
  return r >= 0;
}

// Takes the packet into the run; false when it is not the table's next sample (failed).
bool Take(SampleRun& run, const std::vector<Sample>& samples, int stream, AVPacket* packet) {
  if (Counts(packet, stream)) Add(run.packets, packet);
  const bool expected = run.next < samples.size() && packet->pos == samples[run.next].pos &&
                        packet->size == samples[run.next].size && packet->dts == samples[run.next].dts &&
                        (packet->flags & kSampleFlags) == samples[run.next].flags;
  av_packet_unref(packet);
  if (!expected) run.failed = true;
  ++run.next;
  return expected;
}

// Reads the run's next packet of the stream, which must be the table's next sample; false at the
// end of the file or on another packet (failed).
bool ReadSample(SampleRun& run, const std::vector<Sample>& samples, int stream, AVPacket* packet) {
  return ReadOfStream(run.format, stream, packet) && Take(run, samples, stream, packet);
}

// Reads on to the end of the run; the last run must end where the file does.
void ReadRun(SampleRun& run, const std::vector<Sample>& samples, int stream, bool last) {
  AVPacket* packet = av_packet_alloc();
  try {
    while (packet && run.next < run.to && ReadSample(run, samples, stream, packet)) {
    }
    if (!packet || run.next < run.to || (last && ReadSample(run, samples, stream, packet))) run.failed = true;
  } catch (const std::exception&) {
    run.failed = true;
    run.error = std::current_exception();
  }
  av_packet_free(&packet);
}

// Opens a context for a run and seeks it to a key sample at or before `target`; the run starts
// where the seek lands, told by the position of the first packet.
void StartRun(const QString& fileName, const AVFormatContext* model, int stream,
              const std::vector<Sample>& samples, std::size_t target, SampleRun& run) {
  run.failed = true;
  AVPacket* packet = av_packet_alloc();
  try {
    run.format = packet ? OpenLike(fileName, model, stream) : nullptr;
    if (run.format && av_seek_frame(run.format, stream, samples[target].dts, AVSEEK_FLAG_BACKWARD) >= 0 &&
        ReadOfStream(run.format, stream, packet)) {
      const auto at = std::lower_bound(samples.begin(), samples.end(), packet->pos,
                                       [](const Sample& s, std::int64_t pos) { return s.pos < pos; });
      run.from = run.next = static_cast<std::size_t>(at - samples.begin());
      run.failed = !Take(run, samples, stream, packet);
    }
  } catch (const std::exception&) {
    run.failed = true;
  }
  av_packet_free(&packet);
}

// The stream's packets read in up to `count` runs of its sample table side by side, into `packets`;
// how many runs were read, 1 when the file was read in one piece by `format`.
int ReadBySampleTable(AVFormatContext* format, const QString& fileName, int stream, int count,
                      Packets& packets) {
  const std::vector<Sample> samples = SampleTable(format->streams[stream]);
  const std::size_t total = samples.size();
  if (total < static_cast<std::size_t>(count) * kRunSamples) count = 1;
  std::vector<SampleRun> runs(static_cast<std::size_t>(std::max(count, 1)));
  SideBySide(runs.size() - 1, [&](std::size_t i) {
    StartRun(fileName, format, stream, samples, (i + 1) * total / runs.size(), runs[i + 1]);
  });
  // The runs that start after the one before, each up to the next.
  std::vector<SampleRun> kept(1);
  kept[0].format = format;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if (!runs[i].failed && runs[i].from > kept.back().from)
      kept.push_back(std::move(runs[i]));
    else
      avformat_close_input(&runs[i].format);
  }
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) kept[i].to = kept[i + 1].from;
  kept.back().to = total;
  SideBySide(kept.size(), [&](std::size_t i) { ReadRun(kept[i], samples, stream, i + 1 == kept.size()); });

  const bool joined = std::none_of(kept.begin(), kept.end(), [](const SampleRun& r) { return r.failed; });
  packets = std::move(kept[0].packets);
  for (std::size_t i = 1; i < kept.size(); ++i) {
    if (joined) Append(packets, std::move(kept[i].packets));
    avformat_close_input(&kept[i].format);
  }
  // `format` stands nowhere known when its own reading threw.
  if (kept[0].error) std::rethrow_exception(kept[0].error);
  if (joined) return static_cast<int>(kept.size());
  // The first run was read by `format`: the rest of the file from where it stands.
  if (kept.size() > 1)
    qCDebug(lcIndex) << fileName << "does not join from its sample table: read in one piece";
  Append(packets, ReadThrough(format, stream));
  return 1;
}

}  // namespace

// Decode order is presentation order but for frames moved a few places (B-frames), which sorting by
// insertion puts back in about one pass; anything moved further is sorted at large.
std::vector<std::int32_t> PresentationOrder(const std::vector<std::int64_t>& pts) {
  std::vector<std::int32_t> order(pts.size());
  std::iota(order.begin(), order.end(), 0);
  const auto at = [&](std::int32_t packet) { return pts[static_cast<std::size_t>(packet)]; };
  constexpr std::size_t kNear = 64;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::int32_t moved = order[i];
    std::size_t j = i;
    for (; j > 0 && at(order[j - 1]) > at(moved) && i - j < kNear; --j) order[j] = order[j - 1];
    order[j] = moved;
    if (j > 0 && at(order[j - 1]) > at(moved)) {
      std::sort(order.begin(), order.end(), [&](std::int32_t x, std::int32_t y) { return at(x) < at(y); });
      break;
    }
  }
  return order;
}

std::int64_t StreamIndex::frameOfCounted(std::int64_t packet) const {
  return packet >= 0 && packet < static_cast<std::int64_t>(frameOfPacket.size())
             ? frameOfPacket[static_cast<std::size_t>(packet)]
             : -1;
}

bool StreamIndex::givesNone(std::int64_t packet) const {
  return std::binary_search(silent.begin(), silent.end(), packet);
}

std::int64_t StreamIndex::frameOf(std::int64_t ts) const {
  if (ts == AV_NOPTS_VALUE) return -1;
  const auto it = std::lower_bound(pts.begin(), pts.end(), ts);
  return it != pts.end() && *it == ts ? it - pts.begin() : -1;
}

std::int64_t StreamIndex::packetNumberOf(const AVPacket* p) const {
  if (packetPts.empty()) {
    const std::int64_t n = frameOf(p->pts);
    return n >= 0 ? packetOf[static_cast<std::size_t>(n)] : -1;
  }
  if (p->pts == AV_NOPTS_VALUE) return -1;
  const auto it = std::lower_bound(packetPts.begin(), packetPts.end(), p->pts);
  return it != packetPts.end() && *it == p->pts
             ? packetByPts[static_cast<std::size_t>(it - packetPts.begin())]
             : -1;
}

AVFormatContext* OpenContainer(const QString& fileName, const AVInputFormat* format) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(fileName);
  AVFormatContext* context = nullptr;
  const int opened = avformat_open_input(&context, url.constData(), format, &options);
  av_dict_free(&options);
  return opened < 0 ? nullptr : context;
}

AVFormatContext* OpenContainerLike(const QString& fileName, const AVFormatContext* model, int stream) {
  return OpenLike(fileName, model, stream);
}

void DiscardOtherStreams(AVFormatContext* format, int stream) {
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
}

IndexRead ReadStreamIndex(AVFormatContext* format, const QString& fileName, int stream, bool counted,
                          const IndexSplit& split) {
  const std::int64_t size = format->pb ? avio_size(format->pb) : -1;
  const int parts = PartsFor(format, counted, split, size);
  Packets packets;
  int read = 1;
  if (parts > 1 && HasSampleTable(format->iformat)) {
    read = ReadBySampleTable(format, fileName, stream, parts, packets);
  } else if (parts > 1 && ReadInParts(format, fileName, stream, parts, size, packets)) {
    read = parts;
  } else {
    if (parts > 1)
      qCDebug(lcIndex) << fileName << "does not join from" << parts << "parts: read in one piece";
    packets = ReadThrough(format, stream);
  }
  std::vector<std::size_t> keys;
  keys.reserve(packets.keys.size());
  for (const KeyPacket& k : packets.keys) keys.push_back(k.number);
  const Pictures pictures = PicturesOf(fileName, format, stream, packets, counted);
  std::shared_ptr<StreamIndex> index = IndexOf(packets, counted, pictures);
  if (!index->timed) {
    WithShownOrder(*index, ShownOrder(fileName, format, stream, packets.count(), keys), pictures);
    qCDebug(lcIndex) << fileName << "is counted,"
                     << (index->countedByPacket() ? "each frame by its packet" : "in the decoder's order");
  }
  return {index, read};
}

IndexRead ReadMovieIndex(const QString& fileName, const IndexSplit& split) {
  AVFormatContext* format = OpenContainer(fileName, nullptr);
  IndexRead read;
  if (format && avformat_find_stream_info(format, nullptr) >= 0) {
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream >= 0) {
      DiscardOtherStreams(format, stream);
      const AVCodecID codec = format->streams[stream]->codecpar->codec_id;
      read = ReadStreamIndex(format, fileName, stream, codec == AV_CODEC_ID_GIF || codec == AV_CODEC_ID_APNG,
                             split);
    }
  }
  avformat_close_input(&format);
  return read;
}

}  // namespace pv
