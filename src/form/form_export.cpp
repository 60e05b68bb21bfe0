// The export command of the main window: the mono output frames as an animated GIF or APNG.
#include <QFileInfo>

#include "colour/colour_conversion.h"
#include "export/preview_export.h"
#include "form/form1.h"
#include "widgets/abitbtn.h"

namespace pv {

using namespace Qt::Literals::StringLiterals;

void TForm1::ConnectExportHandlers() {
  connect(abbExport, &TABitBtn::clicked, this, &TForm1::abbExportClick);
}

void TForm1::abbExportClick() {
  RunGuarded(this, [this] {
    if (!LeadMNF.hasBitmapList() || LeadMNF.bitmapListCount() == 0) return;

    FileDialogSetup setup;
    setup.title = ExportText.title;
    setup.folder = DirImg;
    setup.filter =
        ExportText.gifType + u"(*.gif)|*.gif|"_s + ExportText.apngType + u"(*.png,*.apng)|*.png;*.apng"_s;
    setup.defaultExtension = u"gif"_s;
    setup.confirmOverwrite = true;
    const QString name = prompts.saveFile(setup);
    if (name.isEmpty()) return;
    const ExportOptions options = prompts.exportOptions(ExportText.options, ExportScale, ExportDots);
    if (!options.accepted) return;
    ExportScale = options.scale;
    ExportDots = options.dots;
    DirImg = QFileInfo(name).absolutePath();

    ExportRequest request;
    request.frames = FramesOf(LeadMNF);
    request.ramp = ColourRamp(MonoColorCode, Panel);
    request.scale = options.scale;
    request.look = options.dots ? ExportLook::kDots : ExportLook::kPlain;
    request.path = name;
    if (const ExportResult result = ExportAnimation(request); !result.ok()) {
      prompts.messageBox(this, ExportText.failed + u'\n' + result.text, u"Error"_s, kBoxOk | kBoxIconWarning);
    }
  });
}

}  // namespace pv
