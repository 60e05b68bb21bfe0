/*
 * Makes file names that Qt cannot decode and encode unchanged reachable through symbolic links in
 * a private temporary folder. nameOf records each new link twice: in the object's own list, used
 * for reuse, display and cleanup, and in a process-wide map under a mutex, where BytesOf finds the
 * original bytes from any thread. The destructor takes the links out of the map before it deletes
 * them from disk.
 */
#include "storage/native_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include <sys/stat.h>
#include <unistd.h>

#include "storage/stale_names.h"

namespace pv {

namespace {

using namespace Qt::Literals::StringLiterals;

// The bytes as an absolute name, so that the link points at them from its own folder.
QByteArray AbsoluteBytes(const QByteArray& bytes) {
  if (bytes.startsWith('/')) return bytes;
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here)) return bytes;
  return QByteArray(here) + '/' + bytes;
}

// Every living link's bytes, for PendingFile (which may be handed a link's name on any thread).
std::mutex gLinksMutex;
// Callers hold gLinksMutex for as long as they use the returned map or an iterator into it.
std::unordered_map<QString, QByteArray>& LinkBytes() {
  static std::unordered_map<QString, QByteArray> links;
  return links;
}

}  // namespace

// In UTF-8 a lone byte 0x83 decodes to U+FFFD, which encodes as EF BF BD, so the comparison fails.
bool NativeNames::Keeps(const QByteArray& bytes) { return QFile::encodeName(QFile::decodeName(bytes)) == bytes; }

namespace {

QByteArray TemporaryFolder() { return QFile::encodeName(QDir::tempPath()); }

constexpr char kFolderPrefix[] = "picvane-names-";

// A stale private folder holds its numbered folders, each with one link.
bool IsLink(const char*, const struct stat& status) { return S_ISLNK(status.st_mode); }

}  // namespace

NativeNames::NativeNames() { RemoveStale(); }

int NativeNames::RemoveStale() { return RemoveStaleFolders(TemporaryFolder(), kFolderPrefix, IsLink, 1); }

NativeNames::~NativeNames() { removeAll(); }

void NativeNames::removeAll() {
  {
    const std::lock_guard lock(gLinksMutex);
    for (const auto& l : links_) LinkBytes().erase(l->link);
  }
  // From the inside out, because rmdir removes only empty folders: link, numbered folder, then the
  // private folder.
  for (const auto& l : links_) {
    ::unlink(QFile::encodeName(l->link).constData());
    ::rmdir(l->folder.constData());
  }
  links_.clear();
  if (!folder_.isEmpty()) ::rmdir(folder_.constData());
  folderRemoval_.reset();
}

QString NativeNames::nameOf(const QByteArray& bytes) {
  const QString decoded = QFile::decodeName(bytes);
  if (Keeps(bytes)) return decoded;
  const QByteArray absolute = AbsoluteBytes(bytes);
  // Compares absolute bytes, so a relative name and its absolute spelling share one link.
  for (const auto& l : links_)
    if (l->bytes == absolute) return l->link;
  if (folder_.isEmpty()) {
    // mkdtemp fills in the X's in place, so `pattern` then holds the real name. On failure
    // `folder_` stays empty and the next call tries again.
    QByteArray pattern = TemporaryFolder() + '/' + OwnFolderPrefix(kFolderPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) return decoded;
    folder_ = pattern;
    folderRemoval_ = RemovalOnSignal(folder_, RemovalOnSignal::Kind::kFolder);
  }
  // One folder per name, so that the link can carry the decoded file name itself.
  auto l = std::make_unique<Link>();
  l->bytes = absolute;
  l->decoded = decoded;
  // The first link goes in folder "1". A failed attempt adds nothing to `links_`, so its number is
  // used again.
  l->folder = folder_ + '/' + QByteArray::number(links_.size() + 1);
  if (::mkdir(l->folder.constData(), 0700) != 0) return decoded;
  l->folderRemoval = RemovalOnSignal(l->folder, RemovalOnSignal::Kind::kFolder);
  QString file = QFileInfo(decoded).fileName();
  // A name ending in a slash has no file name part, and the link needs one.
  if (file.isEmpty()) file = u"name"_s;
  l->link = QFile::decodeName(l->folder) + u'/' + file;
  const QByteArray linkBytes = QFile::encodeName(l->link);
  // Set up before the link is made, so there is no moment when the link exists without it.
  l->linkRemoval = RemovalOnSignal(linkBytes, RemovalOnSignal::Kind::kFile);
  if (::symlink(absolute.constData(), linkBytes.constData()) != 0) {
    ::rmdir(l->folder.constData());
    return decoded;
  }
  {
    const std::lock_guard lock(gLinksMutex);
    LinkBytes()[l->link] = absolute;
  }
  // Copied first, because `l` is null after the move.
  const QString link = l->link;
  links_.push_back(std::move(l));
  return link;
}

QString NativeNames::shown(const QString& name) const {
  for (const auto& l : links_)
    if (l->link == name) return l->decoded;
  return name;
}

QString NativeNames::shownIn(QString text) const {
  // No link is the beginning of another, since each has its own numbered folder: "/1/" does not
  // match within "/10/".
  for (const auto& l : links_) text.replace(l->link, l->decoded);
  return text;
}

QByteArray NativeNames::BytesOf(const QString& name) {
  {
    const std::lock_guard lock(gLinksMutex);
    const auto found = LinkBytes().find(name);
    // The bytes are copied while the lock is held, so a link removed afterwards does not affect
    // the result.
    if (found != LinkBytes().end()) return found->second;
  }
  return QFile::encodeName(name);
}

}  // namespace pv
