#pragma once
// TFormF: the frame-range dialog of the text insertion. answer() is 1 (all frames), 2 (the range in
// startFrame() .. endFrame()), 3 (cancel), or 0 when the dialog was closed by its close box.
#include <QDialog>

#include "dialogs/prompts.h"

class QLabel;
class QLineEdit;


namespace pv {

class TABitBtn;

class TFormF : public QDialog {
  Q_OBJECT

 public:
  explicit TFormF(QWidget* owner = nullptr);

  // Replaces the caption, the label and button captions and the hints.
  void setTexts(const FrameRangeTexts& texts);
  // The numbers the edits show when the dialog opens, and the number of frames the end may reach.
  void setFrames(int start, int end, int frameCount);

  int answer() const { return answer_; }
  int startFrame() const { return rangeStart_; }
  int endFrame() const { return rangeEnd_; }

  QLabel* lblStFrame;
  QLineEdit* EditStartF;
  QLabel* lblEdFrame;
  QLineEdit* EditEndF;
  TABitBtn* abbInsFontALL;
  TABitBtn* abbInsFontS;
  TABitBtn* abbInsFontC;

  void FormShow();
  void abbInsFontALLClick();
  void abbInsFontSClick();
  void abbInsFontCClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int answer_ = 0;
  int shownStart_ = 0;
  int shownEnd_ = 0;
  int frameCount_ = 0;
  int rangeStart_ = 0;
  int rangeEnd_ = 0;
};

}  // namespace pv
