#pragma once

#include <QString>

#include <exception>
#include <functional>

// Exception reporting: a log entry, a crash report file and the user-visible error
// handed to the shell, which ends the session. Any thread; silent while the program
// ends.

void ZQLogException(const QString& category, const QString& caller, const std::exception_ptr& e, bool show);
void ZQFehlerbehandlung(const QString& caller, const QString& title, const QString& text);

// Facts that higher layers contribute to crash reports; each may be left empty.
struct ZQCrashReportSources {
    std::function<QString()> osDescription;
    std::function<QString()> activeWindow;
    std::function<QString()> previousWindow;
};
// Main thread, before tasks run.
void ZQErrorReport_SetSources(ZQCrashReportSources sources);

// Writes a crash report into the error folder (or the program folder) and returns its
// path; empty when no folder is known or writing failed.
QString ZQErrorReport_WriteCrashReport(const QString& title, const QString& caller, const QString& report);

// "yyyyMMdd_HHmm_sszzz" and "HHmm_sszzz" of the local time now.
QString ZQDebug_FullTimeStamp();
QString ZQDebug_ShortTimeStamp();
