// Panel file codec: writing and reading a 90-frame 160 x 54 2-bit animation file, each against a
// plain QFile write or read of the same number of bytes.
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "files/custum_file_control.h"
#include "imaging/lead.h"

namespace {

// Both codec directions and all three plain baselines work from these dimensions, so changing one
// here moves every payload and every reported byte rate together.
constexpr int kFrames = 90;
constexpr int kWidth = 160;
constexpr int kHeight = 54;
// 4 bytes for the file, then for each frame 9 bytes and its rows at four dots a byte, rounded up
// to whole bytes. Here a row is (160 + 3) / 4 = 40 bytes, a frame 9 + 40 * 54 = 2169, and the file
// 4 + 90 * 2169 = 195214.
constexpr qint64 kFileBytes = 4 + kFrames * (9 + (kWidth + 3) / 4 * kHeight);

// Created on first use and shared by all benchmarks in the process; the folder is removed when the
// static is destroyed at exit.
QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

QString CodecPath() { return Dir().filePath(QStringLiteral("bench.qla")); }
QString PlainPath() { return Dir().filePath(QStringLiteral("plain.bin")); }

void FillSource(pv::TLEAD& source) {
  for (int i = 0; i < kFrames; ++i) {
    QImage frame(kWidth, kHeight, QImage::Format_Indexed8);
    frame.setColorTable({qRgb(0, 0, 0), qRgb(85, 85, 85), qRgb(170, 170, 170), qRgb(255, 255, 255)});
    for (int y = 0; y < kHeight; ++y) {
      uchar* row = frame.scanLine(y);
      // Palette indices 0 to 3 in diagonal stripes that shift by one dot a frame, so neighbouring
      // frames differ: dot (5, 2) is 3 in frame 0 and 0 in frame 1.
      for (int x = 0; x < kWidth; ++x) row[x] = static_cast<uchar>((x + y + i) % 4);
    }
    source.insertBitmapListItem(-1, frame);
  }
}

// Prepares the input of both read benchmarks. There is no benchmark state to report a failure to,
// so it aborts rather than let them time a missing file.
void WriteCodecFile() {
  pv::TLEAD source;
  FillSource(source);
  pv::CustumFileControl codec;
  codec.SetFileName(CodecPath());
  if (codec.WriteFrames(source) != 0) std::abort();
}

void BM_CodecWrite(benchmark::State& state) {
  pv::TLEAD source;
  // The frames are built once, outside the timed loop, so only WriteFrames is measured.
  FillSource(source);
  pv::CustumFileControl codec;
  codec.MonoColor = 63;
  codec.SetFileName(CodecPath());
  for (auto _ : state) {
    if (codec.WriteFrames(source) != 0) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_BaselineQFileWrite(benchmark::State& state) {
  const QByteArray bytes(kFileBytes, '\x5A');
  for (auto _ : state) {
    QFile file(PlainPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != kFileBytes)
      state.SkipWithError("write failed");
    // Closing flushes QFile's buffer, so that cost falls inside the timed iteration.
    file.close();
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// For reference: the same bytes through QSaveFile (temporary file, sync to disk, rename).
void BM_BaselineQSaveFileWrite(benchmark::State& state) {
  const QByteArray bytes(kFileBytes, '\x5A');
  for (auto _ : state) {
    QSaveFile file(PlainPath());
    // Without commit() the target file would not be replaced, so the commit belongs to the timed
    // work.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != kFileBytes || !file.commit())
      state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CodecRead(benchmark::State& state) {
  WriteCodecFile();
  pv::CustumFileControl codec;
  pv::TLEAD target, scratch;
  codec.SetFileName(CodecPath());
  for (auto _ : state) {
    // The same two holders serve every iteration, so the count check also requires that a repeated
    // read leaves 90 frames and does not add to those of the read before.
    if (codec.ReadFrames(target, scratch) != 0 || target.bitmapListCount() != kFrames)
      state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_BaselineQFileRead(benchmark::State& state) {
  // Reads the codec's own file rather than plain.bin, so both read benchmarks fetch the same bytes
  // and this one does not depend on a write benchmark having run.
  WriteCodecFile();
  for (auto _ : state) {
    QFile file(CodecPath());
    if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("open failed");
    const QByteArray bytes = file.readAll();
    // This also checks kFileBytes against what the codec really wrote; a change of file layout
    // shows up here.
    if (bytes.size() != kFileBytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(bytes.constData());
  }
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}

BENCHMARK(BM_CodecWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQSaveFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQFileRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
