/*
 * Maps each change key of an object change to a setter, and implements those setters on a control
 * that arrives as a plain widget. A caller looks up the key's row with ZQChangeKey_Find and calls
 * its setter with the value and a ZQChangeContext. Each setter casts the widget to the interface
 * its key needs. Where that cast fails, the setter files an error report instead of throwing; only
 * the two selection setters throw. Most setters apply the change at once, but the value setter
 * only marks a resize as pending while a batch of changes is running.
 */
#include "ui/widgets/objchangekeys.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/errorreport.h"
#include "ui/model/rowtable.h"
#include "ui/widgets/auswahl.h"
#include "ui/widgets/button.h"
#include "ui/widgets/switch.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// "Bild-Setzen für Obj nicht definiert: ZQ_Text (W1_t)" and its kind for the other keys.
void notDefined(const QString& caller, const QString& what, const QWidget* c)
{
    ZQFehlerbehandlung(u"CZQObjCtrl."_s + caller, QString(),
                       what + u"-Setzen für Obj nicht definiert: "_s + EU_Ctrl_ClassName(c) + u" ("_s +
                           c->objectName() + u")"_s);
}

// Sets through the part of the control the key needs, then applies the change; a control
// without that part is named in the error report.
template <typename Part, bool apply = true, typename Set>
void setThrough(QWidget* c, const QString& caller, const QString& what, const Set& set)
{
    // A failed cast means the control lacks this part: nothing is set, nothing is applied, and the
    // report names the control's class and object name.
    auto* part = dynamic_cast<Part*>(c);
    if (!part)
        return notDefined(caller, what, c);
    set(*part);
    // With apply false, ZQ_ApplyChanges is skipped. A control that has the part but is no
    // CZQCtrl_Base gets the change without any apply step.
    if (auto* control = dynamic_cast<CZQCtrl_Base*>(c); apply && control)
        control->ZQ_ApplyChanges();
}

// Only a selection control has entries.
CZQAuswahl& selection(QWidget* c)
{
    auto* auswahl = dynamic_cast<CZQAuswahl*>(c);
    // This throws instead of reporting, so the caller sees the failure; the batch change in the
    // object controller turns a thrown std::exception into an error line for that item.
    if (!auswahl)
        throw EZQException(u"Ungültige Typumwandlung: "_s + EU_Ctrl_ClassName(c) + u" ist keine Auswahl"_s);
    return *auswahl;
}

// Lookup goes by the exact key text through ZQ_FindRow. A new key needs a row here and a setter
// with the same signature.
constexpr ZQChangeKeyRow kKeys[] = {
    {u"INHALT", Ctrl_SetValue},
    {u"BILD", Ctrl_SetBild},
    {u"TEXTFARBE", Ctrl_SetTextColor},
    {u"BACKFARBE", Ctrl_SetBackColor},
    {u"BADGE", Ctrl_SetBadge},
    {u"AC_WERTE", Ctrl_SetAuswahlWerte},
    {u"AC_EINTRAG", Ctrl_SetAuswahlEintrag},
};

} // namespace

std::span<const ZQChangeKeyRow> ZQChangeKeys()
{
    return kKeys;
}

const ZQChangeKeyRow* ZQChangeKey_Find(QStringView key)
{
    return ZQ_FindRow(ZQChangeKeys(), &ZQChangeKeyRow::key, key);
}

void Ctrl_SetValue(QWidget* c, const QString& value, const ZQChangeContext& how)
{
    // The casts are tried in order, so a control that offers both a value and a text gets only
    // SetZQ_Value. A switch is reached only if it offers neither.
    if (auto* withValue = dynamic_cast<IZQCtrl_Value*>(c)) {
        withValue->SetZQ_Value(value);
    } else if (auto* withText = dynamic_cast<IZQCtrl_Text*>(c)) {
        withText->ZQ_Text().SetText(value);
    } else if (auto* toggle = dynamic_cast<ZQ_Switch*>(c)) {
        toggle->SetSwitchValue(value);
    } else {
        // The return skips the resize, because nothing was changed.
        notDefined(u"Ctrl_SetValue"_s, u"Wert"_s, c);
        return;
    }
    if (auto* control = dynamic_cast<CZQCtrl_Base*>(c)) {
        // Inside a batch the resize is only marked; the batch end resizes each touched window
        // once. Outside a batch the control resizes now.
        if (how.inBatch)
            control->ZQ_NeedResize();
        else
            control->ZQ_ResizeNow(false);
    }
}

void Ctrl_SetBild(QWidget* c, const QString& value, const ZQChangeContext&)
{
    setThrough<IZQCtrl_Bild>(c, u"Ctrl_SetBild"_s, u"Bild"_s,
                             [&value](IZQCtrl_Bild& p) { p.ZQ_Bild().SetBild(value); });
}

void Ctrl_SetTextColor(QWidget* c, const QString& value, const ZQChangeContext&)
{
    setThrough<IZQCtrl_Text>(c, u"Ctrl_SetTextColor"_s, u"Textfarbe"_s,
                             [&value](IZQCtrl_Text& p) { p.ZQ_Text().SetFarbe(value); });
}

void Ctrl_SetBackColor(QWidget* c, const QString& value, const ZQChangeContext&)
{
    setThrough<CZQCtrl_Base>(c, u"Ctrl_SetBackColor"_s, u"Hintergrundfarbe"_s,
                             [&value](CZQCtrl_Base& p) { p.ZQ_Frame().SetFuellFarbe(value); });
}

// The badge applies itself.
void Ctrl_SetBadge(QWidget* c, const QString& value, const ZQChangeContext&)
{
    setThrough<CZQButton, false>(c, u"Ctrl_SetBadge"_s, u"Badge"_s, [&value](CZQButton& p) { p.SetBadge(value); });
}

void Ctrl_SetAuswahlWerte(QWidget* c, const QString& value, const ZQChangeContext& how)
{
    CZQAuswahl& auswahl = selection(c);
    // A search's result list is replaced without a resize of the control.
    if (how.suchliste) {
        auswahl.SetZQ_QueryData(value);
        return;
    }
    auswahl.SetZQ_Data(value);
    // New entries can change the control's size, so it resizes at once, even inside a batch.
    auswahl.ZQ_ResizeNow(false);
}

void Ctrl_SetAuswahlEintrag(QWidget* c, const QString& value, const ZQChangeContext&)
{
    selection(c).ZQ_Data_Update(value);
}
