/*
 * Turns the settings file into a Settings value and back again. Reading starts from a fresh
 * Settings, whose members serve as fallbacks for missing keys, and ends by limiting the panel
 * geometry once it is complete. Writing covers fewer keys than reading; it gathers them on one
 * ProfileFile whose writes are held, so the file changes in a single step or not at all. Both
 * directions go through the same channel table and the same key names, which keeps what is written
 * readable at the next start.
 */
#include "settings/settings.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>

#include "catalogue/profile_file.h"

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "pv.settings")

struct Channel {
  const char16_t* section;
  // A pointer to member, so one loop serves all three colours on whichever geometry it is given:
  // for the Red entry, `g.*c.table` is `g.red`.
  LevelTable PanelGeometry::*table;
};

constexpr Channel kChannels[] = {
    {u"Red", &PanelGeometry::red},
    {u"Green", &PanelGeometry::green},
    {u"Blue", &PanelGeometry::blue},
};

const QString kColors = QStringLiteral("Colors");

LevelTable ReadLevels(const ProfileFile& ini, const QString& section) {
  LevelTable table;
  // The cap keeps the loop inside the four-element array. Nothing bounds the count from below:
  // Colors=9 becomes 4, while Colors=-1 stays -1 here and the loop reads no level.
  table.count = std::min(ini.readInteger(section, kColors, 4), 4);
  table.levels = {0, 0, 0, 0};
  for (int i = 0; i < table.count; ++i) {
    table.levels[static_cast<size_t>(i)] =
        ini.readInteger(section, QString::number(i), kDefaultLevels[static_cast<size_t>(i)]);
  }
  return table;
}

// Keys at or above the count are left alone. With a count of 2, keys "2" and "3" from an earlier,
// longer table are not written, and ReadLevels passes over them because Colors says 2.
bool WriteLevels(ProfileFile& ini, const QString& section, const LevelTable& table) {
  // The table holds four levels; a larger count in memory is written as 4.
  const int count = std::min(table.count, 4);
  if (!ini.writeInteger(section, kColors, count)) return false;
  for (int i = 0; i < count; ++i) {
    if (!ini.writeInteger(section, QString::number(i), table.levels[static_cast<size_t>(i)])) return false;
  }
  return true;
}

const QString kRecent = QStringLiteral("Recent");
const QString kRecentPanel = QStringLiteral("Panel");
const QString kRecentPicture = QStringLiteral("Picture");

QStringList ReadRecent(const ProfileFile& ini, const QString& key) {
  QStringList list;
  for (int i = 1; i <= kRecentFilesKept; ++i) {
    const QString name = ini.readString(kRecent, key + QString::number(i));
    // Gaps and repeats close up, and the first of two equal names keeps its place: Panel1=a,
    // Panel2 empty, Panel3=a, Panel4=b gives the list a, b.
    if (!name.isEmpty() && !list.contains(name)) list.append(name);
  }
  return list;
}

bool WriteRecent(ProfileFile& ini, const QString& key, const QStringList& list) {
  // A fallback that no real file name is expected to equal. Getting it back means the key is
  // absent; an empty fallback could not tell an absent key from an emptied one.
  const QString absent(QChar(1));
  for (int i = 1; i <= kRecentFilesKept; ++i) {
    const QString name = key + QString::number(i);
    // Keys count from 1 and the list from 0. With two entries, key 2 takes list[1] and keys 3 to 8
    // get the empty value.
    const QString value = i <= list.size() ? list[i - 1] : QString();
    // Keys past the list are emptied where a longer list left them, and not made otherwise.
    if (value.isEmpty() && ini.readString(kRecent, name, absent) == absent) continue;
    if (!ini.writeString(kRecent, name, value)) return false;
  }
  return true;
}

}  // namespace

QString DefaultPictureFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return QDir::toNativeSeparators(pictures.isEmpty() ? QDir::homePath() : pictures);
}

Settings ReadSettings(const QString& iniPath, SettingsReport* report) {
  const ProfileFile ini(iniPath);
  Settings s;

  const QString mainForm = QStringLiteral("MainForm");
  s.top = ini.readInteger(mainForm, QStringLiteral("Top"), s.top);
  s.left = ini.readInteger(mainForm, QStringLiteral("Left"), s.left);
  s.caption = ini.readString(mainForm, QStringLiteral("Caption"), s.caption);
  s.initMax = ini.readBool(mainForm, QStringLiteral("InitMax"), s.initMax);

  const QString panel = QStringLiteral("Panel");
  PanelGeometry& g = s.panel;
  g.viewLeft = ini.readInteger(panel, QStringLiteral("ViewLeft"), g.viewLeft);
  g.viewTop = ini.readInteger(panel, QStringLiteral("ViewTop"), g.viewTop);
  g.viewRight = ini.readInteger(panel, QStringLiteral("ViewRight"), g.viewRight);
  g.viewBottom = ini.readInteger(panel, QStringLiteral("ViewBottom"), g.viewBottom);
  g.width = ini.readInteger(panel, QStringLiteral("Width"), g.width);
  g.height = ini.readInteger(panel, QStringLiteral("Height"), g.height);

  const QString directory = QStringLiteral("Directory");
  s.dirPicIn = ini.readString(directory, QStringLiteral("DirPicIn"), s.dirPicIn);
  s.dirImg = ini.readString(directory, QStringLiteral("DirImg"), s.dirImg);
  s.animeUrl = ini.readString(QStringLiteral("URL"), QStringLiteral("AnimeURL"), s.animeUrl);

  // Comes before LimitPanelGeometry below, so that the geometry handed to it already has its level
  // tables.
  for (const Channel& c : kChannels) g.*c.table = ReadLevels(ini, QString::fromUtf16(c.section));
  s.readAheadBudgetMB =
      std::max(ini.readInteger(QStringLiteral("Memory"), QStringLiteral("ReadAheadBudgetMB"), 0), 0);
  const QString options = QStringLiteral("Options");
  s.stableFrames = ini.readBool(options, QStringLiteral("StableFrames"), s.stableFrames);
  s.dotsView = ini.readBool(options, QStringLiteral("DotsView"), s.dotsView);
  bool eyeRead = false;
  const double eye = ini.readString(options, QStringLiteral("EyeSigma")).trimmed().toDouble(&eyeRead);
  s.eyeSigma = eyeRead ? eye : 0;
  s.nativeDialogs = ini.readBool(options, QStringLiteral("NativeDialogs"), s.nativeDialogs);
  s.recentPanelFiles = ReadRecent(ini, kRecentPanel);
  s.recentPictures = ReadRecent(ini, kRecentPicture);

  // `g` refers to `s.panel`, so the limits apply to the value returned. WriteAllSettings does not
  // write the Panel section, so a value corrected there is corrected and logged again at the next
  // read.
  const QStringList corrections = LimitPanelGeometry(g);
  for (const QString& c : corrections)
    qCWarning(lcSettings, "%ls: %ls", qUtf16Printable(iniPath), qUtf16Printable(c));
  if (report) *report = {ini.readProblem(), corrections};
  return s;
}

namespace {

// Expects held writes. The first failure returns at once and so skips writeHeld, which leaves the
// values gathered so far out of the file.
bool WriteAllSettings(ProfileFile& ini, const Settings& s) {
  const QString mainForm = QStringLiteral("MainForm");
  const QString directory = QStringLiteral("Directory");
  if (!ini.writeInteger(mainForm, QStringLiteral("Top"), s.top)) return false;
  if (!ini.writeInteger(mainForm, QStringLiteral("Left"), s.left)) return false;
  if (!ini.writeString(mainForm, QStringLiteral("Caption"), s.caption)) return false;
  if (!ini.writeBool(mainForm, QStringLiteral("InitMax"), s.initMax)) return false;
  if (!ini.writeString(directory, QStringLiteral("DirPicIn"), s.dirPicIn)) return false;
  if (!ini.writeString(directory, QStringLiteral("DirImg"), s.dirImg)) return false;
  for (const Channel& c : kChannels) {
    if (!WriteLevels(ini, QString::fromUtf16(c.section), s.panel.*c.table)) return false;
  }
  const QString options = QStringLiteral("Options");
  if (!ini.writeBool(options, QStringLiteral("StableFrames"), s.stableFrames)) return false;
  if (!ini.writeBool(options, QStringLiteral("DotsView"), s.dotsView)) return false;
  if (!WriteRecent(ini, kRecentPanel, s.recentPanelFiles)) return false;
  if (!WriteRecent(ini, kRecentPicture, s.recentPictures)) return false;
  return ini.writeHeld();
}

}  // namespace

bool WriteSettings(const QString& iniPath, const Settings& s, WriteCause* cause) {
  // One write of the whole file: a failure leaves it as it was, never with part of the values.
  ProfileFile ini(iniPath);
  // Has to precede the first write, since WriteAllSettings counts on its values being held until
  // its last line.
  ini.holdWrites();
  const bool written = WriteAllSettings(ini, s);
  // `cause` is filled on failure only; after a success the caller's object keeps what it had.
  if (!written && cause != nullptr) *cause = {ini.writeCauseKey(), ini.writeCause()};
  return written;
}

}  // namespace pv
