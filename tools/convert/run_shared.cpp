/*
 * Turns codec results into messages and exit statuses, holds a run's outputs until they can be put
 * in place together, and finds the panel settings. Outputs are first added, which opens their
 * files, then given their bytes by the caller, and last committed in one call. Failures go through
 * the reporter, whose return value becomes the exit status.
 */
#include "run_shared.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

#include "imaging/error_numbers.h"
#include "settings/companion.h"
#include "settings/settings.h"

namespace pv::convert {

using namespace Qt::Literals::StringLiterals;

QString CodecErrorText(int code) {
  switch (code) {
    case kErrorOpen:
      return u"cannot be opened or created"_s;
    case kErrorSize:
      return u"its size cannot be determined"_s;
    case kErrorCheckByte:
      return u"is damaged (check byte mismatch)"_s;
    case kErrorMalformed:
      return u"is malformed or too short"_s;
    case kErrorWrite:
      return u"could not be written completely"_s;
    case kErrorBits:
      return u"has an unsupported number of bits per dot"_s;
    case kErrorFrameTooLarge:
      return u"cannot hold the frames: the panel is larger than 256 x 256 dots"_s;
    case kErrorNotLoaded:
      return u"holds no frames"_s;
    case kErrorNoMemory:
      return u"not enough memory for its frames"_s;
    default:
      return u"failed"_s;
  }
}

// Running out of memory leaves with the status of kErrorNotLoaded, while CodecErrorText still
// gives it a text of its own. Other codes, 0 included, pass unchanged.
int CodecStatus(int code) { return code == kErrorNoMemory ? kErrorNotLoaded : code; }

RunOutputs::Output* RunOutputs::add(const QString& name, bool panel, const QString& newFileFolder) {
  auto output = std::make_unique<Output>();
  output->name = name;
  // An output to the standard stream gets no PendingFile; the null `file` is what commit() later
  // tells it by.
  if (name != QString::fromUtf16(kStandardStream)) {
    output->file = std::make_unique<PendingFile>(name);
    output->file->setNewFileFolder(newFileFolder);
    if (!output->file->open()) {
      status_ = report_.error(
          kErrorOpen, output->file->refused()
                          ? u"%1: not a regular file; it is not replaced"_s.arg(name)
                          : u"%1: %2: %3"_s.arg(name, CodecErrorText(kErrorOpen), output->file->errorText()));
      return nullptr;
    }
  }
  // The pointer is taken before the move. It stays good as the lists grow, since they hold owning
  // pointers and not the outputs themselves.
  Output* added = output.get();
  (panel ? panel_ : outputs_).push_back(std::move(output));
  return added;
}

// With files a and b, a panel file p and standard output, the order is: write and sync all files,
// beforeAll, commit a and b, beforePanel, commit p, then standard output. The hooks return 0 or an
// errno, and the first failure ends the sequence.
int RunOutputs::commit(const std::function<int()>& beforeAll, const std::function<int()>& beforePanel) {
  std::vector<Output*> all;
  for (auto* list : {&outputs_, &panel_})
    for (const auto& output : *list) all.push_back(output.get());
  // All bytes are on disk before the first name changes, so a full disk is met while no file has
  // been committed.
  for (Output* output : all) {
    if (output->file && !(output->file->write(output->bytes) && output->file->sync()))
      return writeFailed(*output);
  }
  const auto framesFailed = [this](int error) {
    return report_.error(kErrorWrite,
                         u"the frames: %1: %2"_s.arg(CodecErrorText(kErrorWrite), StorageErrorText(error)));
  };
  if (beforeAll)
    if (const int error = beforeAll(); error != 0) return framesFailed(error);
  for (Output* output : all) {
    if (output == firstPanel() && beforePanel)
      if (const int error = beforePanel(); error != 0) return framesFailed(error);
    if (output->file && !output->file->commit()) return writeFailed(*output);
  }
  // Without a panel file the loop above never reaches the hook, so it runs here, after the other
  // files.
  if (panel_.empty() && beforePanel)
    if (const int error = beforePanel(); error != 0)
      return report_.error(kErrorWrite,
                           u"the frames: %1: %2"_s.arg(CodecErrorText(kErrorWrite), StorageErrorText(error)));
  // Standard output comes last because bytes sent there cannot be taken back.
  for (Output* output : all) {
    int error = 0;
    if (!output->file && !WriteAll(context_.outputFd, output->bytes, &error))
      return report_.error(kErrorWrite, u"standard output: %1: %2"_s.arg(CodecErrorText(kErrorWrite),
                                                                         StorageErrorText(error)));
  }
  return 0;
}

// Needs an output with a file; commit() calls it only after testing for one.
int RunOutputs::writeFailed(const Output& output) {
  return report_.error(
      kErrorWrite, u"%1: %2: %3"_s.arg(output.name, CodecErrorText(kErrorWrite), output.file->errorText()));
}

// Encodes in memory; an empty result means failure, which the caller must check.
QByteArray PngBytes(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!QImageWriter(&buffer, "png").write(picture)) return {};
  return bytes;
}

QString CompanionExecutable(const ConvertContext& context) {
  return QDir(QFileInfo(context.executablePath).absolutePath()).filePath(u"picvane"_s);
}

// A settings file named in the options must exist and be readable, or the run ends. The companion
// program's file is optional: when it is absent the defaults stand, and when it is unreadable only
// a note is printed.
int ReadPanel(const ConvertOptions& o, const ConvertContext& context, Reporter& report, PanelGeometry& panel,
              double* eyeSigma) {
  // Set first, so that the caller has the default panel and a sigma of 0 when no file is read.
  panel = PanelGeometry{};
  if (eyeSigma) *eyeSigma = 0;
  SettingsReport found;
  if (!o.settingsFile.isEmpty()) {
    if (!QFileInfo::exists(o.settingsFile))
      return report.error(kErrorNotLoaded, u"%1: the settings file was not found"_s.arg(o.settingsFile));
    const Settings read = ReadSettings(o.settingsFile, &found);
    panel = read.panel;
    if (eyeSigma) *eyeSigma = read.eyeSigma;
    if (!found.unreadable.isEmpty())
      return report.error(kErrorNotLoaded, u"%1: the settings file cannot be read: %2"_s.arg(
                                               o.settingsFile, found.unreadable));
  } else if (const QString ini = SettingsFileToRead(CompanionExecutable(context)); !ini.isEmpty()) {
    const Settings read = ReadSettings(ini, &found);
    panel = read.panel;
    if (eyeSigma) *eyeSigma = read.eyeSigma;
    if (!found.unreadable.isEmpty())
      report.line(u"note: %1 cannot be read (%2); the default panel is used"_s.arg(ini, found.unreadable));
  }
  // Holds the corrections of whichever file was read, and is empty when there was none.
  for (const QString& correction : found.corrections) report.line(u"note: "_s + correction);
  return 0;
}

}  // namespace pv::convert
