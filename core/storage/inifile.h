#pragma once

#include "core/base/exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The project's own INI files. Unlike QSettings they store values verbatim (no
// escaping, no change of key case), so a file written here reads the same in any text
// editor and in the other clients of the system. Section and key names compare without
// regard to case and keep the spelling they were first written with. Comment lines
// (";" or "#") and lines this reader does not understand survive every rewrite.

PELMORA_DECLARE_EXCEPTION(EZQIniFileError, EZQException);

// The lines of one INI file. Not thread-safe; each call works on its own copy.
class IniDocument {
public:
    // UTF-8, with or without byte-order mark; lines end in LF or CR LF.
    static IniDocument fromBytes(const QByteArray& bytes);
    // UTF-8 without byte-order mark, every line ending in LF.
    QByteArray toBytes() const;

    bool hasSection(const QString& section) const;
    bool contains(const QString& section, const QString& key) const { return value(section, key).has_value(); }
    // The text after the first "=" exactly as stored (blanks included); nothing when the
    // key is missing. A key that appears twice yields its first occurrence.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Replaces the value of an existing key in place or adds the key at the end of its
    // section (the section at the end of the file when it is new). Throws
    // EZQIniFileError for names and values that would not read back as given.
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QByteArray raw; // without line end
        Kind kind = Kind::Other;
        QString name;          // section or key name, trimmed
        qsizetype equals = -1; // byte index of "=" in raw for keys
    };

    static Line parseLine(QByteArray raw);
    // Index of the key line, or -1.
    qsizetype findKey(const QString& section, const QString& key) const;

    QList<Line> FLines;
};

// Files on disk. Any thread. Reading needs no lock because writers replace a file by
// renaming a complete new one over it; updates are serialised between threads and
// between processes by an exclusive lock on the sibling file "." name ".lock", which
// stays in place (deleting it would let two writers lock different files).
namespace inifile {

// name with the extension added unless it already ends with it (without regard to
// case); the extension's leading dot is supplied when it is missing.
QString withExtension(const QString& name, QString extension);

// The file's content; an empty document when the file does not exist. Throws
// EZQIniFileError when the file exists but cannot be read.
IniDocument read(const QString& path);

enum class Create { Allowed, Never };
// Keep: an existing file keeps its mode. OwnerOnly: the written file has mode 0600
// whatever mode it had, for a change that puts a stored password into it.
enum class Access { Keep, OwnerOnly };

// Locked read-modify-write: change sees the current content and returns whether it
// changed it; only then is the file replaced (written beside it, flushed, renamed
// over it). A new file gets mode 0600, because settings files may hold stored
// passwords; an existing file's mode follows access. With Create::Never a missing file
// is an error. Returns whether the file was written; throws EZQIniFileError on failure
// (and passes on what change throws, leaving the file untouched). change must not call
// back into this namespace.
bool update(const QString& path, const std::function<bool(IniDocument&)>& change, Create create = Create::Allowed,
            Access access = Access::Keep);

} // namespace inifile
