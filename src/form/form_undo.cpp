// The UNDO command of the effects and text pages.
#include "form/form1.h"
#include "widgets/abitbtn.h"

namespace pv {

void TForm1::ExeUndo() {
  Doc().UndoLast();
  tbOutPreOnChange();
}

void TForm1::ConnectUndoHandlers() {
  connect(abbUndo, &TABitBtn::clicked, this, &TForm1::ExeUndo);
  connect(abbUndo2, &TABitBtn::clicked, this, &TForm1::ExeUndo);
}

}  // namespace pv
