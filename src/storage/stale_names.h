#pragma once
// Names of a process's own making in shared places (the private folder of NativeNames in the
// temporary folder, a hidden folder of new frames beside an export, a hidden new file beside its
// target) carry its process number, "PREFIX<pid>-<random>", so that a later run can remove those a
// killed process (kill -9) could not: a name is stale when this user owns it and no process has its
// number. Another user's names and those of a living process are never touched.
#include <QByteArray>

#include <sys/stat.h>

namespace pv {

// PREFIX, this process's number and "-": the start of such a name ("XXXXXX" after it for mkdtemp,
// or random letters).
QByteArray OwnFolderPrefix(const QByteArray& prefix);

// Which entries a stale folder may hold, by name and lstat; the folder is removed only when every
// entry went.
using StaleEntryTest = bool (*)(const char* name, const struct stat& status);

// Removes the stale folders named PREFIX<pid>-... in `folder`: the entries `removable` accepts in
// each, and in its folders `depth` levels down, then the folders. Returns how many folders went.
int RemoveStaleFolders(const QByteArray& folder, const QByteArray& prefix, StaleEntryTest removable,
                       int depth);

// Removes the stale regular files named PREFIX<pid>-... in `folder`; returns how many went.
int RemoveStaleFiles(const QByteArray& folder, const QByteArray& prefix);

}  // namespace pv
