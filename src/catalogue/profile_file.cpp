/*
 * Parses an INI file into a list of lines plus an index of section headers, answers look-ups from
 * that copy and rebuilds the whole file from it. Look-ups and edits go through load(), which does
 * its work once. writeString() edits a second copy and adopts it only when save() succeeds, or at
 * once while writes are held; writeHeld() then saves everything together or returns to the copy
 * that holdWrites() took. Integers and booleans travel through the string functions.
 */
#include "catalogue/profile_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "catalogue/cp932.h"
#include "storage/pending_file.h"

namespace pv {

namespace {

Q_LOGGING_CATEGORY(lcProfile, "pv.profile")

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsComment(const QString& trimmed) { return trimmed.startsWith(u';'); }

bool IsSectionHeader(const QString& trimmed) { return trimmed.startsWith(u'['); }

// "[Form] x" gives "Form", since text after the first "]" is dropped; "[Form" without a bracket
// gives "Form" as well.
QString SectionName(const QString& trimmed) {
  const qsizetype close = trimmed.indexOf(u']');
  return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

bool HasLineBreak(const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); }

// A "]" inside the name would end it early when the header is read back.
bool UsableSectionName(const QString& s) {
  return !s.trimmed().isEmpty() && !HasLineBreak(s) && !s.contains(u']');
}

// An "=" in the key would move the split between key and value; a leading "[" or ";" would make
// the line read back as a header or a comment.
bool UsableKeyName(const QString& s) {
  const QString t = s.trimmed();
  return !t.isEmpty() && !HasLineBreak(s) && !s.contains(u'=') && !t.startsWith(u'[') && !t.startsWith(u';');
}

}  // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

void ProfileFile::load() const {
  if (loaded_) return;
  // Set before reading, so a read that failed is not tried again by the next call.
  loaded_ = true;
  content_ = {};
  writable_ = true;
  readProblem_.clear();

  const QFileInfo info(path_);
  // A missing file leaves empty but writable content, which is what lets the first write create
  // it.
  if (!info.exists()) return;
  const auto refuse = [this](const QString& why) {
    qCWarning(lcProfile) << "not read:" << path_ << why;
    readProblem_ = why;
    writable_ = false;
  };
  const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
  if (!info.isFile()) return refuse(QStringLiteral("not a regular file"));
  if (info.size() > kMaxFileBytes) return refuse(tooLarge);
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  // In pieces, so that a file that grows after the size check still stops at the limit.
  QByteArray bytes;
  // One byte more than the stated size, so an unchanged file normally arrives in one piece. The
  // cap in the loop allows at most one byte above the limit, enough to show that the file is too
  // large.
  qint64 want = info.size() + 1;
  while (bytes.size() <= kMaxFileBytes) {
    const QByteArray piece = file.read(std::min<qint64>(want, kMaxFileBytes + 1 - bytes.size()));
    if (piece.isEmpty()) break;
    bytes += piece;
    want = 64 * 1024;
  }
  if (bytes.size() > kMaxFileBytes) return refuse(tooLarge);
  // read() returns nothing both at the end and on a failure; only the error state tells a complete
  // file from a partial one.
  if (file.error() != QFileDevice::NoError) return refuse(file.errorString());
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

  QString text = DecodeCompanionText(bytes);
  // Further byte order marks would turn into one on the next write; drop them all now.
  qsizetype marks = 0;
  while (marks < text.size() && text.at(marks) == QChar(0xFEFF)) ++marks;
  text.remove(0, marks);
  const qsizetype firstBreak = text.indexOf(u'\n');
  // The first line break decides for the whole file: "a\r\nb\n" counts as CR LF, and the next save
  // ends both lines that way.
  content_.crlf = firstBreak > 0 && text.at(firstBreak - 1) == u'\r';

  QStringList rows = text.split(u'\n');
  // "a\nb\n" splits into "a", "b" and an empty row. Keeping that row would add a blank line at
  // every save, because save() ends each line with a break.
  if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();  // the final line break
  content_.lines.reserve(static_cast<size_t>(rows.size()));
  int current = -1;
  for (QString& row : rows) {
    if (row.endsWith(u'\r')) row.chop(1);
    Line line;
    line.parsed = row.size() <= kMaxLineLength;
    if (line.parsed) {
      const QString trimmed = row.trimmed();
      if (IsSectionHeader(trimmed)) {
        // The header's own line is pushed further down, so the present line count is already its
        // index.
        content_.sections.push_back({SectionName(trimmed), static_cast<int>(content_.lines.size())});
        current = static_cast<int>(content_.sections.size()) - 1;
      }
    } else {
      qCWarning(lcProfile) << "line" << content_.lines.size() + 1 << "of" << path_ << "is too long; ignored";
    }
    // A header line carries the index of the section it opens, so the lines of one section form an
    // unbroken run. findKeyLine() and the insertion in writeString() depend on that.
    line.section = current;
    line.text = std::move(row);
    content_.lines.push_back(std::move(line));
  }
}

std::optional<int> ProfileFile::findSection(const Content& c, const QString& section) {
  const QString name = section.trimmed();
  for (size_t i = 0; i < c.sections.size(); ++i) {
    if (SameName(c.sections[i].name, name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Searches from below the header to the first line of another section, so a later section of the
// same name is not looked at. `section` must be a valid index, as findSection() returns it.
std::optional<int> ProfileFile::findKeyLine(const Content& c, int section, const QString& key) {
  const QString name = key.trimmed();
  const size_t first = static_cast<size_t>(c.sections[static_cast<size_t>(section)].headerLine) + 1;
  for (size_t i = first; i < c.lines.size() && c.lines[i].section == section; ++i) {
    const Line& line = c.lines[i];
    if (!line.parsed) continue;
    const qsizetype eq = line.text.indexOf(u'=');
    if (eq < 0) continue;
    const QString lineKey = line.text.left(eq).trimmed();
    if (IsComment(lineKey)) continue;
    if (SameName(lineKey, name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

bool ProfileFile::hasSection(const QString& section) const {
  load();
  return findSection(content_, section).has_value();
}

bool ProfileFile::hasKey(const QString& section, const QString& key) const {
  load();
  const auto s = findSection(content_, section);
  return s && findKeyLine(content_, *s, key);
}

QString ProfileFile::readProblem() const {
  load();
  return readProblem_;
}

QString ProfileFile::readString(const QString& section, const QString& key,
                                const QString& defaultValue) const {
  load();
  const auto s = findSection(content_, section);
  if (!s) return defaultValue;
  const auto line = findKeyLine(content_, *s, key);
  if (!line) return defaultValue;
  const QString& text = content_.lines[static_cast<size_t>(*line)].text;
  // findKeyLine() returns only lines holding "=", so the index is valid; "k = a=b" gives "a=b".
  const QString value = text.mid(text.indexOf(u'=') + 1).trimmed();
  // A value enclosed in matching quotation marks loses them and keeps the spaces inside.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

int ProfileFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
  // The empty default fails the conversion below, so a missing key and a malformed number both end
  // at defaultValue.
  const QString value = readString(section, key);
  bool ok = false;
  const int number = value.toInt(&ok, 10);
  return ok ? number : defaultValue;
}

// "2" and "-1" are true and "0" is false; "yes" is not a number and gives the default.
bool ProfileFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
  return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
  if (!UsableSectionName(section) || !UsableKeyName(key)) {
    qCWarning(lcProfile) << "refused to write an unusable name" << section << key;
    return false;
  }
  load();
  if (!writable_) return false;

  QString clean = value;
  // A line break left in the value would start a new line in the file, which could read back as
  // another key or section.
  clean.replace(u'\r', u' ').replace(u'\n', u' ');

  Content next = content_;
  if (const auto s = findSection(next, section)) {
    if (const auto lineIndex = findKeyLine(next, *s, key)) {
      // The key and the spacing around "=" stay as they were.
      Line& line = next.lines[static_cast<size_t>(*lineIndex)];
      // For "k = old" this stops at index 4, so "k = " is kept and only the value is replaced.
      qsizetype valueStart = line.text.indexOf(u'=') + 1;
      while (valueStart < line.text.size() && line.text.at(valueStart).isSpace()) ++valueStart;
      line.text = line.text.left(valueStart) + clean;
    } else {
      // After the section's last line that is not blank.
      size_t last = static_cast<size_t>(next.sections[static_cast<size_t>(*s)].headerLine);
      // Blank lines at the end of the section stay below the new key. With the header at 0, a key
      // at 1, a blank line at 2 and the next header at 3, the key goes in at 2.
      for (size_t i = last + 1; i < next.lines.size() && next.lines[i].section == *s; ++i) {
        if (!next.lines[i].text.trimmed().isEmpty()) last = i;
      }
      const size_t at = last + 1;
      next.lines.insert(next.lines.begin() + static_cast<std::ptrdiff_t>(at),
                        Line{key.trimmed() + u'=' + clean, *s, true});
      // The insertion moved the lines below it down by one; header indices not moved along would
      // point at the wrong lines. In the example above, 3 becomes 4.
      for (Section& other : next.sections) {
        if (other.headerLine >= static_cast<int>(at)) ++other.headerLine;
      }
    }
  } else {
    // Both indices are taken before the pushes, so they name the section and header line about to
    // be added.
    const int index = static_cast<int>(next.sections.size());
    next.sections.push_back({section.trimmed(), static_cast<int>(next.lines.size())});
    next.lines.push_back(Line{u'[' + section.trimmed() + u']', index, true});
    next.lines.push_back(Line{key.trimmed() + u'=' + clean, index, true});
  }

  if (!held_ && !save(next)) return false;
  content_ = std::move(next);
  return true;
}

// Loading first makes the restore point the file's real content. Calling this again before
// writeHeld() moves the restore point to the present copy.
void ProfileFile::holdWrites() {
  load();
  held_ = content_;
}

// The hold ends whether or not the save succeeds. Without a hold there is nothing to write, and
// the result is true.
bool ProfileFile::writeHeld() {
  if (!held_) return true;
  const bool saved = writable_ && save(content_);
  if (!saved) content_ = *held_;
  held_.reset();
  return saved;
}

bool ProfileFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

bool ProfileFile::writeBool(const QString& section, const QString& key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ProfileFile::save(const Content& content) const {
  const QFileInfo info(path_);
  // Both tests are needed: isWritable() asks about the current user and can be true for root even
  // when the owner's write bit is off.
  if (info.exists() &&
      (!info.isFile() || !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))) {
    qCWarning(lcProfile) << "cannot write" << path_ << "(read-only)";
    causeKey_ = info.isFile() ? QStringLiteral("NoPermission") : QStringLiteral("NotRegular");
    cause_ = info.isFile() ? StorageErrorText(EACCES) : QStringLiteral("not a regular file");
    return false;
  }
  const QString lineBreak = content.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QString text;
  for (const Line& line : content.lines) {
    text += line.text;
    text += lineBreak;
  }
  const QByteArray bytes = text.toUtf8();
  // The same limit as in load(), so a saved file can be read again. Text that came from code page
  // 932 can grow here, as many of its two-byte characters take three in UTF-8.
  if (bytes.size() > kMaxFileBytes) {
    qCWarning(lcProfile) << "cannot write" << path_ << "(it would grow too large)";
    causeKey_ = QStringLiteral("FileTooLarge");
    cause_ = StorageErrorText(EFBIG);
    return false;
  }
  PendingFile file(path_);
  // The steps stop at the first failure, and the error texts are fetched before `file` goes out of
  // scope.
  if (!file.open() || !file.write(bytes) || !file.commit()) {
    qCWarning(lcProfile) << "cannot write" << path_ << file.errorText();
    causeKey_ = file.errorKey();
    cause_ = file.errorText();
    return false;
  }
  // Only a successful save clears the cause; writes refused before save() leave it as it was.
  causeKey_.clear();
  cause_.clear();
  return true;
}

}  // namespace pv
