#pragma once
// The --export-png folder. Its frames are made as files without a name beside it, linked into a
// fresh hidden folder in the commit and put in place as one set: renamed to the name when there is
// no folder yet, exchanged with the folder there when it holds nothing but frames (the old set then
// goes), so that a kill leaves the old set or the new one. A folder that holds other files gets the
// frames one by one. The folders that hold it are made in the commit where they do not exist, and
// removed again unless the run succeeds.
//
// A symbolic link at the name is followed under the write path's rule (its user's or its folder
// owner's, never to make a folder that does not exist). The hidden folder's name carries the
// process number, so that a run into the same place removes those of this user's killed runs.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "storage/removal_on_signal.h"

namespace pv::convert {

class ExportFolder {
 public:
  ExportFolder() = default;
  ExportFolder(const ExportFolder&) = delete;
  ExportFolder& operator=(const ExportFolder&) = delete;
  ~ExportFolder();

  // The start of the hidden folders' names.
  static constexpr char kFreshPrefix[] = ".picvane-frames-";

  // Checks the folder `path` names; empty, or why it cannot be written ("it is a symbolic link of
  // another user, which is not followed").
  QString Prepare(const QString& path);
  // The name of a frame's file (a file name in the folder), for PendingFile.
  QString FilePath(const QString& name);
  // Where the frames' new files are made until the commit: the folder beside which the set goes.
  QString NewFileFolder() const { return fresh_.isEmpty() ? QString() : newFilesName_; }
  // Makes the folders that hold it and the fresh folder for the frames' commit; 0 or the errno.
  int MakeFresh();
  // Puts the fresh set in place once its frames are; the errno of a failure, else 0.
  int PutInPlace();
  // After a successful run: the folders made stay, the old set goes.
  void Keep();

 private:
  QString NameFor(const QByteArray& folder);
  int MakeMissing();

  QByteArray folder_;   // the folder the frames go to, its links followed
  QByteArray holder_;   // the folder that holds it
  QString holderName_;  // `holder_` as a name for PendingFile
  QString newFilesName_;  // where the frames' new files are made until the commit, for PendingFile
  QByteArray fresh_;    // the hidden folder of the new set; empty for frames one by one
  bool wantFresh_ = false;
  bool exchange_ = false;
  RemovalOnSignal freshRemoval_;
  std::vector<QByteArray> missing_;  // folders that hold it, to be made in the commit, outermost first
  std::vector<QByteArray> made_;     // folders made for the run, outermost first
  std::vector<int> handles_;      // folders open for names that are not UTF-8
};

}  // namespace pv::convert
