#pragma once
// The benchmarks' view of their own memory: a field of /proc/self/status and the peak resident
// size set back to the current one, so that a peak tells of one step.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace pv::bench {

// The value of a "Key:  N kB" line of /proc/self/status (VmRSS, VmHWM, ...); -1 without it.
inline long long StatusKb(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(key) + ':';
  for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Sets the peak resident size (VmHWM) back to the current one.
inline bool ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

inline double MiB(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace pv::bench
