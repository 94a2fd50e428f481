/*
 * Holds the program's folder paths in one mutex-guarded, never-destroyed record that is read and
 * written through member pointers. setWorkFolder derives all work sub-folders at once, and the
 * single setters override one entry. The session name, work-folder log and client hash are stored
 * as given.
 */
#include "core/diagnostics/knownfolders.h"

#include "core/threading/projectlock.h"
#include "platform/systemidentity.h"

#include <QFileInfo>

#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace knownfolders {

namespace {

struct Folders {
    ZQMutex mutex;
    QString work, errors, daten, bin, resources, debug, tmp, downloads;
    QString session, log, hash;
};

Folders& folders()
{
    static Folders* f = new Folders;
    return *f;
}

QString read(QString Folders::*member)
{
    Folders& f = folders();
    std::lock_guard lock(f.mutex);
    return f.*member;
}

void write(QString Folders::*member, const QString& value)
{
    Folders& f = folders();
    std::lock_guard lock(f.mutex);
    f.*member = value;
}

// Adds a trailing "/" but leaves an empty path empty, so an unset folder never turns into "/".
// Example: "/opt/x" gives "/opt/x/".
QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString programFile()
{
    // Resolved from the Linux /proc link once, on the first call, and kept for the rest of the
    // process.
    static const QString file = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return file;
}

QString programFolder()
{
    return platform::programFolder();
}

QString centralFolder()
{
    // The variable is read on every call, so a change takes effect at once.
    const QByteArray env = qgetenv("PELMORA_CENTRAL_DIR");
    return withSlash(env.isEmpty() ? u"/etc/pelmora/"_s : QString::fromLocal8Bit(env));
}

QString workFolder()
{
    return read(&Folders::work);
}

void setWorkFolder(const QString& folder)
{
    const QString work = withSlash(folder);
    // Example: "/data/w" gives work "/data/w/" and errors "/data/w/errorlog/". An empty folder
    // empties every sub-folder.
    auto sub = [&](const QString& name) { return work.isEmpty() ? QString() : work + name + u'/'; };
    Folders& f = folders();
    // One lock covers all fields, so a reader never sees the new work folder with old sub-folders.
    // A folder set earlier by setResourcesFolder or setErrorFolder is overwritten here.
    std::lock_guard lock(f.mutex);
    f.work = work;
    f.errors = sub(u"errorlog"_s);
    f.daten = sub(u"Daten"_s);
    f.bin = sub(u"BIN"_s);
    f.resources = sub(u"Resources"_s);
    f.debug = sub(u"Debug"_s);
    f.tmp = sub(u"tmp"_s);
    f.downloads = sub(u"Downloads"_s);
}

QString errorFolder()
{
    return read(&Folders::errors);
}
QString datenFolder()
{
    return read(&Folders::daten);
}
QString binFolder()
{
    return read(&Folders::bin);
}
QString resourcesFolder()
{
    return read(&Folders::resources);
}
QString debugFolder()
{
    return read(&Folders::debug);
}
QString tmpFolder()
{
    return read(&Folders::tmp);
}
QString downloadsFolder()
{
    return read(&Folders::downloads);
}
void setResourcesFolder(const QString& folder)
{
    write(&Folders::resources, withSlash(folder));
}
void setErrorFolder(const QString& folder)
{
    write(&Folders::errors, withSlash(folder));
}
QString sessionSubFolder()
{
    return read(&Folders::session);
}
void setSessionSubFolder(const QString& name)
{
    write(&Folders::session, name);
}
QString workFolderLog()
{
    return read(&Folders::log);
}
void setWorkFolderLog(const QString& log)
{
    write(&Folders::log, log);
}
QString clientHash()
{
    return read(&Folders::hash);
}
void setClientHash(const QString& hash)
{
    write(&Folders::hash, hash);
}

} // namespace knownfolders
