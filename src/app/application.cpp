/*
 * Catches what escapes event delivery and passes it to the main window or, while there is none, to
 * the log and an exit request. The names are set as the application object is constructed; Qt's
 * translations are a separate step that needs that object.
 */
#include "app/application.h"

#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

#include <exception>

#include "dialogs/errors.h"
#include "form/form1.h"

namespace pv {

Q_LOGGING_CATEGORY(lcApplication, "picvane.application")

void SetApplicationNames() {
  QCoreApplication::setApplicationName(QStringLiteral("Picvane"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PV_FILE_VERSION));
}

PicvaneApplication::PicvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the platform would append it to every window title, and the main window's
  // title is exactly the caption of the settings.
  SetApplicationNames();
}

bool PicvaneApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (Form1 != nullptr) {
      Form1->AppException(receiver, &e);
    } else {
      qCCritical(lcApplication) << "unexpected exception:" << e.what();
      // QCoreApplication::exit, not the C function: it asks the event loop to return, so control
      // still reaches the return below.
      exit(kFatalExitStatus);
    }
  } catch (...) {
    if (Form1 != nullptr) {
      // There is no std::exception to pass on here, hence the null pointer.
      Form1->AppException(receiver, nullptr);
    } else {
      qCCritical(lcApplication) << "unexpected exception";
      exit(kFatalExitStatus);
    }
  }
  return false;
}

QTranslator* LoadQtTranslations(QCoreApplication& app, const QString& language) {
  auto* translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // For "ja" this looks for qtbase_ja; on failure the translator is deleted at once, or it would
  // stay with the application unused.
  if (!translator->load(QStringLiteral("qtbase_") + language, folder)) {
    qCInfo(lcApplication) << "no Qt translation for" << language << "in" << folder;
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}

}  // namespace pv
