#pragma once
// Helpers shared by the window's number boxes (FrmNo, MkFrm, OutPreFrm).
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;

namespace pv {

// Runs `keyUp` after every key release in the box and `exit` when it loses the focus, or when
// another control of its window is pressed with the mouse while the box has the focus. The watcher
// is owned by the box.
void WatchNumberBox(QLineEdit* box, std::function<void()> keyUp, std::function<void()> exit);

// The text a number box takes at a key release: its value (1 when it cannot be read) capped at
// `max`, and "1" instead of 0. An empty text stays empty.
QString CappedNumberText(const QString& text, int max);

// True when every character is a digit 0 to 9; the empty text passes.
bool IsAllDigits(const QString& text);

// The value of a number box's text when it is not empty, consists of the digits 0 to 9 only and lies
// within [min, max]; nothing otherwise.
std::optional<int> NumberInRange(const QString& text, int min, int max);

}  // namespace pv
