/*
 * Runs the work folder's start-up maintenance when the file controller is created, and keeps its
 * outcome.
 */
#include "commands/filectrl.h"

#include "core/diagnostics/jumphistory.h"

using namespace Qt::Literals::StringLiterals;

CFileCtrl::CFileCtrl(const ZQStartInfo& start, const ZQMaintenanceUi& ui)
{
    ZQJumpScope scope(u"CFileCtrl.Create"_s);
    FStartOk = ZQFile_StartWartung(start, ui);
}
