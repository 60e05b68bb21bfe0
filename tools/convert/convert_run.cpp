#include "convert_run.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <memory>

#include "document/document.h"
#include "export_folder.h"
#include "imaging/error_numbers.h"
#include "run_shared.h"
#include "settings/companion.h"
#include "settings/settings.h"
#include "standard_input.h"

namespace pv::convert {

using namespace Qt::Literals::StringLiterals;

CentredCut LargestCentredCut(int W, int H, int viewW, int viewH) {
  if (W <= 0 || H <= 0 || viewW <= 0 || viewH <= 0) return {0, 0, std::max(W, 0), std::max(H, 0)};
  // The width that a full-height cut of the view's shape takes; too wide means full width instead.
  int w = static_cast<int>(static_cast<qint64>(H) * viewW / viewH);
  int h = H;
  if (w > W) {
    w = W;
    h = static_cast<int>(static_cast<qint64>(W) * viewH / viewW);
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  const int left = (W - w) / 2;
  const int top = (H - h) / 2;
  return {left, top, left + w, top + h};
}

namespace {

// Makes the frames as the device shows them, in the colour code, as outputs of the run.
bool WritePngs(const Document& doc, int count, ExportFolder& folder, RunOutputs& outputs, Reporter& report) {
  for (int i = 0; i < count; ++i) {
    const QString path = folder.FilePath(u"frame-%1.png"_s.arg(i + 1, 3, 10, QChar(u'0')));
    RunOutputs::Output* output = outputs.add(path, false, folder.NewFileFolder());
    if (!output) return false;
    output->bytes = PngBytes(doc.DeviceFrame(i));
    if (output->bytes.isEmpty()) {
      report.line(u"%1: the picture cannot be encoded"_s.arg(path));
      return false;
    }
  }
  return true;
}

// Makes the animated previews asked for into their outputs (each may be none).
int ExportAnimations(const ConvertOptions& o, const Document& doc, RunOutputs::Output* gif,
                     RunOutputs::Output* apng, Reporter& report) {
  const std::pair<RunOutputs::Output*, AnimationFormat> targets[] = {{gif, AnimationFormat::kGif},
                                                                     {apng, AnimationFormat::kApng}};
  for (const auto& [output, format] : targets) {
    if (!output) continue;
    if (const ExportResult r =
            doc.AnimationBytes(format, o.exportScale, o.exportLook, o.delayMs, output->bytes);
        !r.ok())
      return report.error(kErrorWrite, u"%1: %2"_s.arg(output->name, r.text));
  }
  return 0;
}

// A failure of the document's commands in the converter's words.
int ReportFailure(const Failure& failure, Reporter& report) {
  return report.error(failure.error, u"%1: %2"_s.arg(failure.file, FailureReasonText(failure)));
}

// The inputs imported one after another, as the window imports them; 0, or the exit status after
// reporting.
int ImportInputs(const ConvertOptions& o, Document& doc, Reporter& report) {
  for (const QString& name : o.inputs) {
    // A still is decoded by the reader when the creation reaches it, and not held meanwhile.
    if (const Failure failed = doc.ImportFileUnread(name, 100, true); failed.Failed())
      return ReportFailure(failed, report);
    const TFrameData* current = doc.Inputs().Current();
    if (!current || (!current->IsStill() && !current->Lead->hasBitmap()))
      return report.error(kErrorNotLoaded, u"%1: the picture or movie did not load"_s.arg(name));
  }
  if (doc.Inputs().TotalFrames() < 1) return report.error(kErrorNotLoaded, u"the inputs hold no frames"_s);
  return 0;
}

// The cuts of the options on the job's frames, then the document's creation job; 0, or the exit
// status after reporting.
int CreateFrames(const ConvertOptions& o, const ConvertContext& context, Document& doc, Reporter& report) {
  const PanelGeometry& panel = doc.Panel();
  const int total = doc.Inputs().TotalFrames();
  const std::unique_ptr<CreationJob> job = doc.CreationJobOf(context.decoderThreads);
  // The job's failure in the converter's words.
  const auto jobFailed = [&]() -> int {
    const Failure failed = job->Outcome();
    if (!failed.Failed()) return 0;
    if (failed.reasonKey == LoadFailureKey(LoadFailure::kNoMemory))
      return report.error(kErrorNotLoaded, failed.file.isEmpty()
                                               ? NoMemoryText(failed.picture)
                                               : u"%1: %2"_s.arg(failed.file, NoMemoryText(failed.picture)));
    if (failed.inputFrame > 0)
      return report.error(kErrorNotLoaded,
                          u"%1: input frame %2 cannot be decoded"_s.arg(failed.file).arg(failed.inputFrame));
    return ReportFailure(failed, report);
  };

  const auto makeCut = [&](const CutOption& given, int defaultFrame, int kind, const char* option,
                           FrameRect& cut) -> bool {
    cut = FrameRect{};
    cut.Kind = kind;
    cut.Zoom = 100;
    cut.FrameNo = given.frame > 0 ? given.frame : defaultFrame;
    if (cut.FrameNo > total) {
      report.line(
          u"%1: input frame %2 does not exist (the inputs have %3 frames)"_s.arg(QLatin1String(option))
              .arg(cut.FrameNo)
              .arg(total));
      return false;
    }
    const QSize size = job->FrameSize(cut.FrameNo - 1);
    cut.SourceWidth = size.width();
    cut.SourceHeight = size.height();
    if (given.given) {
      cut.Left = given.left;
      cut.Top = given.top;
      cut.Right = given.right;
      cut.Bottom = given.bottom;
    } else {
      const CentredCut c =
          LargestCentredCut(cut.SourceWidth, cut.SourceHeight, panel.viewWidth(), panel.viewHeight());
      cut.Left = c.left;
      cut.Top = c.top;
      cut.Right = c.right;
      cut.Bottom = c.bottom;
    }
    return true;
  };
  FrameRect startCut, endCut;
  if (!makeCut(o.start, 1, kStartCut, "--start", startCut) ||
      !makeCut(o.end, total, kEndCut, "--end", endCut))
    return kExitUsage;
  doc.SetStartCut(startCut);
  doc.SetEndCut(endCut);
  if (const int rc = jobFailed(); rc != 0) return rc;

  if (!doc.RoomForRun(o.frames))
    return report.error(kErrorTooManyFrames, u"%1 frames are more than the output holds"_s.arg(o.frames));
  job->Plan({doc.StartCut(), doc.EndCut(), o.frames, o.method(), 0, o.dither()});
  // The stills the creation does not reach are checked here, as every input is: their headers.
  if (const Failure failed = job->UnreachedStillFailure(); failed.Failed())
    return ReportFailure(failed, report);
  WorkProgress building;
  building.report = [&report](int done, int all) { report.progress(u"building frames"_s, done, all); };
  const std::unique_ptr<CreationRun> run = job->Run(building);
  const std::optional<int> made = doc.CommitRun(*run);
  report.endProgress();
  if (const int rc = jobFailed(); rc != 0) return rc;
  if (!made) return report.error(kErrorNotLoaded, u"the frames cannot be made"_s);
  if (context.reportDecodedFrames) {
    // Every packet of the run: the import's test load's too.
    const MovieDecodeCounts counts = MovieDecodeCountsSoFar();
    report.line(u"decoded movie frames: %1"_s.arg(counts.packets));
    report.line(u"decoded movie pictures: %1"_s.arg(counts.pictures));
  }
  return 0;
}

// The effect on every frame, when one is asked for; 0, or the exit status after reporting.
int ApplyEffect(const ConvertOptions& o, Document& doc, Reporter& report) {
  if (o.effect == kEffectNone) return 0;
  WorkProgress applying;
  applying.report = [&report](int done, int all) { report.progress(u"applying the effect"_s, done, all); };
  const Failure failed = doc.ApplyEffectToAll(o.effect, o.strength, o.dither(), applying);
  report.endProgress();
  if (failed.Failed()) return report.error(kErrorNotLoaded, NoMemoryText(failed.picture));
  return 0;
}

// The text of the options stamped into its frames.
void StampText(const ConvertOptions& o, const QString& companionExecutable, Document& doc) {
  TextStyle style;
  style.family = o.font;
  if (style.family.isEmpty())
    style.family = DefaultFontOf(ChooseCatalogue(companionExecutable, qEnvironmentVariable("PICVANE_LANG"),
                                                 QLocale::system().uiLanguages())
                                     .path);
  style.pointSize = o.pointSize;
  style.bold = o.bold;
  style.italic = o.italic;
  style.underline = o.underline;
  style.strikeOut = o.strikeOut;
  style.textGrey = o.textGrey;
  style.decorationGrey = o.decorationGrey;
  style.decoration = o.decoration;
  doc.StampText({o.textLines, style, o.angle, static_cast<double>(o.atX), static_cast<double>(o.atY)},
                o.textFirst, o.textLast > 0 ? o.textLast : doc.OutputCount());
}

// The run of the options: the document made from the inputs and changed as they ask, then its
// outputs.
int RunDocument(const ConvertOptions& given, const ConvertContext& context) {
  Reporter report(context);
  const QString companionExecutable = CompanionExecutable(context);

  // Panel geometry and levels, and the settings' eye width where --eye-sigma gives none.
  ConvertOptions o = given;
  PanelGeometry panel;
  double settingsEyeSigma = 0;
  if (const int rc = ReadPanel(o, context, report, panel, &settingsEyeSigma); rc != 0) return rc;
  if (!o.eyeSigmaGiven) o.eyeSigma = EyeSigmaOr(settingsEyeSigma, o.eyeSigma);
  if (panel.viewWidth() < 1 || panel.viewHeight() < 1) {
    report.line(u"the panel of %1 x %2 dots (view %3 x %4) is not supported"_s.arg(panel.width)
                    .arg(panel.height)
                    .arg(panel.viewWidth())
                    .arg(panel.viewHeight()));
    return kExitUsage;
  }

  // Every output is checked and opened first, and put in place only once the whole run has
  // succeeded: a failing run leaves every existing output as it was.
  ExportFolder exportFolder;  // outlives the outputs, whose new files in it are removed first
  RunOutputs outputs(context, report);
  CustumFileControl codec;
  int kind = CustumFileControl::kNoPanelFile;
  RunOutputs::Output* panelOutput = nullptr;
  const QString stream = QString::fromUtf16(kStandardStream);
  if (!o.output.isEmpty()) {
    // Standard output takes the kind the option names; the name only gives the codec the kind.
    kind = codec.SetFileName(o.output != stream ? o.output : o.outputStill ? u"-.qll"_s : u"-.qla"_s);
    if (kind == CustumFileControl::kNoPanelFile)
      return report.error(kErrorOpen, u"%1: %2"_s.arg(o.output, CodecErrorText(kErrorOpen)));
    panelOutput = outputs.add(o.output != stream ? codec.FileName : stream, true);
    if (!panelOutput) return outputs.status();
  }
  RunOutputs::Output* gifOutput = nullptr;
  RunOutputs::Output* apngOutput = nullptr;
  if (!o.exportGif.isEmpty() && !(gifOutput = outputs.add(o.exportGif))) return outputs.status();
  if (!o.exportApng.isEmpty() && !(apngOutput = outputs.add(o.exportApng))) return outputs.status();
  if (!o.exportPngDir.isEmpty())
    if (const QString why = exportFolder.Prepare(o.exportPngDir); !why.isEmpty())
      return report.error(kErrorOpen, u"%1: %2"_s.arg(o.exportPngDir, why));

  // Inputs, one sequence of frames, in a document that the creation, the effect and the text change.
  ChainSource source(context.decoderThreads);
  Document doc(&source);
  doc.SetPanel(panel);
  if (const int rc = ImportInputs(o, doc, report); rc != 0) return rc;
  if (const int rc = CreateFrames(o, context, doc, report); rc != 0) return rc;
  if (const int rc = ApplyEffect(o, doc, report); rc != 0) return rc;
  if (o.hasText) StampText(o, companionExecutable, doc);
  doc.SetColourCode(o.colourCode);
  const int count = doc.OutputCount();

  // The panel file: the mono frames' levels, the colour code in every record.
  int written = count;
  if (panelOutput) {
    if (kind == CustumFileControl::kStillFile) written = std::min(count, 1);
    if (kind == CustumFileControl::kStillFile && count > 1)
      report.line(u"note: %1 is a still file; only the first of the %2 frames is written"_s
                      .arg(o.output != stream ? o.output : u"standard output"_s)
                      .arg(count));
    if (o.output != stream && QFileInfo(codec.FileName).fileName() != QFileInfo(o.output).fileName())
      report.line(u"note: the name is shortened to %1"_s.arg(codec.FileName));
    if (const Failure failed = doc.PanelFileBytes(codec, panelOutput->bytes); failed.Failed())
      return report.error(failed.error, u"%1: %2"_s.arg(panelOutput->name, CodecErrorText(failed.error)));
  }

  if (!o.exportPngDir.isEmpty() && !WritePngs(doc, written, exportFolder, outputs, report))
    return outputs.status() != 0 ? outputs.status() : kErrorOpen;
  if (const int rc = ExportAnimations(o, doc, gifOutput, apngOutput, report); rc != 0) return rc;

  // Everything on the disk before anything is put in place; the panel file last.
  if (const int rc = outputs.commit([&exportFolder] { return exportFolder.MakeFresh(); },
                                    [&exportFolder] { return exportFolder.PutInPlace(); });
      rc != 0)
    return rc;
  exportFolder.Keep();
  return 0;
}

}  // namespace

int RunConvert(const ConvertOptions& options, const ConvertContext& context) {
  const QString stream = QString::fromUtf16(kStandardStream);
  if (!options.inputs.contains(stream)) return RunDocument(options, context);
  // Standard input as a file the loader can open (it chooses its decoder by the name).
  const SpooledInput spooled = SpoolInput(context.inputFd, options.maxInputMiB);
  if (spooled.path.isEmpty()) {
    Reporter report(context);
    return report.error(kErrorNotLoaded, u"standard input: %1"_s.arg(spooled.problem));
  }
  ConvertOptions o = options;
  o.inputs.replace(o.inputs.indexOf(stream), spooled.path);
  return RunDocument(o, context);
}

}  // namespace pv::convert
