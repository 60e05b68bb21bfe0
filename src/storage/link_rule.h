#pragma once
// The rule for symbolic links at a name the program writes (a file, an export folder): a link is
// followed only when it belongs to the user or to the owner of the folder holding it, as the
// kernel's protected-symlinks rule has it for sticky folders, here in every folder and whatever the
// system's setting (another user could plant one in a shared folder to redirect the write); a link
// to a name that does not exist is never followed to make it.
#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace pv {

enum class LinkRefusal { kNone, kForeignLink, kDanglingLink };

struct FollowedName {
  QByteArray name;      // where the links lead: the name itself when it is no link
  bool exists = false;  // `name` exists (as something other than a link); its lstat in `status`
  struct stat status {};
  LinkRefusal refusal = LinkRefusal::kNone;
  int error = 0;  // the errno of a failed call (ELOOP for too many links)
  bool ok() const { return refusal == LinkRefusal::kNone && error == 0; }
};

// Follows the links at the end of `name` (its last part; the folders before it are the system's
// to resolve) under the rule above.
FollowedName FollowLinks(const QByteArray& name);

// The refusal for a message ("it is a symbolic link of another user, which is not followed") and
// its key in the catalogue's [WriteFailure] section.
QString LinkRefusalText(LinkRefusal refusal);
QString LinkRefusalKey(LinkRefusal refusal);

}  // namespace pv
