#pragma once
// Write failures put in at one system call of the write path (PendingFile): a full disk from the
// n-th write on, an input/output error at the n-th write, sync, close or rename, a file that cannot
// be created. With the rule every kept file keeps: after a failure each file is the old one or the
// complete new one, and no temporary file is left.
#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pv::test {

enum class WriteStep { kCreate, kWrite, kSync, kClose, kRename };

struct WriteFault {
  WriteStep step = WriteStep::kWrite;
  int nth = 1;    // the call of that step that fails, from 1
  int error = 0;  // its errno; ENOSPC on a write: that write is cut short and the disk stays full
  std::string name() const;
};

// Puts counting (and, given a fault, failing) calls in place for its lifetime.
class WriteFaultScope {
 public:
  WriteFaultScope();
  explicit WriteFaultScope(const WriteFault& fault);
  ~WriteFaultScope();
  WriteFaultScope(const WriteFaultScope&) = delete;
  WriteFaultScope& operator=(const WriteFaultScope&) = delete;

  int calls(WriteStep step) const;
  bool reached() const;  // the fault's call was made
};

// Every fault at every call a run made, as counted by a scope without a fault over the same run.
std::vector<WriteFault> EveryFault(const WriteFaultScope& counted);

// The regular files under a folder: name relative to it -> content.
using FileContents = std::map<QString, QByteArray>;
FileContents FilesIn(const QString& folder);

// Empty when every file of `now` is as in `before` or as in `complete` and no other file is there;
// else what breaks the rule.
std::string OldOrComplete(const FileContents& before, const FileContents& complete, const FileContents& now);

// Makes the folder hold exactly these files: others are removed, missing folders made.
void PutFiles(const QString& folder, const FileContents& files);

struct FaultRun {
  WriteFault fault;
  int result = 0;    // what `write` returned
  QString message;   // what `write` said
  bool reached = false;
  std::string rule;  // OldOrComplete of the files after it; empty when kept
};

// Runs `write` once without a fault from the files `before` in `folder` (what it leaves are the
// complete new files, in *complete), then once for every fault of every call it made, each time
// from the files `before`. `write` returns its result and sets its message.
using FaultedWrite = std::function<int(QString& message)>;
std::vector<FaultRun> RunEveryFault(const QString& folder, const FileContents& before, const FaultedWrite& write,
                                    FileContents* complete);

}  // namespace pv::test
