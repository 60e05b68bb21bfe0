#pragma once
// Recently used files: the window's own short lists (kept in the settings) and the desktop's list,
// the freedesktop.org desktop bookmark file $XDG_DATA_HOME/recently-used.xbel that file dialogs,
// file managers and the desktop's "recent" views read.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pv {

// `list` with `path` moved to (or put at) the front, each file once, at most `kept` of them.
QStringList WithRecentFile(QStringList list, const QString& path, int kept);

// The desktop's list: $XDG_DATA_HOME/recently-used.xbel (~/.local/share/recently-used.xbel).
QString DesktopRecentListPath();

// Adds `files` to the bookmark file at `xbelPath` as used by Picvane at `now`: a file already
// listed gets its times renewed and Picvane's count raised, a new one is added with its MIME type.
// Every other entry and application stays as it was. The file is written through the one write
// path (a kill leaves the old file); a file that exists but is not a bookmark file (not XML, too
// large) is left alone. False when nothing could be written.
bool NoteDesktopRecentFiles(const QString& xbelPath, const QStringList& files, const QDateTime& now);

}  // namespace pv
