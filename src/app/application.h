#pragma once
// The application object: an exception that escapes an event handler reaches TForm1::AppException
// (the fatal-error report) instead of ending the process.
#include <QApplication>

namespace pv {

class PicvaneApplication : public QApplication {
  Q_OBJECT

 public:
  PicvaneApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace pv
