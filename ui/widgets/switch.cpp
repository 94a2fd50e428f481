/*
 * Draws an on/off switch and turns it over on a Space key release, or on a left-button release
 * inside it that did not move the control. A turn by the user calls OnSwitched with the new state,
 * while SetOn from code only repaints. ZQ_Switch puts a text on the left and a layout panel
 * holding the toggle at its right edge. It hands the object name on to the three children with
 * suffixes and passes keyboard focus to the toggle.
 */
#include "ui/widgets/switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

CZQSwitchToggle::CZQSwitchToggle(QWidget* parent) : CZQCtrl_Base(parent)
{
    FZQFrame.Hide();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CZQSwitchToggle::SetOn(bool on)
{
    // Setting the state it already has does nothing, not even a repaint. SetOn never calls
    // OnSwitched, so only turns made by the user through toggle are reported.
    if (on == FOn)
        return;
    FOn = on;
    update();
}

void CZQSwitchToggle::toggle()
{
    SetOn(!FOn);
    // OnSwitched runs after the state changed and gets the new state; an empty callback is
    // skipped.
    if (OnSwitched)
        OnSwitched(FOn);
}

double CZQSwitchToggle::ZQ_DoResize()
{
    // The toggle keeps its fixed size whatever width is asked for, and ResizeBreite is set to
    // match so the resize cycle sees the width it really took.
    ZQ_SetSize(Breite, Hoehe);
    FZQBase.ResizeBreite = Breite;
    return Hoehe;
}

void CZQSwitchToggle::paintEvent(QPaintEvent* event)
{
    CZQCtrl_Base::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing in unscaled units at 44×24, the track is inset by 1 at the sides and 3 at top and
    // bottom, giving 42×18 with radius 9. The knob is 20 high and 2 from the edges, at x 22 when
    // on and x 2 when off.
    painter.scale(ZQ_Scale(), ZQ_Scale());
    const QRectF track(1, 3, Breite - 2, Hoehe - 6);
    // The colours of the focus row: the program's accent for "on".
    const QColor on(34, 187, 170);
    const QColor off(180, 180, 180);
    // An outline is drawn only while the toggle has focus; without focus the track has no pen.
    painter.setPen(hasFocus() ? QPen(QColor(20, 110, 110), 1.5) : Qt::NoPen);
    painter.setBrush(FOn ? on : off);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = Hoehe - 4;
    const QRectF circle(FOn ? Breite - knob - 2 : 2, 2, knob, knob);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
}

void CZQSwitchToggle::mousePressEvent(QMouseEvent* event)
{
    CZQCtrl_Base::mousePressEvent(event);
    // Accepting the press keeps the matching release coming to this widget instead of a parent.
    event->accept();
}

void CZQSwitchToggle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CZQCtrl_Base::mouseReleaseEvent(event);
        return;
    }
    // The drag the base class may have begun is ended first; a release that lies outside the
    // toggle or after the control got moved does not turn it over.
    ZQ_DragEnd();
    event->accept();
    if (rect().contains(event->position().toPoint()) && !ZQ_CtrlGotMoved())
        toggle();
}

void CZQSwitchToggle::keyReleaseEvent(QKeyEvent* event)
{
    // Acting on the release and skipping auto-repeats turns it over once per keystroke, even while
    // Space is held down.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        event->accept();
        toggle();
        return;
    }
    // Enter is taken only when OnEnter is set; otherwise it falls through to the base class like
    // any other key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() && OnEnter) {
        event->accept();
        OnEnter(FOn);
        return;
    }
    CZQCtrl_Base::keyReleaseEvent(event);
}

ZQ_Switch::ZQ_Switch(QWidget* parent)
    : CZQCtrl_Base(parent), FObjText(new CZQText(this)), FObjLayout(new CZQContent(this)),
      FObjSwitch(new CZQSwitchToggle(FObjLayout))
{
    FZQFrame.Hide();
    FObjText->ZQ_Frame().Hide();
    // The children's names follow the switch's own, so a switch named "abc" gets "abc_txt",
    // "abc_swlayout" and "abc_switch".
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        FObjText->setObjectName(name + u"_txt"_s);
        FObjLayout->setObjectName(name + u"_swlayout"_s);
        FObjSwitch->setObjectName(name + u"_switch"_s);
    });
    SetZQ_ClassName(u"ZQ_Switch"_s);
    // The server focuses the switch by its name: the keys belong to the toggle.
    setFocusProxy(FObjSwitch);
}

void ZQ_Switch::SetSwitchValue(const QString& value)
{
    // "j" or "J" and exactly "1" turn it on, while " 1" or "true" turn it off. Setting a value
    // this way never calls OnSwitched.
    FObjSwitch->SetOn(value.compare(u"J"_s, Qt::CaseInsensitive) == 0 || value == u"1"_s);
}

double ZQ_Switch::ZQ_DoResize()
{
    const QMarginsF m = ZQ_Padding();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    // The switch column is the toggle's width plus a gap of 10 on its left, 54 in all; the text
    // gets the remaining inner width, at least 1.
    const double switchWidth = CZQSwitchToggle::Breite + 10;
    const double textHeight = FObjText->ZQ_Resize(std::max(1.0, inner - switchWidth), -1);
    // The row is as high as the taller of text and toggle, and each is centred in it: a 16-high
    // text in a 24-high row sits 4 lower.
    const double height = std::max(textHeight, CZQSwitchToggle::Hoehe);
    FObjText->ZQ_Move(m.left(), m.top() + (height - textHeight) / 2);
    FObjLayout->ZQ_Resize(switchWidth, -1);
    // The panel is laid out for the column width and then given the full row height explicitly.
    FObjLayout->ZQ_SetSize(switchWidth, height);
    FObjLayout->ZQ_Move(m.left() + inner - switchWidth, m.top());
    FObjSwitch->ZQ_Move(10, (height - CZQSwitchToggle::Hoehe) / 2);
    return m.top() + height + m.bottom();
}
