#pragma once

#include "core/startup/workfolder.h"

// The file controller. Its creation runs the start-up maintenance of the work folder;
// the server's file commands join it later. Main thread.
class CFileCtrl {
public:
    CFileCtrl(const ZQStartInfo& start, const ZQMaintenanceUi& ui);

    // false when the maintenance ended the session and the start must stop.
    bool StartOk() const { return FStartOk; }

private:
    bool FStartOk = false;
};
