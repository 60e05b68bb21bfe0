#pragma once
// The input "-": standard input copied to a temporary file whose extension names what its content
// is, since the loader chooses its decoder by the name. The content is recognised from its first
// bytes before the rest is copied, and the copy is capped.
#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

#include "storage/removal_on_signal.h"

namespace pv::convert {

// The extension (without the dot) of a picture or movie recognised by the first bytes of its
// content: the magic of PNG, JPEG, BMP, GIF, WebP, TIFF and AVI, else the container libavformat's
// probe finds in them; empty when neither knows it.
QString ExtensionOfContent(const QByteArray& head);

struct SpooledInput {
  std::unique_ptr<QTemporaryFile> file;  // removed with it
  QString path;                          // the file to load; empty on failure
  QString problem;                       // why it failed, for the message
  RemovalOnSignal removal;               // the file goes with a signal too
};

// Reads the descriptor to its end, at most `maxMiB` MiB and never more than the temporary folder
// has room for less a margin, into a temporary file named after its content.
SpooledInput SpoolInput(int fd, qint64 maxMiB);

}  // namespace pv::convert
