#include "app/application.h"

#include <QLoggingCategory>

#include <exception>

#include "form/form1.h"

namespace pv {

Q_LOGGING_CATEGORY(lcApplication, "picvane.application")

PicvaneApplication::PicvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the platform would append it to every window title, and the main window's
  // title is exactly the caption of the settings.
  QCoreApplication::setApplicationName(QStringLiteral("Picvane"));
}

bool PicvaneApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    if (Form1 != nullptr) {
      Form1->AppException(receiver, &e);
    } else {
      qCCritical(lcApplication) << "unexpected exception:" << e.what();
      exit(0);
    }
  } catch (...) {
    if (Form1 != nullptr) {
      Form1->AppException(receiver, nullptr);
    } else {
      qCCritical(lcApplication) << "unexpected exception";
      exit(0);
    }
  }
  return false;
}

}  // namespace pv
