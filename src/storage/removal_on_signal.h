#pragma once
// Names that a signal ending the program must not leave behind (a hidden temporary beside an
// output, the private folder of NativeNames, a copy of standard input): each is registered while
// it exists, and the handler of SIGINT, SIGTERM and SIGHUP removes what is registered before the
// program ends as the signal would have ended it. The table is fixed and written without locks, so
// the handler may read it at any moment.
#include <QByteArray>

namespace pv {

class RemovalOnSignal {
 public:
  // A file; an empty folder once its files are gone; a folder whose files (not folders) go with it.
  enum class Kind { kFile, kFolder, kFolderOfFiles };

  RemovalOnSignal() = default;
  // Registers `path`. Best effort: with the table full the name is not registered.
  RemovalOnSignal(const QByteArray& path, Kind kind);
  ~RemovalOnSignal() { reset(); }
  RemovalOnSignal(RemovalOnSignal&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  RemovalOnSignal& operator=(RemovalOnSignal&& other) noexcept;
  RemovalOnSignal(const RemovalOnSignal&) = delete;
  RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

  // Unregisters the name (it was removed or put in place).
  void reset();

 private:
  int slot_ = -1;
};

// Removes every registered name: files first, then folders, deepest first. Async-signal-safe, for a
// handler of a program's own.
void RemoveRegisteredNames();

// Installs handlers of SIGINT, SIGTERM and SIGHUP that remove the registered names and then end
// the program by the signal (its exit status says which).
void RemoveRegisteredNamesOnSignals();

}  // namespace pv
