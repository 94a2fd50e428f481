// The object types of server windows: one function per type that builds its control
// from an object description, and the matching of the type item to them.

#include "core/base/exceptions.h"
#include "protocol/wire.h"
#include "ui/model/layout.h"
#include "ui/model/objoptions.h"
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

void makeText(ZQ_Fenster* window, const QStringList& d, bool titel)
{
    auto* t = new CZQText;
    textDescription(t, d, titel);
    attach(window, t, d, ZQ_Item(d, 8), u"ZQ_Text"_s);
}

void makeTextFeld(ZQ_Fenster* window, const QStringList& d)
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
}

// "BUTTON": 3 picture, 4 text, 5 options, 6 format, 7 text colour, 8 fill colour,
// 9 size, 10 tooltip.
void makeButton(ZQ_Fenster* window, const QStringList& d)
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
}

// "BILD": 3 picture, 4 options.
void makeBild(ZQ_Fenster* window, const QStringList& d)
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
}

// "EINGABE", "EINGABE_PW", "EINGABE_FELD": 3 value, 4 format, 5 maximum characters; with
// more than 6 items also 6 prompt, 8 text colour, 9 fill colour, 11 options, 12 tooltip.
void makeEingabe(ZQ_Fenster* window, const QStringList& d)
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
}

// "SWITCH": as "TEXT"; item 8 is also the switch's value.
void makeSwitch(ZQ_Fenster* window, const QStringList& d)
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
}

} // namespace

void CZQObjCtrl::createObject(ZQ_Fenster* window, const QStringList& d)
{
    CZQContentFlow* flow = window->Flow();
    // The element group or grid the flow has open, if any.
    const auto openGrid = [flow] { return flow ? dynamic_cast<CZQContentGrid*>(flow->ContentGrid()) : nullptr; };
    bool made = false;
    switch (ZQ_ObjTyp(ZQ_Item(d, 1))) {
    case ZQObjTyp::Gruppe:
        if (flow) {
            flow->FlowNeueZeile();
            made = true;
        }
        break;
    case ZQObjTyp::GruppeBox:
        if (flow) {
            new ZQ_GruppeBox(window, d);
            made = true;
        }
        break;
    case ZQObjTyp::GruppeBoxEnde:
        if (flow && flow->ContentFlow()) {
            flow->SetContentFlow(nullptr);
            made = true;
        }
        break;
    case ZQObjTyp::VertGruppe:
        if (flow) {
            new ZQ_VertGruppe(window, d);
            made = true;
        }
        break;
    case ZQObjTyp::VertGruppeBox:
        if (flow) {
            new ZQ_VertGruppeBox(window, d);
            made = true;
        }
        break;
    case ZQObjTyp::VertGruppeEnde:
        if (flow && flow->ContentVert()) {
            flow->SetContentVert(nullptr);
            made = true;
        }
        break;
    case ZQObjTyp::Text:
        makeText(window, d, false);
        made = true;
        break;
    case ZQObjTyp::Titel:
        makeText(window, d, true);
        made = true;
        break;
    case ZQObjTyp::TextFeld:
        makeTextFeld(window, d);
        made = true;
        break;
    case ZQObjTyp::Button:
        makeButton(window, d);
        made = true;
        break;
    case ZQObjTyp::Bild:
        makeBild(window, d);
        made = true;
        break;
    case ZQObjTyp::Switch:
        makeSwitch(window, d);
        made = true;
        break;
    case ZQObjTyp::KoordLayout:
        new ZQ_KoordLayout(window, d);
        made = true;
        break;
    case ZQObjTyp::Eingabe:
        makeEingabe(window, d);
        made = true;
        break;
    case ZQObjTyp::ElementGruppe:
        if (flow) {
            new ZQ_ElGruppe(window, d);
            made = true;
        }
        break;
    case ZQObjTyp::Grid:
        if (flow) {
            new ZQ_Grid(window, d);
            made = true;
        }
        break;
    case ZQObjTyp::GridBox:
        if (flow) {
            new ZQ_GridBox(window, d);
            made = true;
        }
        break;
    case ZQObjTyp::ElementGruppeNeueZeile:
        // A grid of fixed parts takes its rows from ROWS: a row of its own arrangement
        // would only disturb the parts.
        if (CZQContentGrid* grid = openGrid(); grid && !dynamic_cast<CZQGrid*>(grid)) {
            grid->ZQ_AddZeile(ZQ_Item(d, 3));
            made = true;
        }
        break;
    case ZQObjTyp::GridZeileDef:
        if (CZQContentGrid* grid = openGrid()) {
            grid->ZQ_DefZeile(ZQ_Item(d, 3), ZQ_Item(d, 4));
            made = true;
        }
        break;
    case ZQObjTyp::GridEnde:
        if (flow && flow->ContentGrid()) {
            flow->SetContentGrid(nullptr);
            made = true;
        }
        break;
    // The selection control joins with the issue that builds it.
    case ZQObjTyp::Auswahl:
    case ZQObjTyp::Unbekannt:
        break;
    }
    if (!made)
        throw EZQException(u"Objekt-Typ unbekannt oder Fehler beim Erstellen!"_s);
}
