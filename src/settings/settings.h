#pragma once
// The settings file (companion ".INI"): window placement, panel geometry, folders, the web address of
// ready-made animations, the level tables, the read-ahead memory budget and the recent files. Read once at
// start, written back once at a confirmed close; the Panel, URL and Memory sections are never written.
#include <QString>
#include <QStringList>

#include "panel/panel_geometry.h"

namespace pv {

// The folder the file dialogs open in when the settings name none: the user's Pictures folder, or
// the home folder when the desktop has none.
QString DefaultPictureFolder();

inline constexpr char16_t kDefaultAnimeUrl[] = u"https://picvane.example/";

struct Settings {
  int top = 100;
  int left = 100;
  QString caption = QStringLiteral("Default Caption");
  bool initMax = false;
  PanelGeometry panel;
  QString dirPicIn = DefaultPictureFolder();
  QString dirImg = DefaultPictureFolder();
  QString animeUrl = QString::fromUtf16(kDefaultAnimeUrl);
  // [Memory] ReadAheadBudgetMB: the movie read-ahead's memory budget in MiB; 0 (also for a value
  // missing, not a number or below 0) leaves the program's default.
  int readAheadBudgetMB = 0;
  // [Options] StableFrames: the creation's "stable across frames" choice; DotsView: the mono views
  // in the device's dots look.
  bool stableFrames = false;
  bool dotsView = false;
  // [Options] EyeSigma: the eye width in dots that the optimised dithering works with, as written
  // (a decimal number); 0 when missing or not a number. Read only: the window does not write it.
  double eyeSigma = 0;
  // [Options] NativeDialogs: 0 keeps Qt's own file dialogs in place of the desktop's. Read, never
  // written (a hand-set key stays).
  bool nativeDialogs = true;
  // [Recent] Panel1.., Picture1..: the panel files and the pictures and movies used last, newest
  // first, at most kRecentFilesKept of each.
  QStringList recentPanelFiles;
  QStringList recentPictures;
};

inline constexpr int kRecentFilesKept = 8;

// What reading found besides the values.
struct SettingsReport {
  QString unreadable;       // why a file that exists was not read; empty when it was read or is missing
  QStringList corrections;  // hand-edited panel values brought into range (LimitPanelGeometry)
};

// Missing file, missing keys and values that are not numbers give the defaults of Settings. A level
// count above 4 is taken as 4; levels at an index at or above the count are 0 (a count of 0 or less
// reads no level). The panel geometry is limited to what the program works with, each correction
// logged; `report`, when given, receives the corrections and a reason the file was not read.
Settings ReadSettings(const QString& iniPath, SettingsReport* report = nullptr);

// Writes MainForm (Top, Left, Caption, InitMax), Directory (DirPicIn, DirImg), the level tables
// (Red, Green, Blue: Colors, then levels 0 to Colors - 1), Options (StableFrames, DotsView) and the
// recent lists (Recent: only the keys a list fills, and those of a longer list before it, emptied),
// in this order, in one write of the file. False when it cannot be written; the file then stays as it
// was, and `cause`, when given, says why.
struct WriteCause {
  QString key;   // of the catalogue's [WriteFailure] section; empty for a cause without one
  QString text;  // in English
};
bool WriteSettings(const QString& iniPath, const Settings& settings, WriteCause* cause = nullptr);

}  // namespace pv
