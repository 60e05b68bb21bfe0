#pragma once
// The application object: an exception that escapes an event handler reaches TForm1::AppException
// (the fatal-error report) instead of ending the process. It names the application "Picvane" and
// sets no display name, so window titles are shown exactly as set.
#include <QApplication>

namespace pv {

class PicvaneApplication : public QApplication {
  Q_OBJECT

 public:
  PicvaneApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace pv
