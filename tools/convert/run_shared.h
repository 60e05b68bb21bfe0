#pragma once
// What the jobs of picvane-convert share: the messages and the progress line, the outputs of a run
// put in place as one, and the panel read from the settings.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>
#include <vector>

#include "convert_options.h"
#include "convert_run.h"
#include "document/document.h"
#include "storage/native_names.h"
#include "storage/pending_file.h"

namespace pv::convert {

// The converter's words for a panel file codec's result.
QString CodecErrorText(int code);

// The exit status of a codec result: a memory failure is the status of every input not loadable.
int CodecStatus(int code);

class Reporter {
 public:
  explicit Reporter(const ConvertContext& context) : context_(context) {}

  void line(const QString& text) {
    endProgress();
    if (context_.err)
      *context_.err << "picvane-convert: " << (context_.names ? context_.names->shownIn(text) : text) << '\n'
                    << Qt::flush;
  }
  int error(int code, const QString& text) {
    line(QStringLiteral("%1 (error %2)").arg(text).arg(code));
    return code;
  }
  void progress(const QString& what, int done, int total) {
    if (!context_.showProgress || !context_.err) return;
    *context_.err << "\r" << what << ' ' << done << '/' << total << Qt::flush;
    progressShown_ = true;
  }
  void endProgress() {
    if (progressShown_ && context_.err) *context_.err << '\n' << Qt::flush;
    progressShown_ = false;
  }

 private:
  const ConvertContext& context_;
  bool progressShown_ = false;
};

// The outputs of a run: each made in memory, its new file opened beside its name at the start (so a
// name that cannot be written fails before any work), written and synced once the whole run has
// succeeded, and only then put in place, the panel file last. Standard output ("-") gets its bytes
// after every file is in place, so a failing run writes nothing there.
class RunOutputs {
 public:
  RunOutputs(const ConvertContext& context, Reporter& report) : context_(context), report_(report) {}

  struct Output {
    QString name;
    std::unique_ptr<PendingFile> file;  // none for standard output
    QByteArray bytes;
  };

  // Opens an output; null after reporting why, with the exit status in status().
  Output* add(const QString& name, bool panel = false, const QString& newFileFolder = {});
  int status() const { return status_; }

  // Writes and syncs every file, puts them in place (after `beforeAll`, the panel file last, after
  // `beforePanel`; each returns 0 or an errno) and copies out the standard output; 0 or the exit
  // status after reporting.
  int commit(const std::function<int()>& beforeAll = {}, const std::function<int()>& beforePanel = {});

 private:
  Output* firstPanel() const { return panel_.empty() ? nullptr : panel_.front().get(); }
  int writeFailed(const Output& output);

  const ConvertContext& context_;
  Reporter& report_;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::vector<std::unique_ptr<Output>> panel_;
  int status_ = 0;
};

// A picture as PNG bytes; empty when it cannot be encoded.
QByteArray PngBytes(const QImage& picture);

// The window's executable beside this one, whose companion files (settings, catalogues) are read.
QString CompanionExecutable(const ConvertContext& context);

// The panel geometry and levels of --settings (which must be read), else of the companion settings
// file when it can be read, as the window does, else the defaults, with that file's eye width
// (*eyeSigma, when asked; 0 without one); 0, or the exit status after reporting.
int ReadPanel(const ConvertOptions& o, const ConvertContext& context, Reporter& report, PanelGeometry& panel,
              double* eyeSigma = nullptr);

}  // namespace pv::convert
