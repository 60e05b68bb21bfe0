// The pictures a movie's creation decodes against those it needs. The plan is the converter's for
// FRAMES zoom-pan frames from the first to the last input frame with the default cuts; "needed" are
// the pictures other pictures refer to up to the last planned frame's packet (those a decode with
// libavcodec's AVDISCARD_NONREF gives, made here as the baseline) and the planned ones that none
// refers to. The reader runs alone, or with `import` after the import's read of the first frame as
// the converter runs it (that read sends packets ahead to the decoder's frame threads before there
// is a plan, and the reader takes its decoder); each in a fresh process.
//
//   decode_needed_bench FILE [FRAMES [import]]     (FRAMES: 90 by default)
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "convert_run.h"
#include "cut/animation.h"
#include "imaging/lead.h"
#include "input/loader.h"
#include "input/movie_decoder.h"
#include "input/movie_reader.h"
#include "input/sequence_reader.h"
#include "panel/panel_geometry.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct Stream {
  std::vector<std::int64_t> packetPts;  // in decode order
  std::set<std::int64_t> referredPts;   // of the pictures a decode without non-reference ones gives
};

// The stream's packets and the pictures libavcodec decodes with AVDISCARD_NONREF.
bool ReadStream(const char* file, Stream& out) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file, nullptr, nullptr) < 0) return false;
  bool ok = avformat_find_stream_info(format, nullptr) >= 0;
  const int index = ok ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
  const AVCodec* decoder =
      index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
  AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  ok =
      codec && packet && frame && avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0;
  if (ok) {
    codec->thread_count = 0;
    codec->skip_frame = AVDISCARD_NONREF;
    codec->pkt_timebase = format->streams[index]->time_base;
    ok = avcodec_open2(codec, decoder, nullptr) >= 0;
  }
  const auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      out.referredPts.insert(frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp);
      av_frame_unref(frame);
    }
  };
  while (ok && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index && packet->size > 0) {
      out.packetPts.push_back(packet->pts);
      while (avcodec_send_packet(codec, packet) == AVERROR(EAGAIN)) receive();
      receive();
    }
    av_packet_unref(packet);
  }
  if (ok) {
    avcodec_send_packet(codec, nullptr);
    receive();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return ok && !out.packetPts.empty();
}

struct Counts {
  std::int64_t packets = 0, pictures = 0;
};
Counts Now() { return {pv::MoviePacketsSent(), pv::MoviePicturesDecoded()}; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_needed_bench FILE [FRAMES [import]]\n");
    return 64;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  const int frames = argc > 2 ? std::atoi(argv[2]) : 90;
  const bool importFirst = argc > 3 && QByteArray(argv[3]) == "import";
  Stream stream;
  if (!ReadStream(argv[1], stream)) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const int total = pv::FrameCountOf(file);
  const QSize size = pv::MovieFrameReader(file, 1).frameSize();
  if (total < 1 || size.isEmpty()) return 1;

  // The converter's default cuts: the largest centred rectangle of the panel's shape.
  const pv::PanelGeometry panel;
  const pv::convert::CentredCut c =
      pv::convert::LargestCentredCut(size.width(), size.height(), panel.viewWidth(), panel.viewHeight());
  pv::FrameRect start{c.left, c.top,         c.right, c.bottom,     1,
                      false,  pv::kStartCut, 100,     size.width(), size.height()};
  pv::FrameRect end{c.left, c.top,       c.right, c.bottom,     total,
                    false,  pv::kEndCut, 100,     size.width(), size.height()};
  const std::vector<pv::FramePart> plan = pv::InputFramesAsked(
      pv::CreationRequest{start, end, frames, 0, pv::DitherChoice{}, panel.width, panel.height, 0});

  // Frames in presentation order, each with its packet's decode-order number.
  std::vector<std::int64_t> shown = stream.packetPts;
  std::sort(shown.begin(), shown.end());
  const auto frameOf = [&shown](std::int64_t pts) {
    return static_cast<int>(std::lower_bound(shown.begin(), shown.end(), pts) - shown.begin());
  };
  std::vector<int> packetOf(shown.size());
  for (std::size_t i = 0; i < stream.packetPts.size(); ++i)
    packetOf[static_cast<std::size_t>(frameOf(stream.packetPts[i]))] = static_cast<int>(i);
  std::set<int> planned;
  int lastPacket = 0;
  for (const pv::FramePart& p : plan) {
    planned.insert(p.frame);
    lastPacket = std::max(lastPacket, packetOf.at(static_cast<std::size_t>(p.frame)));
  }
  int referredBefore = 0, plannedUnreferred = 0;
  for (const std::int64_t pts : stream.referredPts)
    referredBefore += packetOf.at(static_cast<std::size_t>(frameOf(pts))) <= lastPacket;
  for (const int f : planned)
    plannedUnreferred += !stream.referredPts.count(shown.at(static_cast<std::size_t>(f)));

  std::printf("%s: %d frames, %zu referred to, %zu planned (%d of them referred to by none); needed %d\n",
              argv[1], total, stream.referredPts.size(), planned.size(), plannedUnreferred,
              referredBefore + plannedUnreferred);
  const Counts before = Now();
  if (importFirst) {
    pv::TLEAD first;
    pv::ChainSource().LoadPicture(first, file, 1, 1);
  }
  pv::SequenceFrameReader reader({pv::SequenceFile{file, 0, total, false, {}}}, 0);
  reader.Plan(plan);
  for (const pv::FramePart& p : plan)
    if (reader.Frame(p.frame).isNull()) return 1;
  const Counts after = Now();
  std::printf("  %s: packets sent %lld, pictures decoded %lld\n",
              importFirst ? "after the import's first frame" : "the reader alone",
              static_cast<long long>(after.packets - before.packets),
              static_cast<long long>(after.pictures - before.pictures));
  return 0;
}
