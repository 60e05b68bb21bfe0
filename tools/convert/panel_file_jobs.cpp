// --info and --thumbnail: the jobs on a panel file, which read its header and first frame.
#include <QTextStream>

#include "convert_run.h"
#include "document/document.h"
#include "imaging/error_numbers.h"
#include "run_shared.h"

namespace pv::convert {

using namespace Qt::Literals::StringLiterals;

// Three checks run before anything is printed: not a panel file, a failed access, then an error
// from the codec. Each returns its own status, so the output is either the whole block of six
// lines or nothing. With a null context.out the checks still run and give the status.
int RunInfo(const QString& file, const ConvertContext& context) {
  Reporter report(context);
  const PanelFileFirst read = ReadPanelFileFirst(file, true);
  if (read.kind == CustumFileControl::kNoPanelFile)
    return report.error(kErrorOpen, u"%1: not a panel file (.qll or .qla)"_s.arg(file));
  if (read.access.Failed())
    return report.error(kErrorOpen, u"%1: %2"_s.arg(file, FailureReasonText(read.access)));
  // The header and the first frame say all that is printed.
  if (read.result != 0)
    return report.error(CodecStatus(read.result), u"%1: %2"_s.arg(file, CodecErrorText(read.result)));
  // Without frames there is no first frame to measure: width, height, bits and colour are then
  // printed as 0, and the block keeps its six lines.
  const bool any = read.frames > 0;
  if (context.out) {
    QTextStream& out = *context.out;
    out << "kind: " << (read.kind == CustumFileControl::kStillFile ? "still" : "animation") << '\n';
    out << "frames: " << read.frames << '\n';
    out << "width: " << (any ? read.width : 0) << '\n';
    out << "height: " << (any ? read.height : 0) << '\n';
    out << "bits: " << (any ? read.bits : 0) << '\n';
    out << "colour: " << (any ? read.colour : 0) << '\n';
    out.flush();
  }
  return 0;
}

int RunThumbnail(const ConvertOptions& o, const ConvertContext& context) {
  Reporter report(context);
  PanelGeometry panel;
  // A settings file that fails ends the run here, before the panel file is read.
  if (const int rc = ReadPanel(o, context, report, panel); rc != 0) return rc;
  const PanelFileFirst read = ReadPanelFileFirst(o.thumbnailInput, false);
  if (read.kind == CustumFileControl::kNoPanelFile)
    return report.error(kErrorOpen, u"%1: not a panel file (.qla or .qll)"_s.arg(o.thumbnailInput));
  if (read.result != 0)
    return report.error(CodecStatus(read.result),
                        u"%1: %2"_s.arg(o.thumbnailInput, CodecErrorText(read.result)));
  // A result of 0 does not promise a picture, so a null image is stopped before it is scaled.
  if (read.first.isNull())
    return report.error(kErrorNotLoaded, u"%1: %2"_s.arg(o.thumbnailInput, CodecErrorText(kErrorNotLoaded)));
  const QImage shown = PanelFileThumbnail(read, panel, o.thumbnailSize);

  // The output is opened only after the input has passed, so a bad input never touches the
  // output's name.
  RunOutputs outputs(context, report);
  RunOutputs::Output* output = outputs.add(o.thumbnailOutput);
  // add() has already reported the failure and kept its status.
  if (!output) return outputs.status();
  output->bytes = PngBytes(shown);
  // Leaving here skips commit(), so no empty picture is put at the name.
  if (output->bytes.isEmpty())
    return report.error(kErrorWrite, u"%1: the picture cannot be encoded"_s.arg(o.thumbnailOutput));
  return outputs.commit();
}

}  // namespace pv::convert
