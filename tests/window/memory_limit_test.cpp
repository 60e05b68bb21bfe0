// The window under an address-space limit: large pictures of every kind, a 4K movie and 300 stills
// either import or are answered with the Error box "not enough memory for ...", and the window goes
// on with the frames it had: never the unexpected-error box, an abort or a hang.
//
// Each limit is a run of this test program of its own (the same test, chosen by its name), whose
// limit is set before main() as prlimit --as sets it before the program starts.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <sys/resource.h>

#include "dialogs/errors.h"
#include "input/memory_tuning.h"
#include "support/fixtures.h"
#include "support/sanitizer.h"
#include "widgets/abitbtn.h"
#include "window_fixture.h"

namespace pv::test {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr char kLimitVariable[] = "PV_WINDOW_MEMORY_LIMIT";  // bytes of address space, in a child run
constexpr char kInputVariable[] = "PV_WINDOW_MEMORY_INPUT";  // the files to import, one a line

// The child's limit, before anything of the test program runs, and the heap set up as the
// program's main() does first.
[[maybe_unused]] const bool kLimited = [] {
  const char* limit = std::getenv(kLimitVariable);
  if (limit == nullptr) return false;
  const rlimit l{std::strtoull(limit, nullptr, 10), RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &l) != 0) return false;
  TuneAllocatorForFrameWindows();
  return true;
}();

struct Input {
  const char* name;
  // Writes the input's files into `folder` and returns their names.
  QStringList (*make)(const QString& folder);
  // Some limit leaves too little for the input to come in (300 stills are read a few at a time).
  bool refusedUnderSome = true;
};

// The case's name in the test's name and messages.
[[maybe_unused]] void PrintTo(const Input& input, std::ostream* out) { *out << input.name; }

QString Made(const QStringList& ffmpegArgs, const QString& path) {
  bool ok = false;
  Ffmpeg(ffmpegArgs + QStringList{path}, &ok);
  return ok ? path : QString();
}

QString BigPicture(const QString& folder, const QString& kind, const QStringList& codec = {}) {
  return Made(
      QStringList{u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=8192x8192"_s, u"-frames:v"_s, u"1"_s} + codec,
      folder + u"/big."_s + kind);
}

const Input kInputs[] = {
    {"png", [](const QString& d) { return QStringList{BigPicture(d, u"png"_s)}; }},
    {"jpeg", [](const QString& d) { return QStringList{BigPicture(d, u"jpg"_s)}; }},
    {"tiff",
     [](const QString& d) {
       return QStringList{BigPicture(d, u"tif"_s, {u"-compression_algo"_s, u"deflate"_s})};
     }},
    {"webp", [](const QString& d) { return QStringList{BigPicture(d, u"webp"_s)}; }},
    {"movie4k",
     [](const QString& d) {
       return QStringList{Made({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=3840x2160:rate=25"_s,
                                u"-frames:v"_s, u"20"_s, u"-pix_fmt"_s, u"yuv420p"_s},
                               d + u"/4k.mp4"_s)};
     }},
    {"stills300",
     [](const QString& d) {
       if (Made({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=1280x720:rate=25"_s, u"-frames:v"_s, u"300"_s},
                d + u"/s%03d.png"_s)
               .isEmpty())
         return QStringList{QString()};
       QStringList names;
       for (int k = 1; k <= 300; ++k) names.append(d + u"/s%1.png"_s.arg(k, 3, 10, QChar(u'0')));
       return names;
     },
     false},
};

class WindowMemory : public WindowTest, public ::testing::WithParamInterface<Input> {
 protected:
  // In a child run: a window with 10 output frames made from a small movie imports the inputs,
  // shows them and makes frames from them, applies an effect to all frames, saves and exports
  // them, and, whatever became of that, takes the inputs out and makes 2 more from the small movie.
  void Scenario(const QStringList& inputs);
  // Every box since the last look said "not enough memory for ..."; their number.
  int ExpectOnlyMemoryAnswers();
};

int WindowMemory::ExpectOnlyMemoryAnswers() {
  const std::vector<PromptCall> boxes = prompts.callsOf(PromptCall::kMessageBox);
  for (const PromptCall& call : boxes)
    EXPECT_TRUE(call.text.contains(u"ot enough memory for a "_s)) << call.text.toStdString();
  prompts.clearCalls();
  return static_cast<int>(boxes.size());
}

void WindowMemory::Scenario(const QStringList& inputs) {
  ASSERT_TRUE(kLimited);
  QFile::copy(QStringLiteral(PV_TEST_DATA_DIR "/lang/en/picvane.MSG"), Path(u"picvane.MSG"_s));
  TForm1& f = OpenWithMovie(5);
  f.show();
  Create(f, 0, 10, 1, 5);
  ASSERT_EQ(f.Doc().Mono().bitmapListCount(), 10);
  std::vector<QImage> made;
  for (int i = 0; i < 10; ++i) made.push_back(f.Doc().Mono().bitmapListItem(i).copy());
  prompts.clearCalls();

  prompts.queueOpenFiles(inputs);
  f.abbIPClick();
  WaitForWork(f);
  (void)f.grab();  // paints every view, the input view with the picture imported
  const bool imported = f.Doc().Inputs().TotalFrames() > 5;
  if (imported) {
    // What came in is shown: an input without its picture would have come in unsaid. Shown
    // smaller and larger too: Qt scales it on its thread pool.
    EXPECT_TRUE(f.LeadIn.hasBitmap() && !f.LeadIn.bitmap().isNull());
    for (const QString& scale : {u"25"_s, u"400"_s, u"100"_s}) {
      f.cbScale->setCurrentIndex(f.cbScale->findText(scale));
      f.cbScaleOnChange(f.cbScale);
      (void)f.grab();
    }
    Create(f, 0, 10, 6, f.Doc().Inputs().TotalFrames());
  }
  (void)f.grab();
  std::printf("outcome: %s\n", imported ? "imported" : "refused");
  ExpectOnlyMemoryAnswers();
  ASSERT_FALSE(f.Terminated());
  // The frames made before are there as they were, and the window takes the next command.
  ASSERT_GE(f.Doc().Mono().bitmapListCount(), 10);
  const int before = f.Doc().Mono().bitmapListCount();
  int kept = 0;
  for (int i = 0; i < before; ++i)
    if (kept < 10 && f.Doc().Mono().bitmapListItem(i) == made[static_cast<size_t>(kept)]) ++kept;
  EXPECT_EQ(kept, 10);

  // The other long work while the input holds its memory: each is done or says why not.
  f.cbEffect->setCurrentIndex(1);
  emit f.cbEffect->activated(1);
  f.abbDesideEfA->click();
  WaitForWork(f);
  prompts.queueSaveFile(Path(u"out.qla"_s));
  f.abbFSaveClick();
  WaitForWork(f);
  prompts.queueSaveFile(Path(u"out.gif"_s));
  f.abbExport->click();
  WaitForWork(f);
  (void)f.grab();
  if (ExpectOnlyMemoryAnswers() == 0) {
    EXPECT_TRUE(QFile::exists(Path(u"out.qla"_s)));
    EXPECT_TRUE(QFile::exists(Path(u"out.gif"_s)));
  }
  ASSERT_FALSE(f.Terminated());
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), before);

  // The user takes out what took the memory, if it came in, and goes on.
  if (imported) {
    f.abbInClrClick();
    prompts.queueOpenFiles({Path(u"movie.avi"_s)});
    f.abbIPClick();
    WaitForWork(f);
    ASSERT_EQ(f.Doc().Inputs().TotalFrames(), 5);
  }
  Create(f, 0, 2, 1, 1);
  for (const PromptCall& call : prompts.callsOf(PromptCall::kMessageBox))
    ADD_FAILURE() << "the next command: " << call.text.toStdString();
  EXPECT_EQ(f.Doc().Mono().bitmapListCount(), before + 2);
  (void)f.grab();
}

TEST_P(WindowMemory, AnswersAndKeepsFrames) {
  if (const char* inputs = std::getenv(kInputVariable); inputs != nullptr) {
    Scenario(QString::fromUtf8(inputs).split(u'\n'));
    return;
  }
#if defined(PV_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer takes more address space than the limits leave";
#endif
  const QStringList inputs = GetParam().make(dir.path());
  ASSERT_FALSE(inputs.contains(QString())) << "the input cannot be made";
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString self = QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
  int imported = 0, refused = 0;
  for (const int mib : {300, 600, 1200, 1600}) {
    SCOPED_TRACE(testing::Message() << GetParam().name << " under " << mib << " MiB");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kLimitVariable), QString::number(qint64{mib} << 20));
    environment.insert(QString::fromLatin1(kInputVariable), inputs.join(u'\n'));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_s + self});
    const bool ended = child.waitForFinished(60000);
    if (!ended) child.kill();
    const std::string out = child.readAll().toStdString();
    ASSERT_TRUE(ended) << "the window hung:\n" << out;
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    if (out.find("outcome: imported") != std::string::npos) ++imported;
    if (out.find("outcome: refused") != std::string::npos) ++refused;
  }
  if (GetParam().refusedUnderSome) {
    EXPECT_GT(refused, 0) << "the limits reach the memory the input needs";
  }
  EXPECT_EQ(imported + refused, 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowMemory, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<Input>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pv::test
