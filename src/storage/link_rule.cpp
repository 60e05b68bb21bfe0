#include "storage/link_rule.h"

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace pv {

namespace {

// The folder part of a name with its separator; empty for a bare name.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash < 0 ? QByteArray() : path.left(slash + 1);
}

// True when the link at `path` (its lstat in `link`) belongs to this user or to its folder's owner.
bool MayFollow(const QByteArray& path, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  const QByteArray folder = FolderOf(path);
  struct stat holder {};
  return ::stat(folder.isEmpty() ? "." : folder.constData(), &holder) == 0 && holder.st_uid == link.st_uid;
}

}  // namespace

FollowedName FollowLinks(const QByteArray& name) {
  FollowedName f;
  QByteArray at = name;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.constData(), &st) != 0) {
      if (errno != ENOENT) {
        f.error = errno;
      } else if (links > 0) {
        f.refusal = LinkRefusal::kDanglingLink;
      }
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      f.status = st;
      f.exists = true;
      break;
    }
    if (links >= 40) {
      f.error = ELOOP;
      break;
    }
    if (!MayFollow(at, st)) {
      f.refusal = LinkRefusal::kForeignLink;
      break;
    }
    char pointed[PATH_MAX];
    const ssize_t n = ::readlink(at.constData(), pointed, sizeof pointed);
    if (n < 0 || n == 0 || n >= static_cast<ssize_t>(sizeof pointed)) {
      f.error = n < 0 ? errno : ENAMETOOLONG;
      break;
    }
    const QByteArray to(pointed, n);
    at = to.startsWith('/') ? to : FolderOf(at) + to;
  }
  f.name = at;
  return f;
}

namespace {

// The words of each refusal, in the order of LinkRefusal: catalogue key, English text.
struct RefusalWords {
  const char16_t* key;
  const char16_t* text;
};
constexpr RefusalWords kRefusalWords[] = {
    {u"", u""},
    {u"ForeignLink", u"it is a symbolic link of another user, which is not followed"},
    {u"DanglingLink", u"it is a symbolic link to a file that does not exist, which is not followed"},
};

}  // namespace

QString LinkRefusalText(LinkRefusal refusal) {
  return QString::fromUtf16(kRefusalWords[static_cast<int>(refusal)].text);
}

QString LinkRefusalKey(LinkRefusal refusal) {
  return QString::fromUtf16(kRefusalWords[static_cast<int>(refusal)].key);
}

}  // namespace pv
