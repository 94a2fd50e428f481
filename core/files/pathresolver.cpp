/*
 * Turns path texts written by the server and the program into absolute local paths. ZQFile_Pfad
 * drops a leading "[APP]", passes link texts recognised by ZQFile_IstLink through unchanged, and
 * turns backslashes into slashes. It then expands the known placeholders, throws for anything left
 * unresolved or not absolute, and cleans the result.
 */
#include "core/files/pathresolver.h"

#include "core/diagnostics/knownfolders.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

bool ZQFile_IstLink(const QString& path)
{
    static const QString prefixes[] = {u"http://"_s, u"https://"_s, u"mailto:"_s, u"tel:"_s, u"geo:"_s, u"market://"_s};
    for (const QString& prefix : prefixes)
        if (path.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

QString ZQFile_Pfad(const QString& path)
{
    QString result = path;
    // Only this exact upper-case spelling, at the very start, is dropped.
    if (result.startsWith(u"[APP]"_s))
        result.remove(0, 5);
    // Links return before backslashes are replaced, so their text stays exactly as written.
    if (ZQFile_IstLink(result))
        return result;
    result.replace(u'\\', u'/');

    const QString session = knownfolders::sessionSubFolder();
    // The slash is added only when there is a session name, so an empty one adds nothing to
    // "*Temp*" and "*Download*".
    const QString sessionPart = session.isEmpty() ? QString() : session + u'/';
    const struct {
        QString placeholder;
        QString folder;
    } placeholders[] = {
        {u"*Home*"_s, knownfolders::workFolder()},   {u"*Bin*"_s, knownfolders::binFolder()},
        {u"*Daten*"_s, knownfolders::datenFolder()}, {u"*Resources*"_s, knownfolders::resourcesFolder()},
        {u"*Debug*"_s, knownfolders::debugFolder()}, {u"*Temp*"_s, knownfolders::tmpFolder() + sessionPart},
        {u"*Error*"_s, knownfolders::errorFolder()}, {u"*Download*"_s, knownfolders::downloadsFolder() + sessionPart},
    };
    for (const auto& p : placeholders)
        if (result.contains(p.placeholder, Qt::CaseInsensitive))
            result.replace(p.placeholder, p.folder, Qt::CaseInsensitive);

    // Any "*" left here is either a placeholder not in the table or a stray asterisk.
    if (result.contains(u'*'))
        throw EZQFile_Exception(u"<Error:angabe_ungueltig#pfadkennung><Info:pfadkennung#"_s + path + u">"_s);
    // "C:\..." and "\\server\share" come from other systems; only "/..." is a path here.
    if (!result.startsWith(u'/') || result.startsWith(u"//"_s))
        throw EZQFile_Exception(u"<Error:angabe_ungueltig#pfad_nicht_absolut><Info:pfad#"_s + path + u">"_s);
    // Clean "a//b", "a/./b" and "a/../b" so that equal paths compare equal, keeping a
    // trailing "/" that marks a folder.
    const bool folder = result.endsWith(u'/');
    result = QDir::cleanPath(result);
    // cleanPath drops the trailing slash: "/a/b/../c/" becomes "/a/c", and the flag restores it as
    // "/a/c/".
    if (folder && !result.endsWith(u'/'))
        result += u'/';
    return result;
}
