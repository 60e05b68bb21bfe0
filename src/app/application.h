#pragma once
// The application object: an exception that escapes an event handler reaches TForm1::AppException
// (the fatal-error report) instead of ending the process. It names the application "Picvane" and
// sets no display name, so window titles are shown exactly as set.
#include <QApplication>
#include <QString>

class QTranslator;

namespace pv {

// Names the application "Picvane" with the program's version (also for a core application object).
void SetApplicationNames();

class PicvaneApplication : public QApplication {
  Q_OBJECT

 public:
  PicvaneApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's own translations (qtbase_<language>.qm: file dialogs, standard buttons) on `app`.
// Returns the installed translator, owned by `app`, or nullptr when Qt has none for the language.
QTranslator* LoadQtTranslations(QCoreApplication& app, const QString& language);

}  // namespace pv
