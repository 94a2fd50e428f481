/*
 * Keeps the property groups' change marks: every setter goes through change or SetChanged, which
 * tell the owner once when a group turns changed. The frame setters normalise values (negative
 * gaps, "TRANSP") and may hand colours to a colour target instead of storing them. Assign copies
 * through those setters so only real differences mark the group. ZQ_FrameLook merges a frame's own
 * values with style lookups into what is painted. An atomic flag holds the right-click export
 * default that each new text group reads.
 */
#include "ui/model/ctrlprops.h"

#include "ui/model/objoptions.h"

#include "core/base/textforms.h"

#include <algorithm>
#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNone = u"NONE"_s;

// Atomic because the setter may run on any thread; it is read when each text group is constructed.
std::atomic<bool> textRKExportDefault{false};

} // namespace

void ZQ_SetTextRKExportDefault(bool on)
{
    textRKExportDefault.store(on);
}

bool ZQ_TextRKExportDefault()
{
    return textRKExportDefault.load();
}

void CZQCtrl_Base_Props::SetChanged(bool changed)
{
    const bool wasChanged = FChanged;
    FChanged = changed;
    // Only the turn from unchanged to changed notifies, so many setter calls before the next paint
    // ask once; clearing the mark, or a null owner, tells nobody.
    if (changed && !wasChanged && FBaseCtrl)
        FBaseCtrl->ZQ_NeedApplyChanges();
}

void CZQCtrl_Base_Props::SetCurrentStyle(const QString& style)
{
    if (style == FCurrentStyle)
        return;
    FCurrentStyle = style;
    SetChanged(true);
}

void CZQCtrl_Frame_Props::SetRandAbstand(int value)
{
    // Example: -7 becomes -1, which the owner then still sees; the max keeps its answer from going
    // below -1.
    if (value < 0)
        value = -1;
    // A server's gap: the sums of the gaps around a control must stay far inside int.
    value = std::min(value, ZQ_MaxServerSize);
    // Asked also for "not set": a scroll box then takes its viewport's gap back to 0.
    if (owner())
        value = std::max(owner()->ZQ_InnerGapKept(value), -1);
    change(FRandAbstand, value);
}

void CZQCtrl_Frame_Props::SetRandFarbe(const QString& value)
{
    QString v = value;
    // The target gets a copy it may alter; when it takes the colour the frame keeps its old value
    // and is not marked.
    if (FFarbenZiel && FFarbenZiel->FrameRandFarbe(v))
        return;
    change(FRandFarbe, v);
}

void CZQCtrl_Frame_Props::SetFuellFarbe(const QString& value)
{
    // Mapped before the target sees it, so the target gets "NONE" too.
    QString v = value == u"TRANSP"_s ? kNone : value;
    if (FFarbenZiel && FFarbenZiel->FrameFuellFarbe(v))
        return;
    change(FFuellFarbe, v);
}

void CZQCtrl_Frame_Props::Hide()
{
    // Through the setters, so unchanged values mark nothing; thickness, sides and transparency
    // stay.
    SetRandFarbe(kNone);
    SetRandAbstand(0);
    SetFuellFarbe(kNone);
    SetFuellFarbeVerlauf(kNone);
}

void CZQCtrl_Frame_Props::Assign(const CZQCtrl_Frame_Props& other)
{
    // These two are plain fields without setters, so the mark is set by hand here.
    if (RandDicke != other.RandDicke || RandSichtbar != other.RandSichtbar) {
        RandDicke = other.RandDicke;
        RandSichtbar = other.RandSichtbar;
        SetChanged(true);
    }
    // The colours go through this group's own target, and the gap through this group's owner, not
    // the other's.
    SetRandFarbe(other.FRandFarbe);
    SetRandAbstand(other.FRandAbstand);
    SetFuellFarbe(other.FFuellFarbe);
    SetFuellFarbeVerlauf(other.FFuellFarbeVerlauf);
    SetTransparenz(other.FTransparenz);
}

void CZQCtrl_Text_Props::Assign(const CZQCtrl_Text_Props& other)
{
    // The text is already in its display form; converting it again would be harmless
    // but is not needed.
    change(FText, other.FText);
    SetSchriftart(other.FSchriftart);
    SetGroesse(other.FGroesse);
    SetFarbe(other.FFarbe);
    SetFett(other.FFett);
    SetKursiv(other.FKursiv);
    SetUnterstrichen(other.FUnterstrichen);
    SetAusrichtung(other.FAusrichtung);
    SetVertAusrichtung(other.FVertAusrichtung);
    SetZeilenBegrenzung(other.FZeilenBegrenzung);
}

void CZQCtrl_Text_Props::SchnellFormat(const QString& format)
{
    // Within a group the later letter in this list wins: "RL" gives "R" because R is set after L.
    for (const QString& letter : {u"L"_s, u"C"_s, u"R"_s})
        if (format.contains(letter))
            SetAusrichtung(letter);
    for (const QString& letter : {u"H"_s, u"M"_s, u"T"_s})
        if (format.contains(letter))
            SetVertAusrichtung(letter);
    if (format.contains(u'B'))
        SetFett(true);
    if (format.contains(u'K'))
        SetKursiv(true);
    if (format.contains(u'U'))
        SetUnterstrichen(true);
}

TZQFrameLook ZQ_FrameLook(const CZQCtrl_Frame_Props& own, TZQStyleState& state, bool focused, bool hovered)
{
    const auto style = [&](const QString& property, const QString& fallback, bool record) {
        return ZQ_StyleGet(state, focused, hovered, property, fallback, record);
    };
    QString fill = own.GetFuellFarbe();
    // Only an unset fill reads the style; a "NONE" from the server stays even on focus or hover.
    if (fill.isEmpty()) {
        fill = style(u"Frame_FuellFarbe"_s, QString(), true);
    } else if (state.StyleAktiv && fill != kNone) {
        // Focus and hover show even on a control whose colour the server chose.
        if (const QString row = ZQ_StyleStateRowValue(state, u"Frame_FuellFarbe"_s); !row.isEmpty())
            fill = row;
    }
    if (fill.isEmpty())
        fill = kNone;

    QString gradient = own.GetFuellFarbeVerlauf();
    int transparency = own.GetTransparenz();
    // Without a fill the style's gradient and transparency are never read.
    if (fill != kNone) {
        if (gradient.isEmpty())
            gradient = style(u"Frame_FuellFarbeVerlauf"_s, kNone, false);
        if (transparency == 0) {
            bool ok = false;
            const int fromStyle = style(u"Frame_Transparenz"_s, u"0"_s, false).toInt(&ok);
            transparency = ok ? fromStyle : 0;
        }
    } else {
        gradient = kNone;
        transparency = 0;
    }

    QString sides = own.RandSichtbar;
    if (sides.isEmpty())
        sides = style(u"Frame_RandSichtbar"_s, u"LOUR"_s, false);
    QString border = own.GetRandFarbe();
    if (border.isEmpty())
        border = style(u"Frame_RandFarbe"_s, kNone, true);

    TZQFrameLook look;
    if (fill != kNone) {
        look.fill = ZQStyle_Farbe(fill);
        if (gradient != kNone)
            look.gradient = ZQStyle_Farbe(gradient);
    } else {
        transparency = 0;
    }
    // A percent from the server or a style file: kept to 0..100.
    look.opacity = (100.0 - std::clamp(transparency, 0, 100)) / 100.0;
    if (border != kNone) {
        look.border = ZQStyle_Farbe(border);
        // An empty thickness keeps the default 1; "abc" gives 1 and "80" gives 50.
        if (!own.RandDicke.isEmpty()) {
            bool ok = false;
            const double width = own.RandDicke.toDouble(&ok);
            // Unreadable: the standard 1; never negative, never wider than a frame can
            // sensibly be.
            look.borderWidth = ok ? std::clamp(width, 0.0, MaxRandDicke) : 1;
        }
        look.top = sides.contains(u'O');
        look.left = sides.contains(u'L');
        look.bottom = sides.contains(u'U');
        look.right = sides.contains(u'R');
    }
    const int spacing = own.GetRandAbstand();
    // An unset gap (-1) pads 2 when a valid fill or border colour is drawn, else 0.
    look.padding = spacing >= 0 ? spacing : (look.fill.isValid() || look.border.isValid() ? 2 : 0);
    return look;
}
