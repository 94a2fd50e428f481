#include "core/files/fileops.h"

#include "core/diagnostics/jumphistory.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Options are words separated by ";" ("NV_OK;PRUEFE_WRITE_PERM;").
bool hasOption(const QString& options, const QString& word)
{
    const QStringList words = options.split(u';');
    for (const QString& w : words)
        if (w.trimmed().compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// A parameter the server left out reads as empty: the operation then reports the
// unusable path like any other.
QString ZQFile_ServerFunktion(const QString& name, const QStringList& params)
{
    ZQJumpScope scope(u"CFileCtrl.ServerFunktion"_s);
    const QString function = name.toUpper();
    const QString file = params.value(0);
    if (function == u"ZQFILE_DATEI_PRUEFEN"_s) {
        QString path = file;
        const QString options = params.value(1);
        return ZQFile_DateiPruefen(path, !hasOption(options, u"NV_OK"_s), hasOption(options, u"PRUEFE_WRITE_PERM"_s));
    }
    if (function == u"ZQFILE_DATEI_HASH"_s)
        return ZQFile_DateiHash(file);
    if (function == u"ZQFILE_DATEI_PRUEFEINVERWENDUNG"_s)
        return ZQFile_InVerwendung(file);
    if (function == u"ZQFILE_DATEI_KOPIEREN"_s) {
        bool isNumber = false;
        int seconds = params.value(2).trimmed().toInt(&isNumber);
        if (!isNumber || seconds < 0)
            seconds = 3;
        seconds = std::min(seconds, 24 * 60 * 60);
        return ZQFile_DateiKopieren(file, params.value(1), seconds * 1000);
    }
    if (function == u"ZQFILE_DATEI_SCHLIESSEN"_s)
        return ZQFile_FensterSchliessen(file);
    if (function == u"ZQFILE_DATEI_LOESCHEN"_s)
        return ZQFile_DateiLoeschen(file, !hasOption(params.value(1), u"NV_OK"_s), 3000);
    return u"Funktion '"_s + name + u"' nicht definiert!"_s;
}
