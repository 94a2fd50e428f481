/*
 * Maps the server's ZQFILE_ command names onto the file operations. ZQFile_ServerFunktion
 * upper-cases the name, finds its row in kFunctions and passes the parameter list to a small
 * adapter that reads positional parameters and option words before calling the matching ZQFile_
 * function. An unknown name gets a plain text naming it instead of a marker.
 */
#include "core/files/fileops.h"

#include "core/diagnostics/jumphistory.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Options are words separated by ";" ("NV_OK;PRUEFE_WRITE_PERM;").
bool hasOption(const QString& options, const QString& word)
{
    // Words are trimmed and compared without case; empty words from a trailing ";" never match.
    const QStringList words = options.split(u';');
    for (const QString& w : words)
        if (w.trimmed().compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString checkFile(const QStringList& params)
{
    QString path = params.value(0);
    const QString options = params.value(1);
    // NV_OK lets a missing file pass; PRUEFE_WRITE_PERM adds the write probe.
    return ZQFile_DateiPruefen(path, !hasOption(options, u"NV_OK"_s), hasOption(options, u"PRUEFE_WRITE_PERM"_s));
}

QString hashFile(const QStringList& params)
{
    return ZQFile_DateiHash(params.value(0));
}

QString fileInUse(const QStringList& params)
{
    return ZQFile_InVerwendung(params.value(0));
}

QString copyFile(const QStringList& params)
{
    bool isNumber = false;
    int seconds = params.value(2).trimmed().toInt(&isNumber);
    // A missing, non-numeric or negative value gives 3 s; the cap of one day keeps seconds * 1000
    // (at most 86,400,000) inside int.
    if (!isNumber || seconds < 0)
        seconds = 3;
    seconds = std::min(seconds, 24 * 60 * 60);
    return ZQFile_DateiKopieren(params.value(0), params.value(1), seconds * 1000);
}

QString closeFileWindow(const QStringList& params)
{
    return ZQFile_FensterSchliessen(params.value(0));
}

QString deleteFile(const QStringList& params)
{
    // Deletion always retries for up to 3000 ms.
    return ZQFile_DateiLoeschen(params.value(0), !hasOption(params.value(1), u"NV_OK"_s), 3000);
}

const struct {
    QStringView name;
    QString (*run)(const QStringList& params);
} kFunctions[] = {
    {u"ZQFILE_DATEI_PRUEFEN", checkFile},
    {u"ZQFILE_DATEI_HASH", hashFile},
    {u"ZQFILE_DATEI_PRUEFEINVERWENDUNG", fileInUse},
    {u"ZQFILE_DATEI_KOPIEREN", copyFile},
    {u"ZQFILE_DATEI_SCHLIESSEN", closeFileWindow},
    {u"ZQFILE_DATEI_LOESCHEN", deleteFile},
};

} // namespace

// A parameter the server left out reads as empty: the operation then reports the
// unusable path like any other.
QString ZQFile_ServerFunktion(const QString& name, const QStringList& params)
{
    ZQJumpScope scope(u"CFileCtrl.ServerFunktion"_s);
    // Rows are written in upper case, so the command name matches in any case.
    const QString function = name.toUpper();
    for (const auto& row : kFunctions)
        if (row.name == function)
            return row.run(params);
    return u"Funktion '"_s + name + u"' nicht definiert!"_s;
}
