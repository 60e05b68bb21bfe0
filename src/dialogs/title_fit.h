#pragma once
// Dialog titles that a desktop title bar shows whole.
#include <QString>

class QDialog;

namespace pv {

// The width a window needs so that a title bar shows `title` without eliding it: the title in a bold
// face of at least 15 pixels (title bars are set larger than dialog text), plus room for the window
// icon, three frame buttons and the margins.
int TitleBarWidth(const QString& title);

// Keeps `dialog` at least as wide as its title needs, now and whenever its title changes. The dialog
// never gets narrower than it is now; a dialog widened for its title keeps its controls centred.
void KeepTitleWhole(QDialog* dialog);

}  // namespace pv
