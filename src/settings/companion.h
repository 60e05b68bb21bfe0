#pragma once
// Companion files: files that share the executable's base name and differ in extension (".INI" for
// the settings, ".MSG" for the message catalogue). Each is looked for beside the executable, then in
// the folder "Wide" beside it.
#include <QString>

namespace pv {

// The companion path for `extension` ("MSG" and ".MSG" are the same): the executable's path with its
// extension replaced when that file exists, else the same file name in the "Wide" subfolder of the
// executable's folder, whether or not that one exists. An executable name without an extension
// (the usual case on Linux and macOS) gets the extension appended; a leading "." of the name (a
// hidden file) is not taken as an extension. Paths use the platform's separator.
QString CompanionFilePath(const QString& extension, const QString& executablePath);

// The same for the process-wide executable path.
QString CompanionFilePath(const QString& extension);

// The executable path the overload above uses; QCoreApplication::applicationFilePath() until set.
// Tests point it at a temporary folder. An empty path goes back to the application's own.
void SetCompanionExecutablePath(const QString& path);
QString CompanionExecutablePath();

}  // namespace pv
