// Arbitrary bytes as a settings or catalogue file: reads of sections, keys and lists, then one write
// into a copy, whose result must read back and must leave the other values alone.
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "catalogue/message_catalogue.h"
#include "catalogue/profile_file.h"

namespace {

void Put(const QString& path, const uint8_t* data, size_t size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) std::abort();
  f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("pv.*=false"));
    return true;
  }();
  (void)quiet;
  // On a memory file system where there is one: every write of a profile file is synced to disk.
  static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm"))
                               ? QStringLiteral("/dev/shm/pv-profile-fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/pv-profile-fuzz-XXXXXX"));
  const QString input = dir.filePath(QStringLiteral("input.MSG"));
  const QString copy = dir.filePath(QStringLiteral("copy.INI"));
  Put(input, data, size);

  const pv::ProfileFile ini(input);
  const QString caption = ini.readString(QStringLiteral("MainForm"), QStringLiteral("Caption"));
  (void)ini.readInteger(QStringLiteral("Red"), QStringLiteral("Colors"), 4);
  (void)ini.readBool(QStringLiteral("mainform"), QStringLiteral("INITMAX"), false);
  (void)ini.hasSection(QStringLiteral("Panel"));

  const pv::MessageCatalogue catalogue(input);
  const QStringList effects = catalogue.list(QStringLiteral("Effect"));
  Check(effects.size() <= pv::MessageCatalogue::kMaxListItems);
  std::array<QString, 14> errors;
  const int refused = catalogue.fillTable(QStringLiteral("Errors"), errors);
  Check(refused >= 0);
  (void)catalogue.text(QStringLiteral("Caption"), QStringLiteral("ConfirmCaption"),
                       QStringLiteral("Confirm"));

  Put(copy, data, size);
  pv::ProfileFile target(copy);
  const QString before = target.readString(QStringLiteral("MainForm"), QStringLiteral("Caption"));
  Check(before == caption);
  if (target.writeInteger(QStringLiteral("Red"), QStringLiteral("1"), 170)) {
    Check(target.readInteger(QStringLiteral("Red"), QStringLiteral("1"), 0) == 170);
    const pv::ProfileFile reopened(copy);
    Check(reopened.readInteger(QStringLiteral("Red"), QStringLiteral("1"), 0) == 170);
    Check(reopened.readString(QStringLiteral("MainForm"), QStringLiteral("Caption")) == caption);
  }
  return 0;
}
