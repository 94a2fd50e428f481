#pragma once

#include "core/tasks/tasks.h"

#include <QString>

#include <memory>

class CZQAppServices;
class IZQAppWindow;

// A session's end and the next session's start. The first end claims it (any thread);
// on the main thread the services are reset, the end's message shows, and the welcome
// then logs in again or ends the program. The program-end flag lives here because every
// layer asks it, from any thread, also while the window goes away.
class CZQSessionLifecycle {
public:
    CZQSessionLifecycle(CZQAppServices& services, IZQAppWindow& window);
    ~CZQSessionLifecycle();
    CZQSessionLifecycle(const CZQSessionLifecycle&) = delete;
    CZQSessionLifecycle& operator=(const CZQSessionLifecycle&) = delete;

    // The program or its session is ending. Any thread.
    static bool Ending();
    static void SetEnding(bool value);
    // Claims the session's end: true for the first caller since the last login, false
    // for every later one. Any thread.
    static bool ClaimEnd();

    // The claimed end on the main thread: the services reset, the end's message (when
    // it has a title and a text), then the welcome, which ends the program.
    void ResetSession(const QString& titel, const QString& text);
    // The session's first step: logs in again, or ends the program after a session end
    // that asked for no restart.
    void WillkommenShow();
    void GoToLogin();

    // An exception nothing caught: the next welcome ends the session for good.
    void MarkSystemError() { FSystemError = true; }
    bool SystemError() const { return FSystemError; }
    bool SessionRestart() const { return FSessionRestart; }
    // The task that shows the end's message; the program's end waits for it.
    ZQTaskRef& EndMessageTask() { return FTask_ReleaseMeld; }

private:
    CZQAppServices& FServices;
    IZQAppWindow& FWindow;
    bool FSessionRestart = true;
    bool FSystemError = false;
    ZQTaskRef FTask_ReleaseMeld;
    // Expires with this object: a welcome queued by the end's message task finds it gone.
    std::shared_ptr<char> FAlive = std::make_shared<char>();
};
