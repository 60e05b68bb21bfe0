#pragma once
// Profile files (INI) with the semantics of the Windows profile functions: section and key names
// compared without regard to case, values read and written one at a time, every line the program
// does not touch kept as it is.
//
// Syntax: "[name]" opens a section; "key=value" lines belong to the last section opened; the value is
// everything after the first "=", trimmed. Lines starting with ";" are comments. Lines before the
// first section belong to no section. The first section of a name and its first key of a name win.
//
// The file is parsed once, on the first read or write, and kept for the lifetime of the object; a
// write updates the kept copy and rewrites the whole file through PendingFile, so a failed write leaves
// both the file and the kept copy as they were. A new key goes at the end of its section, a new
// section at the end of the file. The file is created by the first write when its folder exists.
//
// Files are UTF-8; a BOM is accepted, none is written. A file that is not valid UTF-8 is taken as
// Shift_JIS (code page 932) and written back as UTF-8. Files above kMaxFileBytes read as empty and
// refuse every write (so their content is never lost); lines longer than kMaxLineLength characters
// are kept but never parsed.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pv {

class ProfileFile {
 public:
  static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
  static constexpr qsizetype kMaxLineLength = 64 * 1024;  // characters

  explicit ProfileFile(QString path);

  const QString& path() const { return path_; }

  // Why a file that exists was not read (not a regular file, too large, unreadable); empty when it
  // was read or does not exist.
  QString readProblem() const;

  QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  // Decimal with an optional sign; a value that is missing, empty, not a number or outside 32 bits
  // gives the default.
  int readInteger(const QString& section, const QString& key, int defaultValue) const;
  // True when the value is a non-zero integer; a value that is not a number gives the default.
  bool readBool(const QString& section, const QString& key, bool defaultValue) const;
  bool hasSection(const QString& section) const;
  bool hasKey(const QString& section, const QString& key) const;

  // False when the file cannot be written (folder missing, read-only file, disk error, a file too
  // large or unreadable to be kept intact) or when a name is not usable: empty, or holding a line
  // break, or "]" (section) / "=" (key), or a key starting with "[" or ";". Line breaks in a value
  // are written as spaces.
  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInteger(const QString& section, const QString& key, int value);
  bool writeBool(const QString& section, const QString& key, bool value);  // "1" or "0"

  // Between holdWrites() and writeHeld() the writes change the kept copy only; writeHeld() then
  // writes the file once with all of them. When that fails, the file and the kept copy stay as they
  // were at holdWrites().
  void holdWrites();
  bool writeHeld();

  // Why the last write that failed on the file did not reach it: a key of the catalogue's
  // [WriteFailure] section (empty for a cause without one) and its English text.
  QString writeCauseKey() const { return causeKey_; }
  QString writeCause() const { return cause_; }

 private:
  struct Line {
    QString text;        // as in the file, without its line break
    int section = -1;    // index into sections_, -1 before the first section
    bool parsed = true;  // false for lines too long to look at
  };
  struct Section {
    QString name;
    int headerLine = -1;
  };
  struct Content {
    std::vector<Line> lines;
    std::vector<Section> sections;
    bool crlf = false;  // the file's lines end with CR LF
  };

  void load() const;
  static std::optional<int> findSection(const Content& c, const QString& section);
  static std::optional<int> findKeyLine(const Content& c, int section, const QString& key);
  bool save(const Content& content) const;

  QString path_;
  mutable bool loaded_ = false;
  mutable bool writable_ = true;  // false when the file exists but could not be read whole
  mutable QString readProblem_;
  mutable Content content_;
  mutable QString causeKey_;
  mutable QString cause_;
  std::optional<Content> held_;  // the kept copy at holdWrites(), while writes are held
};

}  // namespace pv
