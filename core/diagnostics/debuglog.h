#pragma once

#include <QString>
#include <QStringList>

// Category-filtered log entries, written only while a debug mode is active.
// The debug log object registers itself here when it is created; before that (and
// after it is gone) every entry is dropped. Any thread.
class IZQDebugLog {
public:
    virtual ~IZQDebugLog() = default;
    // A debug mode is active and the category is switched on.
    virtual bool Enabled(const QString& category) const = 0;
    virtual void WriteToConsole(const QString& category, const QString& caller, const QString& text, bool toMain) = 0;
};

// Main thread. The log object must outlive its registration.
void ZQDebug_Register(IZQDebugLog* log);

// Lets callers skip building an entry that would be dropped.
bool ZQDebug_Enabled(const QString& category);
void ZQDebug_Write(const QString& category, const QString& caller, const QString& text, bool toMain = false);
void ZQDebug_WriteLines(const QString& category, const QString& caller, const QStringList& lines, bool toMain = false);
