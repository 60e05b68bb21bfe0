// The window's jumps to the last and the first input frame of a movie (abbInFrameEndClick,
// abbInFrameTopClick): the time from the click until the frame is in the input view and until the
// view has painted it, and the longest stall of the event loop (the longest gap between the ticks of
// a 10 ms timer) meanwhile. The baseline, in the same run and on the same window, is the jump as the
// buttons made it on the user-interface thread (GoToInputFrame: the store selects the frame and
// decodes its window there). Each jump is measured with the read-ahead idle (the window after the
// first one read before the click) and busy (the click right after the jump to the first frame,
// while the read-ahead decodes the second window). Then Back from the first frame of the second
// window, and a frame number typed digit by digit into the number box (before, each digit's frame
// was selected on this thread). The heap is tuned as the program tunes it.
//
// Usage: input_jump_bench [width height frames rounds] (default 3840 2160 300 5). The movie is made
// with ffmpeg (libx264 ultrafast, key frame every 250 frames) into a temporary folder.
#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "form/form1.h"
#include "form/form_work.h"
#include "input/memory_tuning.h"
#include "loop_gaps.h"
#include "test_movie.h"
#include "support/document_access.h"
#include "support/scripted_prompts.h"
#include "support/wait_for_work.h"
#include "widgets/lead_view.h"
#include "widgets/track_bar.h"

namespace {

using namespace Qt::Literals::StringLiterals;

struct Figures {
  qint64 inViewMs = 0;   // the frame set in the input view (the job's commit)
  qint64 paintedMs = 0;  // the input view's first paint after that
  qint64 longestGapMs = 0;
};

// The time of the first paint of a widget once armed.
class PaintWatch final : public QObject {
 public:
  bool armed = false;
  qint64 paintedAt = -1;
  const pv::bench::LoopGaps* gaps = nullptr;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed && paintedAt < 0 && event->type() == QEvent::Paint) {
      // Painted through, then timed.
      static_cast<QWidget*>(watched)->removeEventFilter(this);
      QCoreApplication::sendEvent(watched, event);
      paintedAt = gaps->ElapsedMs();
      return true;
    }
    return false;
  }
};

void RunEventsFor(int ms) {
  QEventLoop settle;
  QTimer::singleShot(ms, &settle, &QEventLoop::quit);
  settle.exec();
}

// Runs `jump` with a 10 ms timer ticking; `settleMs` of ticks run before it.
Figures Measure(pv::TForm1& f, int settleMs, const std::function<void()>& jump) {
  pv::bench::LoopGaps gaps;
  if (settleMs > 0) RunEventsFor(settleMs);
  PaintWatch watch;
  watch.gaps = &gaps;
  f.LeadInView->installEventFilter(&watch);
  const qint64 start = gaps.ElapsedMs();
  gaps.Restart();
  jump();
  pv::test::WaitForLongWork(f);
  Figures figures;
  figures.inViewMs = gaps.ElapsedMs() - start;
  watch.armed = true;
  f.LeadInView->update();  // a paint the frame set may have asked already; one at most
  const QDeadlineTimer deadline(5000);
  while (watch.paintedAt < 0 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  f.LeadInView->removeEventFilter(&watch);
  figures.paintedMs = watch.paintedAt - start;
  // The gap up to the first tick after the paint belongs to the jump too.
  RunEventsFor(20);
  figures.longestGapMs = gaps.LongestMs();
  return figures;
}

qint64 Median(std::vector<qint64> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();  // as the program does first
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int width = argc > 4 ? std::atoi(argv[1]) : 3840;
  const int height = argc > 4 ? std::atoi(argv[2]) : 2160;
  const int frames = argc > 4 ? std::atoi(argv[3]) : 300;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  QTemporaryDir dir;
  const QString movie = dir.filePath(u"movie.mp4"_s);
  const QString size = u"%1x%2"_s.arg(width).arg(height);
  if (!pv::bench::MakeH264TestMovie(movie, width, height, frames)) {
    std::fprintf(stderr, "ffmpeg failed\n");
    return 1;
  }
  std::printf("H.264 %s, %d frames, %d rounds\n", qPrintable(size), frames, rounds);

  pv::test::ScriptedPrompts prompts;
  pv::TForm1 f(prompts, dir.filePath(u"picvane"_s));
  f.show();
  f.ImportPictureFiles({movie});
  pv::test::WaitForLongWork(f);
  pv::TFrameControl& store = pv::DocumentTestAccess::Inputs(f.Doc());
  const int lastFrame = f.tbInFrame->maximum();
  if (lastFrame != frames) std::fprintf(stderr, "the store holds %d frames\n", lastFrame);

  // Row name -> figures of every round.
  std::map<std::string, std::vector<Figures>> rows;
  std::vector<std::string> order;
  int wrong = 0;
  const auto record = [&](const std::string& name, const Figures& figures, int expected) {
    if (f.tbInFrame->value() != expected || f.FrmNo->text().toInt() != expected ||
        store.CurrentFrame() != expected - 1 || !store.SelectedFrameLoaded())
      ++wrong;
    if (!rows.contains(name)) order.push_back(name);
    rows[name].push_back(figures);
  };
  const auto idle = [&] {
    store.FinishReadAhead();
    return 50;
  };
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const bool job = (round + k) % 2 == 0;
      const std::string way = job ? "button (now)" : "UI thread (base)";
      const auto end = [&] {
        if (job) {
          f.abbInFrameEndClick();
        } else {
          f.GoToInputFrame(lastFrame);
        }
      };
      const auto top = [&] {
        if (job) {
          f.abbInFrameTopClick();
        } else {
          f.GoToInputFrame(1);
        }
      };
      record("last, read-ahead idle, " + way, Measure(f, idle(), end), lastFrame);
      record("first, read-ahead idle, " + way, Measure(f, idle(), top), 1);
      record("last, read-ahead busy, " + way, Measure(f, 0, end), lastFrame);
      record("first, after it, " + way, Measure(f, 0, top), 1);
      // Back from the first frame of the second window, and a frame number typed digit by digit
      // (each digit moves, as the box did before).
      const int window = store.Current()->WindowFrames;
      f.GoToInputFrame(window + 1);
      record("back across a window, " + way,
             Measure(f, idle(),
                     [&] {
                       if (job) {
                         f.abbInFrameBackClick();
                       } else {
                         f.GoToInputFrame(window);
                       }
                     }),
             window);
      const QString number = QString::number(lastFrame / 2);
      record("a number typed, " + way,
             Measure(f, idle(),
                     [&] {
                       f.FrmNo->selectAll();
                       for (int i = 1; i <= number.size(); ++i) {
                         if (job) {
                           f.FrmNo->insert(number.mid(i - 1, 1));  // as typed
                         } else {
                           f.FrmNo->setText(number.left(i));
                         }
                       }
                     }),
             lastFrame / 2);
    }
  }
  std::printf("%-40s %22s %22s %22s\n", "move (median, min-max of rounds)", "in view ms", "painted ms",
              "longest gap ms");
  std::sort(order.begin(), order.end());
  for (const std::string& name : order) {
    const std::vector<Figures>& all = rows[name];
    std::string cells;
    for (qint64 Figures::*field : {&Figures::inViewMs, &Figures::paintedMs, &Figures::longestGapMs}) {
      std::vector<qint64> v;
      for (const Figures& figures : all) v.push_back(figures.*field);
      const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      char cell[64];
      std::snprintf(cell, sizeof cell, " %10lld (%4lld-%4lld)", Median(v), *lo, *hi);
      cells += cell;
    }
    std::printf("%-40s%s\n", name.c_str(), cells.c_str());
  }
  if (wrong > 0) std::printf("%d jumps ended on another frame than asked\n", wrong);
  return wrong == 0 ? 0 : 1;
}
