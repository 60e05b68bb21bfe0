// The export command of the main window: the mono output frames as an animated GIF or APNG.
#include <QDir>
#include <QFileInfo>

#include <iterator>
#include <memory>

#include "catalogue/message_catalogue.h"
#include "export/preview_export.h"
#include "form/form1.h"
#include "form/form_work.h"
#include "widgets/abitbtn.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

namespace {

// %1 .. %9 of `text` replaced by values[0] .. values[8] in one pass, so that a value that itself
// holds a "%2" stays as it is; a placeholder without a value is left.
QString FillPlaceholders(const QString& text, const QStringList& values) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
      const qsizetype n = text[i + 1].unicode() - u'1';
      if (n < values.size()) {
        out += values[n];
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

void TForm1::ConnectExportHandlers() {
  connect(abbExport, &TABitBtn::clicked, this, &TForm1::abbExportClick);
}

void TForm1::abbExportClick() {
  RunGuarded(this, [this] {
    if (!Doc().Mono().hasBitmapList() || Doc().Mono().bitmapListCount() == 0) return;

    FileDialogSetup setup;
    setup.title = ExportText.title;
    setup.folder = DirImg;
    setup.filter =
        ExportText.gifType + u"(*.gif)|*.gif|"_s + ExportText.apngType + u"(*.png,*.apng)|*.png;*.apng"_s;
    setup.defaultExtension = u"gif"_s;
    setup.confirmOverwrite = true;
    const QString name = prompts.saveFile(setup);
    if (name.isEmpty()) return;
    if (AnimationFormatOf(name) == AnimationFormat::kByExtension) {
      ExportResult refused;
      refused.reason = ExportResult::Reason::kBadName;
      ShowExportFailure(refused, name);
      return;
    }
    const ExportOptions options = prompts.exportOptions(ExportText.options, ExportScale, ExportDots);
    if (!options.accepted) return;
    ExportScale = options.scale;
    ExportDots = options.dots;
    DirImg = QFileInfo(name).absolutePath();

    // Rendered and written on a worker from copies of the frames; not cancelled once begun (an
    // existing file is replaced only by a complete one).
    auto exported = std::make_shared<ExportResult>();
    const ExportRequest request =
        Doc().ExportRequestOf(name, options.scale, options.dots ? ExportLook::kDots : ExportLook::kPlain);
    LongWork::Job work;
    work.statusText = WorkingText;
    work.cancelling = LongWork::kNotCancellable;
    work.work = [exported, request](const WorkProgress& progress) {
      progress.Report(0, 1);
      *exported = ExportAnimation(request);
      progress.Report(1, 1);
    };
    work.done = [this, exported, name](bool) {
      if (const ExportResult result = *exported; !result.ok()) ShowExportFailure(result, name);
    };
    Work->Start(std::move(work));
  });
}

void TForm1::ShowExportFailure(const ExportResult& result, const QString& fileName) {
  QString reason = Texts().text(u"ExportFailure"_s, ExportFailureKey(result.reason));
  if (reason.isEmpty()) {
    reason = result.text;  // a catalogue without the sentence: the export's own words
  } else {
    reason = FillPlaceholders(reason, QStringList{QDir::toNativeSeparators(fileName)} + result.args);
    if (!result.cause.isEmpty()) reason += u'\n' + WriteFailureReason(result.causeKey, result.cause);
  }
  prompts.messageBox(this, ExportText.failed + u'\n' + reason, u"Error"_s, kBoxOk | kBoxIconWarning);
}

QString ExportFailureKey(ExportResult::Reason reason) {
  // By the reason's value, from kNone on.
  static constexpr const char16_t* kKeys[] = {u"",         u"BadName",   u"NoFrames", u"Scale",      u"Delay",
                                              u"TooLarge", u"FrameSize", u"Encoder",  u"CannotWrite"};
  static_assert(std::size(kKeys) == static_cast<size_t>(ExportResult::Reason::kCannotWrite) + 1);
  const auto i = static_cast<size_t>(reason);
  return i < std::size(kKeys) ? QString::fromUtf16(kKeys[i]) : QString();
}

}  // namespace pv
