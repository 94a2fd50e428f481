#include "ui/widgets/objcommandrouter.h"

#include "core/base/exceptions.h"
#include "core/tasks/tasks.h"
#include "ui/model/rowtable.h"
#include "ui/widgets/objctrl.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

using R = ZQObjCommandRow;

constexpr ZQObjCommandRow kCommands[] = {
    {u"FENSTER_OBJEKTE_ERSTELLEN", [](CZQObjCtrl& c, const QStringList& d) { return c.Fenster_Objekte_Erstellen(d); },
     0},
    {u"FENSTER_OBJEKTE_AENDERN", [](CZQObjCtrl& c, const QStringList& d) { return c.Fenster_Objekte_Aendern(d); }, 0},
    {u"OBJEKT_ERSTELLEN", [](CZQObjCtrl& c, const QStringList& d) { return c.Objekt_Erstellen(d); }, 0},
    {u"FENSTER_ERSTELLEN", [](CZQObjCtrl& c, const QStringList& d) { return c.Fenster_Erstellen(d); }, R::MainThread},
    {u"FENSTER_ANZEIGEN", [](CZQObjCtrl& c, const QStringList& d) { return c.Fenster_Anzeigen(d); },
     R::MainThread | R::ResetsKeepAlive},
    {u"FENSTER_LOESCHEN", [](CZQObjCtrl& c, const QStringList& d) { return c.Fenster_Loeschen(d); }, R::MainThread},
    {u"OBJEKT_AENDERN", [](CZQObjCtrl& c, const QStringList& d) { return c.Objekt_Aendern(d); }, R::MainThread},
    {u"OBJEKT_SET_FOKUS", [](CZQObjCtrl& c, const QStringList& d) { return c.Objekt_Set_Fokus(d); }, R::MainThread},
    {u"OBJEKT_GET_INHALT", [](CZQObjCtrl& c, const QStringList& d) { return c.Objekt_Get_Inhalt(d); }, R::MainThread},
    {u"OBJEKTCTRL_RESETOCQUEUE",
     [](CZQObjCtrl& c, const QStringList&) {
         c.OC_ResetQueue();
         return u"OK"_s;
     },
     R::MainThread},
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
    if (row && !row->Has(R::MainThread))
        return row->run(FController, data);

    QString result = u"FEHLER:Objekt-Steuerungsbefehl '"_s + command + u"' nicht definiert!"_s;
    if (row && row->Has(R::ResetsKeepAlive) && FResetKeepAlive)
        FResetKeepAlive();
    const QPointer<CZQObjCtrl> controller(&FController);
    ZQTask_SyncToMain(u"CZQObjCtrl.TCPFunctions|"_s + command, [controller, row, &data, &result] {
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
