/*
 * Holds the table of object commands and routes one command by name to the object controller. Each
 * row binds a command name to a function on CZQObjCtrl, plus flags. A row without MainThread runs
 * on the caller's thread and hands its own work over. All other rows, and unknown names, go
 * through one ZQTask_SyncToMain hand-off. Its reply comes back in a string that the hand-off
 * writes and Route returns.
 */
#include "ui/widgets/objcommandrouter.h"

#include "core/base/exceptions.h"
#include "core/tasks/tasks.h"
#include "ui/model/rowtable.h"
#include "ui/widgets/objctrl.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

using R = ZQObjCommandRow;

// Turns a member function into the plain function pointer a row holds, which lets the table stay
// constexpr.
template <QString (CZQObjCtrl::*command)(const QStringList&)> QString run(CZQObjCtrl& c, const QStringList& d)
{
    return (c.*command)(d);
}

QString resetQueue(CZQObjCtrl& c, const QStringList&)
{
    c.OC_ResetQueue();
    return u"OK"_s;
}

// Rows with flags 0 run on the calling thread: their controller methods make their own main-thread
// hand-off for each item or batch. Every other row runs entirely inside the router's hand-off.
constexpr ZQObjCommandRow kCommands[] = {
    {u"FENSTER_OBJEKTE_ERSTELLEN", run<&CZQObjCtrl::Fenster_Objekte_Erstellen>, 0},
    {u"FENSTER_OBJEKTE_AENDERN", run<&CZQObjCtrl::Fenster_Objekte_Aendern>, 0},
    {u"OBJEKT_ERSTELLEN", run<&CZQObjCtrl::Objekt_Erstellen>, 0},
    {u"FENSTER_ERSTELLEN", run<&CZQObjCtrl::Fenster_Erstellen>, R::MainThread},
    {u"FENSTER_ANZEIGEN", run<&CZQObjCtrl::Fenster_Anzeigen>, R::MainThread | R::ResetsKeepAlive},
    {u"FENSTER_LOESCHEN", run<&CZQObjCtrl::Fenster_Loeschen>, R::MainThread},
    {u"OBJEKT_AENDERN", run<&CZQObjCtrl::Objekt_Aendern>, R::MainThread},
    {u"OBJEKT_SET_FOKUS", run<&CZQObjCtrl::Objekt_Set_Fokus>, R::MainThread},
    {u"OBJEKT_GET_INHALT", run<&CZQObjCtrl::Objekt_Get_Inhalt>, R::MainThread},
    {u"OBJEKTCTRL_RESETOCQUEUE", resetQueue, R::MainThread},
};

} // namespace

CZQObjCommandRouter::CZQObjCommandRouter(CZQObjCtrl& controller, std::function<void()> resetKeepAlive)
    : FController(controller), FResetKeepAlive(std::move(resetKeepAlive))
{
}

std::span<const ZQObjCommandRow> CZQObjCommandRouter::Table()
{
    return kCommands;
}

const ZQObjCommandRow* CZQObjCommandRouter::Find(QStringView name)
{
    return ZQ_FindRow(Table(), &ZQObjCommandRow::name, name);
}

QString CZQObjCommandRouter::Route(const QString& command, const QStringList& data) const
{
    const ZQObjCommandRow* row = Find(command);
    // The direct path: no keep-alive reset and no exception handling here, so a throw reaches the
    // caller of Route.
    if (row && !row->Has(R::MainThread))
        return row->run(FController, data);

    // A known command whose hand-off never ran (the program ends meanwhile) says so; an
    // unknown one is answered as unknown inside the hand-off as well.
    QString result = row ? u"FEHLER:Session wird beendet!"_s
                         : u"FEHLER:Objekt-Steuerungsbefehl '"_s + command + u"' nicht definiert!"_s;
    // The keep-alive reset happens on the calling thread, before the hand-off is queued.
    if (row && row->Has(R::ResetsKeepAlive) && FResetKeepAlive)
        FResetKeepAlive();
    // If the controller is destroyed before the hand-off runs, the QPointer is null and the preset
    // reply stands.
    const QPointer<CZQObjCtrl> controller(&FController);
    // The captures by reference of data and result depend on the hand-off having finished before
    // Route reads result.
    ZQTask_SyncToMain(u"CZQObjCtrl.TCPFunctions|"_s + command, [controller, row, &data, &result] {
        // An unknown name runs nothing, so the caller gets the "nicht definiert" text set above.
        if (!controller || !row)
            return;
        try {
            result = row->run(*controller, data);
        } catch (const std::exception& e) {
            result = u"FEHLER:"_s + ZQExceptionMessage(e);
        }
    });
    return result;
}
