// Program entry: the application object, the main window, the message loop.
#include <QCoreApplication>
#include <QMessageBox>

#include <exception>

#include "app/application.h"
#include "dialogs/qt_prompts.h"
#include "form/form1.h"
#include "input/memory_tuning.h"

int main(int argc, char** argv) {
  pv::TuneAllocatorForFrameWindows();
  try {
    pv::PicvaneApplication app(argc, argv);
    try {
      pv::QtPrompts prompts;
      pv::TForm1 form(prompts, QCoreApplication::applicationFilePath());
      prompts.setWindow(&form);
      if (form.Terminated()) return 0;
      form.show();
      QApplication::exec();
    } catch (const std::exception& e) {
      QMessageBox::critical(nullptr, QStringLiteral("Picvane"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
      QMessageBox::critical(nullptr, QStringLiteral("Picvane"), QStringLiteral("Unexpected error"));
    }
  } catch (...) {
    // Without an application object there is nothing left to show the error with.
  }
  return 0;
}
