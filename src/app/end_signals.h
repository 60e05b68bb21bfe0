#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, the terminal going away) carried
// into the event loop: the handler writes the signal's number into a pipe, a socket notifier reads
// it on the user-interface thread and runs `onSignal` there, outside the handler.
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace pv {

class EndSignals final : public QObject {
 public:
  // Installs the handlers; a second object while one exists installs nothing.
  explicit EndSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;
  // Puts back the handlers that were there before.
  ~EndSignals() override;

  bool installed() const { return notifier_ != nullptr; }

 private:
  void Read();

  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace pv
