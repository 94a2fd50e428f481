/*
 * Builds the top navigation bar: a back button, a centred title and a menu button. A click on the
 * back button reaches OnAktion as "BACK". ZQ_DoResize measures the back button, takes widths and
 * spacing from ZQNavi_Layout, places the three children and returns the bar height from
 * ZQNavi_Hoehe.
 */
#include "ui/widgets/navitop.h"

#include "core/base/exceptions.h"
#include "ui/model/navimodel.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The picture name goes in braces as the button's value, shown as picture only, with no focus and
// no minimum height.
CZQButton* naviButton(QWidget* parent, const QString& picture)
{
    auto* b = new CZQButton(parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->SetZQ_Value(u"{"_s + picture + u"}"_s);
    b->SetNurBildAnzeige(true);
    b->SetIgnoreMinHoehe(true);
    return b;
}

} // namespace

CZQNaviTop::CZQNaviTop(QWidget* host)
    : CZQCtrl_Base(host), FObjTitel(nullptr), FObjBackBT(nullptr), FObjMenueBT(nullptr)
{
    // A bar without a host is refused with an exception.
    if (!host)
        throw EZQException(u"MainForm not defined for CZQNaviTop"_s);
    setObjectName(u"NaviTop"_s);
    setFocusPolicy(Qt::NoFocus);
    hide();
    FZQFrame.SetRandAbstand(5);
    FObjBackBT = naviButton(this, u"IW_ZQ_NAVI_ZURUECK_64"_s);
    FObjBackBT->OnButtonClick = [this](CZQButton*) {
        if (OnAktion)
            OnAktion(u"BACK"_s);
    };
    FObjTitel = new CZQText(this);
    FObjTitel->setAttribute(Qt::WA_TransparentForMouseEvents);
    FObjTitel->setFocusPolicy(Qt::NoFocus);
    FObjTitel->ZQ_Text().SetText(u"Navi wird geladen..."_s);
    // The main menu attaches its own action to this button.
    FObjMenueBT = naviButton(this, u"IW_ZQ_NAVI_MENUE_64"_s);
    FObjBackBT->setObjectName(objectName() + u"_Back"_s);
    FObjTitel->setObjectName(objectName() + u"_Titel"_s);
    FObjMenueBT->setObjectName(objectName() + u"_Menue"_s);
    // Until a main menu offers a fixed entry, the menu button stays hidden.
    FObjMenueBT->hide();
    ZQ_SetStyleName(u"NaviTop"_s);
    // The back button starts hidden until SetBack(true).
    SetBack(false);
}

void CZQNaviTop::SetBack(bool back)
{
    FBack = back;
    FObjBackBT->setVisible(back);
}

QString CZQNaviTop::Titel() const
{
    return FObjTitel->ZQ_Text().GetText();
}

void CZQNaviTop::SetTitel(const QString& titel)
{
    FObjTitel->ZQ_Text().SetText(titel);
    ZQ_NeedResize();
}

void CZQNaviTop::SetBadge(const QString& text)
{
    FObjMenueBT->SetBadge(text);
}

bool CZQNaviTop::IsNaviButton(const QObject* o) const
{
    // False for null and for any other object.
    return o && (o == FObjBackBT || o == FObjMenueBT);
}

void CZQNaviTop::ZQ_SetStyleName(const QString& name)
{
    // Child style names derive from the bar's, e.g. "NaviTop_Button" and "NaviTop_Titel", so
    // renaming the bar restyles all three.
    CZQCtrl_Base::ZQ_SetStyleName(name);
    FObjBackBT->ZQ_SetStyleName(name + u"_Button"_s);
    FObjMenueBT->ZQ_SetStyleName(name + u"_Button"_s);
    FObjTitel->ZQ_SetStyleName(name + u"_Titel"_s);
}

double CZQNaviTop::ZQ_DoResize()
{
    // The back button's result at a trial width of 300 goes with the inner width into
    // ZQNavi_Layout; both buttons are then resized to the layout's button width.
    const double a = FObjBackBT->ZQ_Resize(300, -1);
    const double total = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    const RZQNaviLayout l = ZQNavi_Layout(total, a);
    const QMarginsF pad = ZQ_Padding();
    FObjBackBT->ZQ_Resize(l.btBreite, -1);
    FObjMenueBT->ZQ_Resize(l.btBreite, -1);
    const double h = FObjTitel->ZQ_Resize(l.titelBreite, -1);
    // The taller of button and title sets the row that all three are centred in.
    const double inner = std::max(l.btHoehe, h);
    // Buttons at the edges, each 10 in; the title centred between them, both vertically
    // in the middle of the bar.
    FObjBackBT->ZQ_Move(pad.left() + l.abstand, pad.top() + (inner - FObjBackBT->ZQ_Height()) / 2);
    FObjMenueBT->ZQ_Move(pad.left() + total - l.abstand - l.btBreite,
                         pad.top() + (inner - FObjMenueBT->ZQ_Height()) / 2);
    FObjTitel->ZQ_Move(pad.left() + (total - l.titelBreite) / 2, pad.top() + (inner - h) / 2);
    // The height comes from the frame border, the layout's button height and the title height.
    return ZQNavi_Hoehe(ZQ_Frame_Rand(), l.btHoehe, h);
}
