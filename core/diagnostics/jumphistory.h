#pragma once

#include <QString>

// The jump history: every thread keeps a stack of the operations it is inside and a
// short history of recent enters and leaves; a global history interleaves all threads.
// Always on and cheap; written into every crash report. Any thread.

void ZQJumpH_Enter(const QString& name, bool noHistory = false);
void ZQJumpH_Leave(const QString& name, bool noHistory = false);
// Adds information to the current level of the calling thread.
void ZQJumpH_Info(const QString& text);
void ZQJumpH_InfoObj(const QString& name, const void* object);

// Dump of one thread ("GLOBAL" or empty for the global history) or of everything.
QString ZQJumpH_DumpThread(const QString& threadIdText, bool withStack, bool withHistory);
QString ZQJumpH_DumpAll();

// Current depth of the calling thread (0 outside any operation).
int ZQJumpH_Level();

// Enters on construction, leaves on destruction (also when an exception passes).
class ZQJumpScope {
public:
    explicit ZQJumpScope(QString name, bool noHistory = false);
    ~ZQJumpScope();
    ZQJumpScope(const ZQJumpScope&) = delete;
    ZQJumpScope& operator=(const ZQJumpScope&) = delete;

    // Leave without a history line instead of the default.
    void setLeaveWithoutHistory() { FLeaveNoHistory = true; }

private:
    QString FName;
    bool FLeaveNoHistory;
};
