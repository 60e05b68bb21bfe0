#pragma once
// Companion files: files that share the executable's base name and differ in extension (".INI" for
// the settings, ".MSG" for the message catalogue). Each is looked for beside the executable, then in
// the folder "Wide" beside it.
#include <QString>
#include <QStringList>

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

// ---- Installed copies -------------------------------------------------------------------------
// A portable copy keeps every companion file beside the executable (or in "Wide"). An installed copy
// finds its shipped files in the data folder share/picvane (located from the executable, so a moved
// install keeps working) and keeps its settings in the user's configuration folder.

inline constexpr char16_t kHelpFile[] = u"Picvane.html";

// The data folder of an installed copy, or empty when there is none.
QString DataFolder(const QString& executablePath);

// The settings file the window reads and writes: the companion ".INI" when it exists and can be
// written, or when it does not exist but the "Wide" folder does and can be written; otherwise
// $XDG_CONFIG_HOME/picvane/picvane.INI.
QString SettingsFilePath(const QString& executablePath);

// The shipped defaults: the companion ".INI" when it exists (writable or not), else picvane.INI of
// the data folder; empty when there is neither.
QString ShippedSettingsFile(const QString& executablePath);

// For a reader that never writes (the converter): SettingsFilePath when that file exists, else the
// shipped defaults; empty when there are none.
QString SettingsFileToRead(const QString& executablePath);

// Makes `settingsPath` ready for a run: a settings file in the user's configuration folder that does
// not exist yet is created from the shipped defaults (a read-only companion ".INI", else picvane.INI
// of the data folder). Returns false when the file cannot be written.
bool PrepareSettingsFile(const QString& settingsPath, const QString& executablePath);

// The message catalogue in use and its language ("ja", "en", ...).
struct CatalogueChoice {
  QString path;
  QString language;
};

// A language tag: two or three letters, then up to two subtags ("en", "ja", "pt_BR", "zh-Hant-TW");
// never a path.
bool IsLanguageTag(const QString& language);

// A catalogue beside the executable always wins; otherwise the requested language (when it is a
// language tag; anything else is logged and ignored), or else the first of `uiLanguages` (QLocale's
// form: "en-GB", "en", ...) that has lang/<language>/ in the executable's folder, its "Wide" folder
// or the data folder. A Japanese language met on the way gives the Japanese catalogue; with none,
// lang/en/ of those folders. Then the Japanese catalogue of those folders, else the companion path.
// Japanese is the catalogue outside lang/.
CatalogueChoice ChooseCatalogue(const QString& executablePath, const QString& requestedLanguage,
                                const QStringList& uiLanguages);

// The help file for `language`, looked for like the catalogue (the Japanese one when the language
// has none); the companion folder's Picvane.html when there is none at all.
QString HelpFilePath(const QString& executablePath, const QString& language);

// The language asked for on the command line or in PICVANE_LANG; empty: the locale's.
void SetRequestedLanguage(const QString& language);
QString RequestedLanguage();

// ChooseCatalogue with the requested language and the system locale's languages.
CatalogueChoice CurrentCatalogue(const QString& executablePath);

// The text's default font family of the catalogue at `cataloguePath` ([Application] DefaultFont),
// "IPAGothic" when it names none.
QString DefaultFontOf(const QString& cataloguePath);

}  // namespace pv
