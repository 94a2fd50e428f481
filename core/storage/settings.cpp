#include "core/storage/settings.h"

#include "core/diagnostics/errorreport.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/storage/inifile.h"

#include <QFileInfo>

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace {

// Section of the local file whose keys hand whole sections to the central file.
QString switchSection()
{
    return u"VERWENDE_ZENTRAL_INIS"_s;
}

struct Target {
    QString path; // the file in the chosen folder
    QString name; // its name, for finding the central file of the same name
    int mode;     // effective mode: 0 (switchable), 1 (local only) or 2 (central only)
};

Target chooseFile(const QString& file, const QString& section, const QString& key, int mode)
{
    if (file.trimmed().isEmpty())
        throw EZQFile_IniExc(u"NoIniFile"_s);
    if (section.trimmed().isEmpty())
        throw EZQFile_IniExc(u"NoIniSector"_s);
    if (key.trimmed().isEmpty())
        throw EZQFile_IniExc(u"NoIniKey"_s);

    const qsizetype slash = file.lastIndexOf(u'/');
    const QString folder = file.left(slash + 1);
    const QString bareName = file.mid(slash + 1);
    if (bareName.isEmpty())
        throw EZQFile_IniExc(u"NoIniFile"_s);
    const QString name = inifile::withExtension(bareName, u".ini"_s);
    // A file named with its folder is exactly that file: nothing to redirect.
    if (!folder.isEmpty())
        return {folder + name, name, ZQIni_LocalOnly};

    const QString work = knownfolders::workFolder();
    if (mode == ZQIni_CentralOnly || work.isEmpty()) {
        const QString central = knownfolders::centralFolder();
        if (central.isEmpty())
            throw EZQFile_IniExc(u"NoIniPath"_s);
        return {central + name, name, ZQIni_CentralOnly};
    }
    return {work + name, name, mode == ZQIni_LocalOrCentral ? ZQIni_LocalOrCentral : ZQIni_LocalOnly};
}

// Central files belong to the administrator: the program uses them when they are
// there and never creates one.
QString centralFile(const QString& name)
{
    const QString central = knownfolders::centralFolder();
    if (central.isEmpty())
        throw EZQFile_IniExc(u"NoExeDirForZentralIni"_s);
    QString path = central + name;
    if (!QFileInfo::exists(path))
        throw EZQFile_IniExc_ZentralOK(u"ZentralIniNotExist>NoAutoCreate"_s);
    return path;
}

struct Entry {
    QString section;
    QString key;
    QString defaultValue;
};

// The file's content after every missing entry got its default. The lock is only taken
// when something is missing, which after the first start is the rare case.
IniDocument withDefaults(const QString& path, std::initializer_list<Entry> entries, inifile::Create create)
{
    IniDocument doc = inifile::read(path);
    bool complete = true;
    for (const Entry& e : entries)
        complete = complete && doc.contains(e.section, e.key);
    if (complete)
        return doc;
    try {
        inifile::update(
            path,
            [&](IniDocument& current) {
                bool changed = false;
                for (const Entry& e : entries) {
                    if (!current.contains(e.section, e.key)) {
                        current.setValue(e.section, e.key, e.defaultValue);
                        changed = true;
                    }
                }
                doc = current;
                return changed;
            },
            create);
    } catch (const EZQFile_IniExc&) {
        throw;
    } catch (...) {
        // A file that cannot take its defaults (a central file in a folder only the
        // administrator may write) is still read: the missing key reads as its default.
        ZQLogException(u"EXCEPTION"_s, u"CFileCtrl.IniFileRead"_s, std::current_exception(), false);
    }
    return doc;
}

bool redirected(const IniDocument& local, const QString& section)
{
    return local.value(switchSection(), section).value_or(QString()).trimmed() == u"1"_s;
}

// A default that is only an explanation ("** ...") reads as empty; an explanation
// after a value is cut off.
QString withoutComment(QString value)
{
    const qsizetype comment = value.indexOf(u"** "_s);
    if (comment >= 0)
        value.truncate(comment);
    return value.trimmed();
}

} // namespace

QString ZQIni_Read(const QString& file, const QString& section, const QString& key, int mode,
                   const QString& defaultValue)
{
    // Each file read replaces the result, so a failure in the central file leaves the
    // local value standing.
    QString result = defaultValue;
    try {
        ZQJumpScope scope(u"CFileCtrl.IniFileRead"_s, true);
        ZQJumpH_Info(file + u" ["_s + section + u"] "_s + key);
        const Target target = chooseFile(file, section, key, mode);
        switch (target.mode) {
        case ZQIni_CentralOnly: {
            const IniDocument central =
                withDefaults(centralFile(target.name), {{section, key, defaultValue}}, inifile::Create::Never);
            result = central.value(section, key).value_or(defaultValue);
            break;
        }
        case ZQIni_LocalOnly: {
            const IniDocument local =
                withDefaults(target.path, {{section, key, defaultValue}}, inifile::Create::Allowed);
            result = local.value(section, key).value_or(defaultValue);
            break;
        }
        default: {
            // The section's switch is written on first contact with "1": redirection is
            // the default, and the local file shows where to turn it off.
            const IniDocument local =
                withDefaults(target.path, {{section, key, defaultValue}, {switchSection(), section, u"1"_s}},
                             inifile::Create::Allowed);
            result = local.value(section, key).value_or(defaultValue);
            if (redirected(local, section)) {
                const IniDocument central =
                    withDefaults(centralFile(target.name), {{section, key, defaultValue}}, inifile::Create::Never);
                result = central.value(section, key).value_or(defaultValue);
            }
            break;
        }
        }
    } catch (...) {
        ZQLogException(u"EXCEPTION"_s, u"CFileCtrl.IniFileRead"_s, std::current_exception(), false);
    }
    return withoutComment(result);
}

namespace {

bool write(const QString& file, const QString& section, const QString& key, int mode, const QString& value,
           inifile::Access localAccess)
{
    try {
        ZQJumpScope scope(u"CFileCtrl.IniFileWrite"_s, true);
        ZQJumpH_Info(file + u" ["_s + section + u"] "_s + key);
        const Target target = chooseFile(file, section, key, mode);
        QString path = target.path;
        auto create = inifile::Create::Allowed;
        auto access = localAccess;
        if (target.mode == ZQIni_CentralOnly) {
            path = centralFile(target.name);
            create = inifile::Create::Never;
            access = inifile::Access::Keep;
        } else if (target.mode == ZQIni_LocalOrCentral) {
            const IniDocument local =
                withDefaults(target.path, {{switchSection(), section, u"1"_s}}, inifile::Create::Allowed);
            if (redirected(local, section)) {
                path = centralFile(target.name);
                create = inifile::Create::Never;
                access = inifile::Access::Keep;
            }
        }
        inifile::update(
            path,
            [&](IniDocument& doc) {
                if (doc.value(section, key) == value)
                    return false;
                doc.setValue(section, key, value);
                return true;
            },
            create, access);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool ZQIni_Write(const QString& file, const QString& section, const QString& key, int mode, const QString& value)
{
    return write(file, section, key, mode, value, inifile::Access::Keep);
}

bool ZQIni_WriteStoredPassword(const QString& file, const QString& section, const QString& key, int mode,
                               const QString& value)
{
    return write(file, section, key, mode, value, inifile::Access::OwnerOnly);
}
