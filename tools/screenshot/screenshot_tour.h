#pragma once
// The screenshot tour of the window: pictures of the window for documentation
// and layout checks, taken by driving the real handlers.
#include <QString>
#include <QStringList>

#include "dialogs/qt_prompts.h"

namespace pv {

class TForm1;

// The program's prompts, except that the picture dialog answers once with the given files.
class TourPrompts final : public QtPrompts {
 public:
  QStringList pictures;
  QStringList openPictureFiles(const FileDialogSetup& setup) override;
};

// Saves `shot` one second after start-up, then `<name>-2`, `<name>-3` of the other pages, and quits
// without the close query. With `pictures`, the tour first imports them and edits the start cut
// (page 1), then makes 10 frames and previews an effect (page 2) and draws a decorated, turned text
// on a frame (page 3).
void StartScreenshotTour(TForm1& form, TourPrompts& prompts, const QString& shot, const QStringList& pictures);

}  // namespace pv
