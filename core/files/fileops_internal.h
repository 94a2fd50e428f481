#pragma once

#include "core/base/appinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

// Shared pieces of the file and folder operations. Everything here works on resolved
// paths: a name read from a folder may contain "*" or "\", which the path resolver
// would take for a placeholder or a separator, so listed entries never go through it
// again. Any thread.
namespace fileops {

inline constexpr QChar M = appinfo::LineMarker;
inline const QString OK = QStringLiteral("OK");

// The operating system's text for an errno value (in the user's language where the
// system has one).
QString osText(int error);
QByteArray native(const QString& path);
// stat or lstat; null when the entry cannot be read.
struct stat* statOf(const QString& path, struct stat& st, bool followLinks);

// Sleeps between retries. False (without sleeping) while the program ends, so that
// retry loops give up at once.
bool pause(int ms);

// A real folder, following a symbolic link given as the path itself.
bool isFolder(const QString& path);
// Something that a file operation can act on: anything but a real folder. A symbolic
// link (also one to a folder, or a dangling one) is such an entry, the link itself.
bool entryExists(const QString& path);
// Up to and including the last "/".
QString folderOf(const QString& file);
QString nameOf(const QString& file);

// Resolves placeholders; false with the resolver's marker text (empty for a link, which
// is no file) when the path is unusable.
bool resolvePath(QString& path, QString& error);
// The result of a file check whose path could not be resolved.
QString invalidFile(const QString& file, const QString& error);
// A file check's result re-labelled for a copy or move: "#datei>" becomes "#<role>>",
// and its value marker for the file is dropped (the caller names both files itself).
QString withRole(const QString& checkText, const QString& file, const QString& role);

QString checkFolder(const QString& folder, bool create, bool writeTest);
QString checkFile(const QString& file, bool mustExist, bool writeTest);
QString checkTarget(const QString& target, bool deleteExisting);
QString deleteFile(const QString& file, bool missingIsError, int timeoutMs);

enum class Transfer { Copy, Move };
// The copy and the move: source and target as the caller wrote them; with resolve false
// they are resolved already.
QString transferFile(Transfer mode, const QString& source, const QString& target, int timeoutMs, bool resolve);
// Two spellings, links or hard links of one file.
bool sameFile(const QString& a, const QString& b);

// One attempt each, with the system's error text on failure. The copy replaces the
// target only when complete and keeps the source's permissions and last write; the move
// renames, and across file systems copies (a link as a link) and removes the source.
bool copyFile(const QString& source, const QString& target, QString& error);
bool moveFile(const QString& source, const QString& target, QString& error);

// Writes bytes to a new file beside target and renames it into place, so that a
// failure leaves an existing target as it was.
bool writeFileReplacing(const QString& target, const QByteArray& bytes, QString& error);

// One entry of a folder, described by the entry itself (symbolic links not followed).
struct FolderEntry {
    QString name;
    bool isFolder = false; // a real folder; a link to a folder is not one
    qint64 size = 0;
    qint64 mtimeMs = 0;
};
// Sorted by name; empty when the folder cannot be read.
QList<FolderEntry> listFolder(const QString& folder);

QString scanFolder(const QString& folder, bool recursive, bool withDetails, QStringList& list);
QString clearFolder(const QString& folder, bool removeFolder, bool recursive, int keepDays);

} // namespace fileops
