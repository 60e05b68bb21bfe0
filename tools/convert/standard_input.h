#pragma once
// The input "-": standard input copied to a temporary file whose extension names what its content
// is, since the loader chooses its decoder by the name.
#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

#include "storage/removal_on_signal.h"

namespace pv::convert {

// The extension (without the dot) of a picture or movie recognised by its content: the magic of
// PNG, JPEG, BMP, GIF, WebP, TIFF and AVI in its first bytes, else the container libavformat finds
// in the file; empty when neither knows it.
QString ExtensionOfContent(const QByteArray& head, const QString& file);

struct SpooledInput {
  std::unique_ptr<QTemporaryFile> file;  // removed with it
  QString path;                          // the file to load; empty on failure
  QString problem;                       // why it failed, for the message
  RemovalOnSignal removal;               // the file goes with a signal too
};

// Reads the descriptor to its end into a temporary file named after its content.
SpooledInput SpoolInput(int fd);

}  // namespace pv::convert
