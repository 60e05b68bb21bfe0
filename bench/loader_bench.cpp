// Loading movie windows with LoadMovieFrames against a plain libavcodec decode of the same frames.
//
// The movie: 300 frames of 640 x 480 MJPEG, written into a temporary folder at start. The baseline
// opens the file, seeks, demuxes and decodes the same frames and converts each to 24-bit RGB into
// one reused buffer: the least any loader must do. LoadMovieFrames also parses the AVI headers,
// allocates one picture per frame and stores it in the holder's list.
//
// main tunes the heap as the program does (TuneAllocatorForFrameWindows); the baselines run in the
// same process under the same settings.
#include "input/loader.h"
#include "input/memory_tuning.h"
#include "input/movie_decoder.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 300;

const QString& MoviePath() {
  return pv::test::TexturedMovie(QStringLiteral("bench.avi"), kFrames, kWidth, kHeight);
}

// Demux and decode frames [first, first + count) with libavcodec, converting each to RGB24: into
// one reused buffer, or, with `held`, into a fresh buffer per frame that is kept (as a window is).
int BaselineDecode(const QString& path, int first, int count, int threads,
                   std::vector<std::unique_ptr<std::uint8_t[]>>* held = nullptr) {
  AVFormatContext* fmt = nullptr;
  const QByteArray url = QFile::encodeName(path);
  if (avformat_open_input(&fmt, url.constData(), nullptr, nullptr) < 0) return 0;
  AVStream* st = fmt->streams[0];
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, st->codecpar);
  ctx->thread_count = threads;
  avcodec_open2(ctx, codec, nullptr);
  if (first > 0) av_seek_frame(fmt, 0, first, AVSEEK_FLAG_BACKWARD);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kWidth) * kHeight * 3);
  int done = 0;
  auto drain = [&] {
    while (done < count && avcodec_receive_frame(ctx, frame) == 0) {
      if (frame->best_effort_timestamp >= first) {
        sws = sws_getCachedContext(sws, frame->width, frame->height,
                                   static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                   AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        std::uint8_t* target = out.data();
        if (held) {
          held->push_back(std::make_unique_for_overwrite<std::uint8_t[]>(out.size()));
          target = held->back().get();
        }
        std::uint8_t* dst[4] = {target, nullptr, nullptr, nullptr};
        const int stride[4] = {kWidth * 3, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        ++done;
      }
      av_frame_unref(frame);
    }
  };
  while (done < count && av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == 0 && avcodec_send_packet(ctx, pkt) >= 0) drain();
    av_packet_unref(pkt);
  }
  if (done < count) {
    avcodec_send_packet(ctx, nullptr);
    drain();
  }
  benchmark::DoNotOptimize(out.data());
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return done;
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when unknown.
long StatusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QByteArray name(field);
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
  }
  return 0;
}

long ResidentKiB() { return StatusKiB("VmRSS:"); }

// Peak memory of one 100-frame window in a process that has held none yet: the growth of the
// resident set's high-water mark over one LoadMovieFrames(1, 100), against 100 x 640 x 480 x 3.
void MeasureWindowPeak() {
  if (MoviePath().isEmpty()) return;
#ifdef __GLIBC__
  malloc_trim(0);  // free heap pages kept from writing the movie would hide part of the growth
#endif
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;  // peak := now
  clear.close();
  const long before = ResidentKiB();
  qint64 held = 0;
  {
    pv::TLEAD lead;
    if (pv::LoadMovieFrames(lead, MoviePath(), 1, 100) != 100) return;
    for (int i = 0; i < lead.bitmapListCount(); ++i) held += lead.bitmapListItem(i).sizeInBytes();
  }
  const long peak = StatusKiB("VmHWM:");
  const double pictures = 100.0 * kWidth * kHeight * 3;
  benchmark::AddCustomContext("window_held_bytes", std::to_string(held));
  benchmark::AddCustomContext("window_held_vs_rgb24", std::to_string(static_cast<double>(held) / pictures));
  if (reset && peak > 0) {
    const double growth = static_cast<double>(peak - before) * 1024;
    benchmark::AddCustomContext("window_peak_growth_bytes", std::to_string(static_cast<qint64>(growth)));
    benchmark::AddCustomContext("window_peak_vs_rgb24", std::to_string(growth / pictures));
  }
}

// Arguments: first frame (1-based), count.
void BM_Baseline(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0)) - 1;
  const int count = static_cast<int>(state.range(1));
  if (MoviePath().isEmpty()) return state.SkipWithError("no movie");
  for (auto _ : state) {
    if (BaselineDecode(MoviePath(), first, count, 1) != count) return state.SkipWithError("short decode");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The baseline plus the memory a held window needs: a fresh buffer per frame, kept to the end.
void BM_BaselineHolding(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0)) - 1;
  const int count = static_cast<int>(state.range(1));
  if (MoviePath().isEmpty()) return state.SkipWithError("no movie");
  std::vector<std::unique_ptr<std::uint8_t[]>> held;
  for (auto _ : state) {
    state.PauseTiming();
    held.clear();
    state.ResumeTiming();
    if (BaselineDecode(MoviePath(), first, count, 1, &held) != count)
      return state.SkipWithError("short decode");
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_LoadMovieFrames(benchmark::State& state) {
  const int first = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  if (MoviePath().isEmpty()) return state.SkipWithError("no movie");
  pv::TLEAD lead;
  long rssGrowth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lead.clearBitmapList();
    const long before = ResidentKiB();
    state.ResumeTiming();
    if (pv::LoadMovieFrames(lead, MoviePath(), first, count) != count)
      return state.SkipWithError("short load");
    state.PauseTiming();
    rssGrowth = std::max(rssGrowth, ResidentKiB() - before);
    state.ResumeTiming();
  }
  qint64 held = 0;
  for (int i = 0; i < lead.bitmapListCount(); ++i) held += lead.bitmapListItem(i).sizeInBytes();
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["held_vs_rgb24"] =
      static_cast<double>(held) / (static_cast<double>(count) * kWidth * kHeight * 3);
  state.counters["rss_growth_bytes"] = static_cast<double>(rssGrowth) * 1024;
  state.SetItemsProcessed(state.iterations() * count);
}

// The decoder alone, with a thread count: 1 (the intra-only frames one after another on one
// decoder), 0 (automatic: side by side, one decoder a core up to 8) or another count of decoders
// side by side.
void BM_MovieDecoderThreads(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  if (MoviePath().isEmpty()) return state.SkipWithError("no movie");
  for (auto _ : state) {
    pv::MovieDecoder decoder;
    if (!decoder.open(MoviePath(), 0, 1, 25, 0, threads)) return state.SkipWithError("open failed");
    int n = 0;
    decoder.decode(0, 100, [&n](QImage&& frame) {
      benchmark::DoNotOptimize(frame.constBits());
      ++n;
    });
    if (n != 100) return state.SkipWithError("short decode");
  }
}

}  // namespace

BENCHMARK(BM_Baseline)->Args({1, 100})->Args({101, 100})->Args({150, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineHolding)
    ->Args({1, 100})
    ->Args({101, 100})
    ->Args({150, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMovieFrames)
    ->Args({1, 100})
    ->Args({101, 100})
    ->Args({150, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieDecoderThreads)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MeasureWindowPeak();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
