/*
 * Finds the settings, message catalogue and help files that go with an executable, starting from
 * the executable's path. Settings are looked for beside the program, in its "Wide" folder, and
 * then in the user's configuration folder for writing or the data folder for defaults. Catalogues
 * and help files go through one ordered folder list, with a "lang" subfolder per language and
 * Japanese in the folders themselves. The executable path override and the requested language are
 * process-wide values, so they must be set before the lookups that should follow them.
 */
#include "settings/companion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <vector>

#include "catalogue/message_catalogue.h"

namespace pv {

namespace {

// Being local to the function, the string is built on first use, whatever the order in which other
// statics are initialised. Access is not locked, so a change must not overlap a read on another
// thread.
QString& ExecutablePathOverride() {
  static QString path;
  return path;
}

// The file name with everything from its last "." replaced by `extension` (which starts with ".").
QString WithExtension(const QString& fileName, const QString& extension) {
  // The test is for above 0, not -1, so a name whose only dot comes first is kept whole: ".tool"
  // gives ".tool.INI", while "tool.v2.exe" gives "tool.v2.INI".
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return (dot > 0 ? fileName.left(dot) : fileName) + extension;
}

// A root folder already ends in "/", and a second one must not be added.
QString Join(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

// The extension may come with or without its dot. The path in "Wide" is returned without checking
// that a file is there, so callers have to test for existence themselves.
QString CompanionFilePath(const QString& extension, const QString& executablePath) {
  const QString ext = extension.startsWith(u'.') ? extension : u'.' + extension;
  const QFileInfo exe(executablePath);
  const QString folder = exe.absolutePath();
  const QString name = WithExtension(exe.fileName(), ext);

  const QString beside = Join(folder, name);
  if (QFileInfo(beside).isFile()) return QDir::toNativeSeparators(beside);
  return QDir::toNativeSeparators(Join(Join(folder, QStringLiteral("Wide")), name));
}

QString CompanionFilePath(const QString& extension) {
  return CompanionFilePath(extension, CompanionExecutablePath());
}

void SetCompanionExecutablePath(const QString& path) { ExecutablePathOverride() = path; }

// Without an override the path comes from Qt, which needs the application object to exist by then.
QString CompanionExecutablePath() {
  const QString& path = ExecutablePathOverride();
  return path.isEmpty() ? QCoreApplication::applicationFilePath() : path;
}

// ---- Installed copies -------------------------------------------------------------------------

Q_LOGGING_CATEGORY(lcCompanion, "picvane.companion", QtInfoMsg)

namespace {

// The data and configuration folders use this fixed name, even when the executable has been
// renamed.
const QString kDataName = QStringLiteral("picvane");

QString& RequestedLanguageStore() {
  static QString language;
  return language;
}

// A folder that holds companion files, and the base name they carry there.
struct CompanionFolder {
  QString folder;
  QString baseName;
};

// Beside the executable, its "Wide" folder, the data folder; in this order.
std::vector<CompanionFolder> CompanionFolders(const QString& executablePath) {
  const QFileInfo exe(executablePath);
  const QString folder = exe.absolutePath();
  const QString base = WithExtension(exe.fileName(), {});
  std::vector<CompanionFolder> folders{{folder, base}, {Join(folder, QStringLiteral("Wide")), base}};
  // The data folder is listed only when it exists. The two entries before it are unconditional, so
  // front() is valid on every list made here.
  if (const QString data = DataFolder(executablePath); !data.isEmpty()) folders.push_back({data, kDataName});
  return folders;
}

bool IsWritableFolder(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() && info.isWritable();
}

// "en-GB" gives "en_GB" and "en"; "C" and empty names give nothing.
QStringList LanguageFolders(const QString& uiLanguage) {
  // Only the primary part is lowercased. "EN" therefore gives both "EN" and "en", which matters
  // where file names are case-sensitive.
  QString name = uiLanguage;
  name.replace(u'-', u'_');
  const QString primary = name.section(u'_', 0, 0).toLower();
  if (primary.size() < 2) return {};
  if (name == primary) return {primary};
  return {name, primary};
}

// The primary language is the last entry, so "ja" and "ja-JP" both match, and an empty list does
// not.
bool IsJapanese(const QString& language) { return LanguageFolders(language).endsWith(QStringLiteral("ja")); }

// The languages to look for: the request when it is a language tag, else the locale's.
QStringList LanguagesToTry(const QString& requested, const QStringList& uiLanguages) {
  if (requested.isEmpty()) return uiLanguages;
  // A valid request replaces the locale's whole list, so the user's other languages are not tried
  // after it.
  if (IsLanguageTag(requested)) return {requested};
  qCWarning(lcCompanion) << "ignored the requested language" << requested << "(not a language tag)";
  return uiLanguages;
}

// The first existing file nameOf(folder) in `subfolder` ("" for the folder itself) of the folders.
template <typename NameOf>
QString FindFirst(const std::vector<CompanionFolder>& folders, const QString& subfolder, NameOf nameOf) {
  // The folder order decides between several matches. The name is asked for per folder because the
  // base name differs in the data folder.
  for (const CompanionFolder& f : folders) {
    const QString path = Join(subfolder.isEmpty() ? f.folder : Join(f.folder, subfolder), nameOf(f));
    if (QFileInfo(path).isFile()) return QDir::toNativeSeparators(path);
  }
  return {};
}

QString LanguageSubfolder(const QString& language) { return QStringLiteral("lang/") + language; }

}  // namespace

// Two or three letters, then up to two parts of 2 to 8 letters or digits: "pt-BR" and "zh_Hans_CN"
// pass, "C" and "en_GB.UTF-8" do not. No dot or slash can pass, so a tag names a single folder
// under "lang".
bool IsLanguageTag(const QString& language) {
  static const QRegularExpression tag(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,8}){0,2}")));
  return tag.match(language).hasMatch();
}

QString DataFolder(const QString& executablePath) {
  const QString folder = QFileInfo(executablePath).absolutePath();
  // The relative step to the data folder is fixed at build time; cleanPath folds any ".." in it.
  const QString data = QDir::cleanPath(Join(folder, QStringLiteral(PV_BIN_TO_DATA_DIR)));
  return QFileInfo(data).isDir() ? data : QString();
}

QString SettingsFilePath(const QString& executablePath) {
  const QString companion = CompanionFilePath(QStringLiteral(".INI"), executablePath);
  const QFileInfo info(companion);
  // An existing companion file must itself be writable. When there is none, the companion path
  // points into "Wide", so it is that folder, not the executable's, that must exist and be
  // writable. Otherwise the user's configuration folder is used.
  if (info.isFile() ? info.isWritable() : IsWritableFolder(info.absolutePath())) return companion;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir::toNativeSeparators(Join(Join(config, kDataName), kDataName + QStringLiteral(".INI")));
}

QString ShippedSettingsFile(const QString& executablePath) {
  // A companion file counts here even if it is read-only, because it is only read or copied.
  if (const QString companion = CompanionFilePath(QStringLiteral(".INI"), executablePath);
      QFileInfo(companion).isFile())
    return companion;
  const QString data = DataFolder(executablePath);
  const QString shipped = data.isEmpty() ? QString() : Join(data, kDataName + QStringLiteral(".INI"));
  return QFileInfo(shipped).isFile() ? QDir::toNativeSeparators(shipped) : QString();
}

QString SettingsFileToRead(const QString& executablePath) {
  const QString settings = SettingsFilePath(executablePath);
  // Until the user's own settings file exists, the shipped defaults are read in its place.
  return QFileInfo(settings).isFile() ? settings : ShippedSettingsFile(executablePath);
}

bool PrepareSettingsFile(const QString& settingsPath, const QString& executablePath) {
  const QFileInfo info(settingsPath);
  // Something already at the path is left as it is, and a folder of that name counts as failure.
  if (info.exists()) return info.isFile() && info.isWritable();
  if (!QDir().mkpath(info.absolutePath())) return false;

  const QString defaults = ShippedSettingsFile(executablePath);
  // A failed copy is not an error in itself; the check at the end decides whether a first write
  // can still create the file.
  if (!defaults.isEmpty() && QFile::copy(defaults, settingsPath)) {
    // The copy keeps the shipped file's read-only mode; the user's copy must be writable.
    QFile::setPermissions(settingsPath, QFile::permissions(settingsPath) | QFile::ReadOwner | QFile::WriteOwner);
    qCInfo(lcCompanion) << "settings created from" << defaults;
  }
  // Without shipped defaults the file is created by the first write.
  const QFileInfo created(settingsPath);
  // This uses a new QFileInfo because the earlier one may still hold the state cached before the
  // copy.
  return created.exists() ? created.isWritable() : IsWritableFolder(created.absolutePath());
}

CatalogueChoice ChooseCatalogue(const QString& executablePath, const QString& requestedLanguage,
                                const QStringList& uiLanguages) {
  const std::vector<CompanionFolder> folders = CompanionFolders(executablePath);
  const auto catalogueName = [](const CompanionFolder& f) { return f.baseName + QStringLiteral(".MSG"); };
  const QString japanese = QStringLiteral("ja");

  // A catalogue placed beside the program always wins; it may be of any language and says which.
  if (const QString beside = Join(folders.front().folder, catalogueName(folders.front()));
      QFileInfo(beside).isFile()) {
    // The file's own entry names its language, and a file without one is taken as Japanese.
    const QString language =
        MessageCatalogue(beside).text(QStringLiteral("Application"), QStringLiteral("Language"));
    return {QDir::toNativeSeparators(beside), language.isEmpty() ? japanese : language};
  }
  const QStringList languages = LanguagesToTry(requestedLanguage, uiLanguages);

  bool japaneseListed = false;
  for (const QString& ui : languages) {
    // Japanese has no "lang" folder, so reaching it ends the search and also skips English. For
    // "fr-FR", "ja-JP", "de", the folders "fr_FR" and "fr" are tried, "de" never is, and the
    // catalogue in the plain folders is next.
    if ((japaneseListed = IsJapanese(ui))) break;
    for (const QString& language : LanguageFolders(ui)) {
      if (QString path = FindFirst(folders, LanguageSubfolder(language), catalogueName); !path.isEmpty())
        return {path, language};
    }
  }
  // Languages without a catalogue of their own (and the "C" locale) read English when it is there.
  if (!japaneseListed) {
    const QString english = QStringLiteral("en");
    if (QString path = FindFirst(folders, LanguageSubfolder(english), catalogueName); !path.isEmpty())
      return {path, english};
  }
  // The file beside the program was ruled out above, so this finds the one in "Wide" or the data
  // folder.
  if (QString path = FindFirst(folders, {}, catalogueName); !path.isEmpty()) return {path, japanese};
  // No catalogue was found, yet a path is still returned, so callers cannot take it as proof of a
  // file.
  return {CompanionFilePath(QStringLiteral(".MSG"), executablePath), japanese};
}

QString HelpFilePath(const QString& executablePath, const QString& language) {
  const std::vector<CompanionFolder> folders = CompanionFolders(executablePath);
  const auto helpName = [](const CompanionFolder&) { return QString::fromUtf16(kHelpFile); };
  // The language may be free text from a catalogue's own entry, so it is checked before it becomes
  // part of a path.
  if (!IsJapanese(language) && IsLanguageTag(language)) {
    for (const QString& folder : LanguageFolders(language)) {
      if (QString path = FindFirst(folders, LanguageSubfolder(folder), helpName); !path.isEmpty()) return path;
    }
  }
  // Another language without its own help file falls back to the one in the plain folders.
  if (QString path = FindFirst(folders, {}, helpName); !path.isEmpty()) return path;
  return QDir::toNativeSeparators(Join(folders.front().folder, helpName(folders.front())));
}

void SetRequestedLanguage(const QString& language) { RequestedLanguageStore() = language; }

QString RequestedLanguage() { return RequestedLanguageStore(); }

QString DefaultFontOf(const QString& cataloguePath) {
  const QString fallback = QStringLiteral("IPAGothic");
  const QString family = MessageCatalogue(cataloguePath)
                             .text(QStringLiteral("Application"), QStringLiteral("DefaultFont"), fallback);
  // The fallback passed to text() covers a missing entry; this test covers an empty result.
  return family.isEmpty() ? fallback : family;
}

CatalogueChoice CurrentCatalogue(const QString& executablePath) {
  // Nothing is cached: each call searches the folders again and so picks up a changed language
  // request.
  CatalogueChoice choice = ChooseCatalogue(executablePath, RequestedLanguage(), QLocale::system().uiLanguages());
  qCDebug(lcCompanion) << "catalogue" << choice.path << "language" << choice.language;
  return choice;
}

}  // namespace pv
