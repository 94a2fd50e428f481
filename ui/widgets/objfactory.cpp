// The object types of server windows: one function per type that builds its control
// from an object description, and the table that matches the type item to them.

#include "ui/widgets/objfactory.h"

#include "core/base/exceptions.h"
#include "protocol/wire.h"
#include "ui/model/layout.h"
#include "ui/model/objoptions.h"
#include "ui/model/rowtable.h"
#include "ui/widgets/auswahl.h"
#include "ui/widgets/eingabe.h"
#include "ui/widgets/gridfixed.h"
#include "ui/widgets/objctrl.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/textfeld.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Separates the fields of an event text.
constexpr QChar sep = wire::FieldSep;

// Common to every control: its name in the window, its window, the right-click flag,
// and its place in the window (the window's open containers decide where).
void attach(ZQ_Fenster* window, CZQCtrl_Base* c, const QStringList& d, const QString& options, const QString& className)
{
    c->setObjectName(window->objectName() + u'_' + ZQ_Item(d, 2));
    c->SetFenster(window);
    c->SetZQ_ClassName(className);
    c->SetSendRKlickToServer(ZQOpt_Flag(options, u"RKLICK"_s));
    window->ZQ_AddChild(c);
}

// Text group values shared by texts, text fields and buttons.
void textValues(CZQCtrl_Text_Props& text, const QString& format, const QString& colour, const QString& size)
{
    text.SchnellFormat(format);
    if (!colour.isEmpty())
        text.SetFarbe(colour);
    if (!size.isEmpty())
        text.SetGroesse(size);
}

void fill(CZQCtrl_Base* c, const QString& colour)
{
    if (!colour.isEmpty())
        c->ZQ_Frame().SetFuellFarbe(colour);
}

void tooltip(CZQCtrl_Base* c, const QStringList& d, int index)
{
    if (d.size() > index)
        c->ZQ_Tooltip().SetText(d.at(index));
}

// "TEXT", "TITEL" (and the text of a "SWITCH"): 3 text, 4 format, 5 text colour,
// 6 fill colour, 7 size, 8 options, 9 tooltip.
void textDescription(CZQText* t, const QStringList& d, bool titel)
{
    const QString options = ZQ_Item(d, 8);
    if (titel) {
        t->ZQ_SetStyleName(u"Titel"_s);
        t->SetZQ_VolleBreite(true);
    }
    t->ZQ_Text().SetText(ZQ_Item(d, 3));
    textValues(t->ZQ_Text(), ZQ_Item(d, 4), ZQ_Item(d, 5), ZQ_Item(d, 7));
    fill(t, ZQ_Item(d, 6));
    ZQOpt_FrameKeys(options, t->ZQ_Frame());
    if (ZQOpt_Flag(options, u"SINGLE_LINE"_s))
        t->ZQ_Text().SetZeilenBegrenzung(1);
    if (ZQOpt_Flag(options, u"TEXT_BREIT"_s)) {
        t->SetZQ_VolleBreite(true);
        t->ZQ_Text().SetAusrichtung(u"C"_s);
    }
    // TODO(browser): "HTML" shows the text in the HTML display; until then as plain text.
    tooltip(t, d, 9);
}

QObject* makeText(ZQ_Fenster* window, const QStringList& d, bool titel)
{
    auto* t = new CZQText;
    textDescription(t, d, titel);
    attach(window, t, d, ZQ_Item(d, 8), u"ZQ_Text"_s);
    return t;
}

QObject* makeTextFeld(ZQ_Fenster* window, const QStringList& d)
{
    auto* field = new CZQTextFeld;
    const QString options = ZQ_Item(d, 8);
    field->ZQ_Text().SetText(ZQ_Item(d, 3));
    textValues(field->ZQ_Text(), ZQ_Item(d, 4), ZQ_Item(d, 5), ZQ_Item(d, 7));
    fill(field, ZQ_Item(d, 6));
    ZQOpt_FrameKeys(options, field->ZQ_Frame());
    if (const int lines = ZQOpt_Int(options, u"MAXZEILEN"_s); lines > 0)
        field->ZQ_Text().SetZeilenBegrenzung(lines);
    tooltip(field, d, 9);
    attach(window, field, d, options, u"ZQ_TextFeld"_s);
    return field;
}

// "BUTTON": 3 picture, 4 text, 5 options, 6 format, 7 text colour, 8 fill colour,
// 9 size, 10 tooltip.
QObject* makeButton(ZQ_Fenster* window, const QStringList& d)
{
    auto* b = new CZQButton;
    const QString options = ZQ_Item(d, 5);
    b->ZQ_Bild().SetBild(ZQ_Item(d, 3));
    b->ZQ_Text().SetText(ZQ_Item(d, 4));
    textValues(b->ZQ_Text(), ZQ_Item(d, 6), ZQ_Item(d, 7), ZQ_Item(d, 9));
    fill(b, ZQ_Item(d, 8));
    ZQOpt_FrameKeys(options, b->ZQ_Frame());
    if (ZQOpt_Flag(options, u"SINGLE_LINE"_s))
        b->ZQ_Text().SetZeilenBegrenzung(1);
    if (ZQOpt_Flag(options, u"BILD_RECHTS"_s))
        b->ZQ_Bild().SetAusrichtung(u"R"_s);
    if (ZQOpt_Flag(options, u"TAB"_s))
        b->setFocusPolicy(Qt::StrongFocus);
    b->SetBadge(ZQOpt_Value(options, u"BADGE"_s));
    tooltip(b, d, 10);
    const QPointer<CZQButton> self(b);
    b->OnButtonClick = [self](CZQButton*) {
        if (!self)
            return;
        if (CZQObjCtrl* controller = CZQObjCtrl::Instance())
            controller->SetLastInputControl(self);
        ZQ_SendChangeEvent(self, self->objectName() + sep);
    };
    attach(window, b, d, options, u"ZQ_Button"_s);
    return b;
}

// "BILD": 3 picture, 4 options.
QObject* makeBild(ZQ_Fenster* window, const QStringList& d)
{
    auto* picture = new CZQBild;
    const QString options = ZQ_Item(d, 4);
    picture->ZQ_Bild().SetTransparent(!ZQOpt_Flag(options, u"NO_TRANSP"_s));
    picture->ZQ_Bild().SetBild(ZQ_Item(d, 3));
    picture->SetSingleLine(ZQOpt_Flag(options, u"SINGLE_LINE"_s));
    const bool clickable = ZQOpt_Flag(options, u"KLICKBAR"_s);
    if (clickable) {
        picture->setCursor(Qt::PointingHandCursor);
        picture->OnClick = [](CZQBild* p) { ZQ_SendChangeEvent(p, p->objectName() + sep); };
    }
    if (clickable || ZQOpt_Flag(options, u"RKLICK"_s))
        picture->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    attach(window, picture, d, options, u"ZQ_Bild"_s);
    return picture;
}

// "EINGABE", "EINGABE_PW", "EINGABE_FELD": 3 value, 4 format, 5 maximum characters; with
// more than 6 items also 6 prompt, 8 text colour, 9 fill colour, 11 options, 12 tooltip.
QObject* makeEingabe(ZQ_Fenster* window, const QStringList& d)
{
    auto* e = new CZQEingabe;
    const QString type = ZQ_Item(d, 1);
    const QString value = ZQ_Item(d, 3);
    QString format = ZQ_Item(d, 4);
    if (type == u"EINGABE_FELD"_s || (type != u"EINGABE_PW"_s && value.contains(ZQ_LB)))
        format = u"MEHRZEILIG"_s;
    else if (type == u"EINGABE_PW"_s)
        format = u"PASSWORD"_s;
    e->SetZQ_Format(format);
    // A count that is not a number, or a negative one, sets no limit.
    e->SetAnzahlMaxZeichen(std::max(ZQ_Item(d, 5).toInt(), 0));
    QString options;
    if (d.size() > 6) {
        e->SetZQ_Prompt(ZQ_Item(d, 6));
        e->SetZQ_TextFarbe(ZQ_Item(d, 8));
        fill(e, ZQ_Item(d, 9));
        options = ZQ_Item(d, 11);
        if (const QString query = ZQOpt_Value(options, u"QUERY"_s); !query.isEmpty())
            e->ZQ_Query_Set(query);
        e->setFocusPolicy(ZQOpt_Flag(options, u"NOTAB"_s) ? Qt::ClickFocus : Qt::StrongFocus);
        e->SetNoEnterTabOut(ZQOpt_Flag(options, u"NoEnterTabOut"_s));
        if (const int lines = ZQOpt_Int(options, u"MAXZEILEN"_s); lines > 0)
            e->SetMaxZeilen(lines);
        e->SetMehrzeiligAlwaysMax(ZQOpt_Flag(options, u"MaxHoeheImmer"_s));
        ZQOpt_FrameKeys(options, e->ZQ_Frame());
        tooltip(e, d, 12);
    } else {
        e->setFocusPolicy(Qt::StrongFocus);
    }
    e->SetZQ_Value(value);
    e->OnValueChanged = [](CZQEingabe* c, const QString&) {
        ZQ_SendChangeEvent(c, c->objectName() + sep + c->GetZQ_Value() + sep);
    };
    e->OnQueryClicked = [](CZQEingabe* c) {
        ZQ_SendChangeEvent(c, u"**QUERY**"_s + sep + c->objectName() + wire::ErrorSep + c->GetZQ_Value() + sep);
    };
    attach(window, e, d, options, u"ZQ_Eingabe"_s);
    return e;
}

// "AUSWAHL": 3 selected value, 4 entries, 5 options; the options first, then the entries
// and the value.
QObject* makeAuswahl(ZQ_Fenster* window, const QStringList& d)
{
    auto* a = new CZQAuswahl;
    const QString options = ZQ_Item(d, 5);
    if (const QString art = ZQOpt_Value(options, u"ART"_s); !art.isEmpty())
        a->SetZQ_AuswahlAnzeige(art);
    a->Einstellungen().AutoReset = ZQOpt_Flag(options, u"AUTORESET"_s);
    a->Einstellungen().MaxHoehe = ZQOpt_Flag(options, u"FULLSIZE"_s);
    if (const QString bild = ZQOpt_Value(options, u"QUERY_BILD"_s); !bild.isEmpty())
        a->SetQueryBild(bild);
    if (const QString text = ZQOpt_Value(options, u"QUERY_TEXT"_s); !text.isEmpty())
        a->SetQueryText(text);
    a->SetSearchFirstFokus(!ZQOpt_Flag(options, u"SucheKeinFokus"_s));
    if (ZQOpt_Flag(options, u"SEARCHLIST"_s)) {
        // The name is read at the call: a search from the popup comes under its mark.
        a->SetZQ_OnSearchChanged([](CZQAuswahl* c, const QString& text) {
            ZQ_SendChangeEvent(c, u"**ACSEARCH**"_s + sep + c->objectName() + wire::ErrorSep + text + sep);
        });
    }
    if (ZQOpt_Flag(options, u"SnapPopUp"_s))
        a->SetSnap_AuswahlPopUp(true);
    if (ZQOpt_Flag(options, u"DontSnapPopUp"_s))
        a->SetSnap_AuswahlPopUp(false);
    ZQOpt_FrameKeys(options, a->ZQ_Frame());
    a->setFocusPolicy(Qt::StrongFocus);
    a->ZQ_OnValueChanged = [](CZQAuswahl* c, const QString& value) {
        ZQ_SendChangeEvent(c, c->objectName() + sep + value + sep);
    };
    attach(window, a, d, options, u"ZQ_Auswahl"_s);
    a->SetZQ_Data(ZQ_Item(d, 4));
    a->SetZQ_Value(ZQ_Item(d, 3));
    return a;
}

// "SWITCH": as "TEXT"; item 8 is also the switch's value.
QObject* makeSwitch(ZQ_Fenster* window, const QStringList& d)
{
    auto* s = new ZQ_Switch;
    textDescription(s->TextControl(), d, false);
    s->SetSwitchValue(ZQ_Item(d, 8));
    const QPointer<ZQ_Switch> self(s);
    const auto report = [self](bool on) {
        if (self)
            ZQ_SendChangeEvent(self, self->objectName() + sep + (on ? u"1"_s : u"0"_s) + sep);
    };
    s->Toggle()->OnSwitched = report;
    s->Toggle()->OnEnter = report;
    // Its place in the tab order counts in the window from 5 upwards.
    s->Toggle()->setProperty("zqTabOrder", window->NextTabOrder());
    attach(window, s, d, ZQ_Item(d, 8), u"ZQ_Switch"_s);
    return s;
}

QObject* makeFlowRow(const ZQObjMake& m)
{
    m.flow->FlowNeueZeile();
    return m.flow;
}

// A grid of fixed parts takes its rows from ROWS: a row of its own arrangement would
// only disturb the parts.
QObject* makeGridRow(const ZQObjMake& m)
{
    if (dynamic_cast<CZQGrid*>(m.openGrid))
        return nullptr;
    m.openGrid->ZQ_AddZeile(ZQ_Item(m.d, 3));
    return m.openGrid;
}

QObject* defineGridRow(const ZQObjMake& m)
{
    m.openGrid->ZQ_DefZeile(ZQ_Item(m.d, 3), ZQ_Item(m.d, 4));
    return m.openGrid;
}

// An end mark closes the container its flow has open; nothing results without one.
QObject* endGruppeBox(const ZQObjMake& m)
{
    QObject* open = m.flow->ContentFlow();
    if (open)
        m.flow->SetContentFlow(nullptr);
    return open;
}

QObject* endVertGruppe(const ZQObjMake& m)
{
    QObject* open = m.flow->ContentVert();
    if (open)
        m.flow->SetContentVert(nullptr);
    return open;
}

QObject* endGrid(const ZQObjMake& m)
{
    QObject* open = m.flow->ContentGrid();
    if (open)
        m.flow->SetContentGrid(nullptr);
    return open;
}

// Containers read their description themselves and add themselves to the flow.
template <typename Container> QObject* makeContainer(const ZQObjMake& m)
{
    return new Container(m.window, m.d);
}

using T = ZQObjTypeRow;

constexpr ZQObjTypeRow kTypes[] = {
    {u"GRUPPE", makeFlowRow, T::NeedsFlow},
    {u"GRUPPEBOX", makeContainer<ZQ_GruppeBox>, T::NeedsFlow},
    {u"GRUPPEBOX_ENDE", endGruppeBox, T::NeedsFlow},
    {u"VERTGRUPPE", makeContainer<ZQ_VertGruppe>, T::NeedsFlow},
    {u"VERTGRUPPEBOX", makeContainer<ZQ_VertGruppeBox>, T::NeedsFlow},
    {u"VERTGRUPPE_ENDE", endVertGruppe, T::NeedsFlow},
    {u"VERTGRUPPEBOX_ENDE", endVertGruppe, T::NeedsFlow},
    {u"ELEMENTGRUPPE", makeContainer<ZQ_ElGruppe>, T::NeedsFlow},
    {u"ELEMENTGRUPPE_NEUE_ZEILE", makeGridRow, T::NeedsFlow | T::NeedsOpenGrid},
    {u"GRID", makeContainer<ZQ_Grid>, T::NeedsFlow},
    {u"GRIDBOX", makeContainer<ZQ_GridBox>, T::NeedsFlow},
    {u"GRID_ZEILE_DEF", defineGridRow, T::NeedsFlow | T::NeedsOpenGrid},
    {u"GRID_ENDE", endGrid, T::NeedsFlow},
    {u"ELEMENTGRUPPE_ENDE", endGrid, T::NeedsFlow},
    {u"TEXT", [](const ZQObjMake& m) { return makeText(m.window, m.d, false); }, 0},
    {u"TITEL", [](const ZQObjMake& m) { return makeText(m.window, m.d, true); }, 0},
    {u"TEXT_FELD", [](const ZQObjMake& m) { return makeTextFeld(m.window, m.d); }, 0},
    {u"BUTTON", [](const ZQObjMake& m) { return makeButton(m.window, m.d); }, 0},
    // The input types are whole names: a part of one ("EINGABE_FEL") is none of them.
    {u"EINGABE", [](const ZQObjMake& m) { return makeEingabe(m.window, m.d); }, 0},
    {u"EINGABE_PW", [](const ZQObjMake& m) { return makeEingabe(m.window, m.d); }, 0},
    {u"EINGABE_FELD", [](const ZQObjMake& m) { return makeEingabe(m.window, m.d); }, 0},
    {u"BILD", [](const ZQObjMake& m) { return makeBild(m.window, m.d); }, 0},
    {u"SWITCH", [](const ZQObjMake& m) { return makeSwitch(m.window, m.d); }, 0},
    {u"AUSWAHL", [](const ZQObjMake& m) { return makeAuswahl(m.window, m.d); }, 0},
    {u"KOORD_LAYOUT", makeContainer<ZQ_KoordLayout>, 0},
};

} // namespace

std::span<const ZQObjTypeRow> CZQObjFactory::Types()
{
    return kTypes;
}

const ZQObjTypeRow* CZQObjFactory::Find(QStringView type)
{
    return ZQ_FindRow(Types(), &ZQObjTypeRow::name, type);
}

QObject* CZQObjFactory::Create(ZQ_Fenster* window, const QStringList& d)
{
    CZQContentFlow* flow = window->Flow();
    CZQContentGrid* openGrid = flow ? dynamic_cast<CZQContentGrid*>(flow->ContentGrid()) : nullptr;
    QObject* made = nullptr;
    if (const ZQObjTypeRow* row = Find(ZQ_Item(d, 1));
        row && (flow || !row->Has(T::NeedsFlow)) && (openGrid || !row->Has(T::NeedsOpenGrid)))
        made = row->make({window, flow, openGrid, d});
    if (!made)
        throw EZQException(u"Objekt-Typ unbekannt oder Fehler beim Erstellen!"_s);
    return made;
}
