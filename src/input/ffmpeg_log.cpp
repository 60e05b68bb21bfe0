#include "input/ffmpeg_log.h"

#include <QLoggingCategory>

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace pv {
namespace {

Q_LOGGING_CATEGORY(lcFfmpeg, "pv.ffmpeg")

// Called on FFmpeg's threads, inside its C code: nothing may be thrown out of it. A line that cannot
// be logged when memory is short is dropped.
void LogCallback(void* avcl, int level, const char* fmt, va_list args) noexcept {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int prefix = 1;
  av_log_format_line(avcl, level, fmt, args, line, sizeof line, &prefix);
  try {
    qCDebug(lcFfmpeg, "%s", line);
  } catch (...) {
  }
}

}  // namespace

void RouteFfmpegMessagesToLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(LogCallback); });
}

}  // namespace pv
