#pragma once
// FFmpeg's messages: its errors go to the logging category "pv.ffmpeg" instead of stderr, and
// nothing below an error is shown.

namespace pv {

// Installs the route once for the whole process; later calls do nothing.
void RouteFfmpegMessagesToLog();

}  // namespace pv
