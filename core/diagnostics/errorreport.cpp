/*
 * Turns exceptions and error texts into a debug log entry, a crash report file and a call of the
 * shell's error hook. ZQLogException flattens the exception chain into text and passes it to
 * ZQFehlerbehandlung. That function picks a title from the caller, writes the report through
 * ZQErrorReport_WriteCrashReport and then hands a user text to the hook. Report sources set by
 * ZQErrorReport_SetSources are shared between threads behind sourcesMutex.
 */
#include "core/diagnostics/errorreport.h"

#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/diagnostics/language.h"
#include "core/diagnostics/ownerfile.h"
#include "core/diagnostics/shellhooks.h"
#include "core/threading/projectlock.h"
#include "platform/systemidentity.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

ZQMutex sourcesMutex;
ZQCrashReportSources reportSources;

// Copies the chosen source under the mutex and calls it outside. A slow source therefore holds no
// lock, and a concurrent ZQErrorReport_SetSources cannot replace it mid-call. An unset source
// gives an empty string.
QString fromSource(std::function<QString()> ZQCrashReportSources::*member)
{
    std::function<QString()> source;
    {
        std::lock_guard lock(sourcesMutex);
        source = reportSources.*member;
    }
    return source ? source() : QString();
}

// Caller names that change the default title and mark an error as critical.
const QString kStartQueueCaller = u"*QT*TMain.Main_Activate|DelayedStart"_s;
const QString kAppExceptionCaller = u"TMain.AppException"_s;

} // namespace

void ZQErrorReport_SetSources(ZQCrashReportSources sources)
{
    std::lock_guard lock(sourcesMutex);
    reportSources = std::move(sources);
}

QString ZQDebug_FullTimeStamp()
{
    return QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmm_sszzz"_s);
}

QString ZQDebug_ShortTimeStamp()
{
    return QDateTime::currentDateTime().toString(u"HHmm_sszzz"_s);
}

void ZQLogException(const QString& category, const QString& caller, const std::exception_ptr& e, bool show)
{
    // Once ZQMain_Beenden reports true, nothing is logged or shown.
    if (ZQMain_Beenden())
        return;
    ZQJumpScope scope(u"ZQLogException"_s);
    const QList<ZQExceptionLevel> chain = ZQExceptionChain(e);
    if (chain.isEmpty())
        return;
    const ZQExceptionLevel& outer = chain.first();
    // The debug entry carries only the outermost exception and is written with toMain set.
    if (ZQDebug_Enabled(category))
        ZQDebug_Write(u"EXCEPTION"_s, caller, category + u" | "_s + outer.className + u" | "_s + outer.message, true);
    if (!show)
        return;
    QString text = u"Exception (Class: "_s + outer.className + u"): "_s + outer.message + appinfo::LineMarker;
    // Each inner exception follows after an empty line, numbered from 1.
    for (qsizetype n = 1; n < chain.size(); ++n)
        text += appinfo::LineMarker + u"InnerException "_s + QString::number(n) + u" (Class: "_s +
                chain.at(n).className + u"): "_s + chain.at(n).message + appinfo::LineMarker;
    // The empty title lets ZQFehlerbehandlung choose one from the caller.
    ZQFehlerbehandlung(caller, QString(), text);
}

void ZQFehlerbehandlung(const QString& caller, const QString& title, const QString& text)
{
    if (ZQMain_Beenden())
        return;
    ZQJumpScope scope(u"ZQFehlerbehandlung"_s);
    ZQJumpH_Info(u"fehler_text="_s + text);
    QString reportTitle = title;
    if (reportTitle.isEmpty()) {
        if (caller == kAppExceptionCaller)
            reportTitle = u"Unerwarteter Systemfehler"_s;
        else if (caller == kStartQueueCaller)
            reportTitle = u"Fehler bei der App-Initialisierung"_s;
        else
            reportTitle = u"Systemfehler"_s;
    }
    // The file gets CR LF line ends, while the user text below keeps the line marker.
    QString report = text;
    report.replace(appinfo::LineMarker, appinfo::CrLf);
    // The report is written before the hook runs, and even when no hook is set.
    ZQErrorReport_WriteCrashReport(reportTitle, caller, report);

    const auto hooks = ZQMain_Hooks();
    if (!hooks->OnSystemfehler)
        return;
    QString userTitle = reportTitle + u" (@"_s + caller + u")"_s;
    QString userText = text;
    // Outside a test environment the user gets only the generic language texts, not the technical
    // title and text.
    if (shellvalues::TestUmgebung().isEmpty()) {
        userTitle = ZQSprache_GetText(u"ERROR_SYSTEM"_s);
        userText = ZQSprache_GetText(u"ERROR_MSG"_s) + appinfo::LineMarker;
    }
    // These three callers count as critical. Their extra text receives the caller and the raw text
    // as parameters.
    const bool critical =
        caller == kStartQueueCaller || caller == u"CFileCtrl.Create"_s || caller == kAppExceptionCaller;
    if (critical)
        userText += appinfo::LineMarker + ZQSprache_GetText(u"ERROR_MSG_CRIT"_s, caller, text);
    hooks->OnSystemfehler(userTitle, userText, critical);
}

QString ZQErrorReport_WriteCrashReport(const QString& title, const QString& caller, const QString& report)
{
    QString folder = knownfolders::errorFolder();
    if (folder.isEmpty())
        folder = platform::programFolder();
    if (folder.isEmpty())
        return {}; // "Kein Pfad für Absturz-/Dump-Protokoll definiert!": nowhere to write

    // A non-empty text from the registered source wins over the platform's product name.
    const QString osDescription = [] {
        const QString fromInfo = fromSource(&ZQCrashReportSources::osDescription);
        return fromInfo.isEmpty() ? QSysInfo::prettyProductName() : fromInfo;
    }();
    const QStringList lines{
        u"----- "_s + title + u" -----"_s,
        u"Server-User/-Verteileraktion: "_s + shellvalues::VertProg(),
        u"Aufruf/Funktion: "_s + caller,
        u"Fehler:"_s,
        report,
        QString(),
        u"----- Device-Infos -----"_s,
        u"Software: "_s + appinfo::AppName,
        u"OS: "_s + osDescription,
        u"Client-Version: "_s + appinfo::ClientVersion,
        u"UserLoggedIn: "_s + shellvalues::UserLoggedIn(),
        u"DeviceID: "_s + shellvalues::DeviceID(),
        u"SessionID: "_s + shellvalues::SessionID(),
        u"NID: "_s + platform::computerName(),
        u"Who: "_s + platform::userName(),
        u"Testumg.: "_s + shellvalues::TestUmgebung(),
        QString(),
        u"----- Object-Controller -----"_s,
        u"Verteilerprogramm: "_s + shellvalues::VertProg(),
        u"Aktives Fenster/Programm(?): "_s + fromSource(&ZQCrashReportSources::activeWindow),
        u"Zuvor aktives Fenster: "_s + fromSource(&ZQCrashReportSources::previousWindow),
        QString(),
        u"----- Programmstack / Threads -----"_s,
        ZQJumpH_DumpAll(),
    };
    QString content = lines.join(appinfo::CrLf);
    // Stored as UTF-16: the FF FE byte order mark, then two bytes for each 16-bit unit of the
    // string.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(content.utf16()), content.size() * 2);

    // Two reports within one millisecond must not overwrite each other.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Attempt 0 has no suffix, and later attempts add "_1" to "_49". The time stamp is taken
        // again on each attempt.
        QString path = folder + u"appcrash_"_s + ZQDebug_FullTimeStamp() +
                       (attempt ? u"_"_s + QString::number(attempt) : QString()) + u".txt"_s;
        QFile file(path);
        // A non-empty result means the open failed. NewOnly fails on an existing file, so that
        // case tries the next name; any other failure gives up.
        if (!ZQFile_OpenOwnerOnly(file, QIODevice::WriteOnly | QIODevice::NewOnly).isEmpty()) {
            if (file.exists())
                continue;
            return {};
        }
        // A short write leaves no partial report behind.
        if (file.write(bytes) != bytes.size()) {
            file.remove();
            return {};
        }
        return path;
    }
    // All fifty names were taken, so there is no report and the path is empty.
    return {};
}
