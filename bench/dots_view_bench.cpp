// The dots view's paint: one 160 x 54 mono frame, held enlarged to the view's size as the window
// holds it, painted by LeadView into an offscreen picture (the widget's whole paintEvent) in the
// dots look, against the plain look of the same view in the same run. Argument pair: the view's
// width and height (231 x 78: the output preview at the default view size; 406 x 110: the text
// view; 640 x 216: four pixels a dot) and 1 for the dots look.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "imaging/kernels/resample.h"
#include "widgets/lead_view.h"

namespace {

QImage MonoFrame() {
  QImage frame(160, 54, QImage::Format_Indexed8);
  frame.setColorTable({0xFF000000, 0xFF005500, 0xFF00AA00, 0xFF00FF00});
  for (int y = 0; y < 54; ++y)
    for (int x = 0; x < 160; ++x) frame.setPixel(x, y, static_cast<uint>((x * 7 + y * 3 + x * y) % 4));
  return frame;
}

void BM_PaintMonoView(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  pv::TLEAD lead;
  lead.setBitmap(pv::kernels::resizePicture(MonoFrame(), w, h).picture);
  pv::LeadView view(lead);
  view.resize(w, h);
  if (state.range(2) != 0) view.setDotsLook(QSize(160, 54));
  QImage target(w, h, QImage::Format_RGB32);
  for (auto _ : state) {
    view.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}

BENCHMARK(BM_PaintMonoView)
    ->ArgNames({"w", "h", "dots"})
    ->Args({231, 78, 0})
    ->Args({231, 78, 1})
    ->Args({406, 110, 0})
    ->Args({406, 110, 1})
    ->Args({640, 216, 0})
    ->Args({640, 216, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
