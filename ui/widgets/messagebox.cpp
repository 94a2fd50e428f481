/*
 * Builds the overlay boxes for messages and for the client status, and a small spinning busy mark.
 * A message box turns its option string into up to three answer slots, creates their footer
 * buttons on first show, focuses the default slot once shown, and answers from keys or buttons.
 * ZQBox_Meldung passes the box's construction to ZQBox_Ask and returns its answer. The status box
 * is reused: SetStatus with text shows it and starts the indicator, and empty text hides it again.
 * A shared flag records whether it shows.
 */
#include "ui/widgets/messagebox.h"

#include "core/diagnostics/language.h"
#include "core/tasks/shell.h"
#include "ui/model/keys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimerEvent>

#include <atomic>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Written only by the status box on the main thread, read through ZQStatusBox_Shown from any
// thread, hence atomic.
std::atomic<bool> statusBoxShown{false};

// The one-letter picture names a message may ask for.
QString pictureName(const QString& bild)
{
    // Any other value, empty included, passes through unchanged as a picture name: "?" gives
    // IP_32_HELP, while "IP_32_HELP" stays as it is.
    if (bild == u"X"_s)
        return u"IP_32_CANCEL"_s;
    if (bild == u"?"_s)
        return u"IP_32_HELP"_s;
    if (bild == u"I"_s)
        return u"IP_32_INFORMATION"_s;
    if (bild == u"!"_s)
        return u"IP_32_EXCLAMATION"_s;
    return bild;
}

} // namespace

// --- message box -------------------------------------------------------------------------

CZQMessageBox::CZQMessageBox(const QString& titel, const QString& bild, int defBtn, const QString& options,
                             const QString& text)
    : CZQBoxOverlayed(ZQDebug_FehlerText(titel)), FMessageObj(new CZQTextFeld(BoxInhalt()))
{
    setObjectName(u"MessageBox"_s);
    BoxArt = ZQSprache_GetText(u"MELDUNG"_s);
    SetBoxAlignKeepCenter(true);
    SetTitel(ZQDebug_FehlerText(titel), pictureName(bild));
    FMessageObj->setObjectName(objectName() + u"_TextFeld"_s);
    FMessageObj->ZQ_Text().SetText(ZQDebug_FehlerText(text));
    FMessageObj->show();
    SetFirstFocus(FMessageObj);

    // The parsed options feed the callbacks below: buttons are built from their slots only at
    // first show, and the default slot is focused only once the box shows.
    FOptions = ZQMessageBox_Options(options, defBtn);
    SetSystemBox(FOptions.SystemBox);
    SetBoxTimeout(FOptions.Timeout);

    OnFirstShow = [this] { createButtons(); };
    OnBoxShown = [this] {
        // The default counts from 1; a value outside 1..3, or a slot without a button, leaves
        // focus on the text field. With defBtn 2 and slot 2 used, the middle button gets focus and
        // arrow keys start from it.
        if (FOptions.DefBtn >= 1 && FOptions.DefBtn <= 3 && FButtons[FOptions.DefBtn - 1]) {
            msg_cur_btn = FOptions.DefBtn;
            SetFirstFocus(FButtons[FOptions.DefBtn - 1]);
        }
    };
    OnResizeInhalt = [this](double width, double available) {
        // The text is sized against at least 1 of height, even when no room is left.
        const double h = FMessageObj->ZQ_Resize(width, std::max(available, 1.0));
        FMessageObj->ZQ_Move(BoxInhalt()->ZQ_Padding().left(), BoxInhalt()->ZQ_Padding().top());
        return h;
    };
    OnResizeFooter = [this](double width) { return resizeFooter(width); };
}

CZQButton* CZQMessageBox::SlotButton(int slot) const
{
    // Null for a slot outside 1..3, an unused slot or a deleted button, which the QPointer clears.
    return slot >= 1 && slot <= 3 ? FButtons[slot - 1].data() : nullptr;
}

void CZQMessageBox::createButtons()
{
    // Slot k always lands in FButtons[k-1], so an unused slot leaves a gap; msg_bt_anz counts only
    // the buttons created and sets the footer button width.
    for (int slot = 1; slot <= 3; ++slot) {
        const RZQMessageBoxSlot& s = FOptions.Slots[slot - 1];
        if (!s.used())
            continue;
        CZQButton* button = NeuerFooterButton(s.Kennung, s.CustomText);
        button->setProperty("zqSlot", slot);
        FButtons[slot - 1] = button;
        ++msg_bt_anz;
    }
}

double CZQMessageBox::resizeFooter(double width)
{
    if (msg_bt_anz == 0)
        return 0;
    // All buttons share one width from the count; slot 1 sits left, 2 centred, 3 right. With width
    // 300 and w 90 they stand at 0, 105 and 210. The footer is 32 high.
    const double w = ZQBox_FooterButtonWidth(width, msg_bt_anz);
    for (int slot = 1; slot <= 3; ++slot) {
        CZQButton* button = FButtons[slot - 1];
        if (!button)
            continue;
        button->ZQ_Resize(w, 32);
        button->ZQ_SetSize(w, 32);
        const double x = slot == 1 ? 0 : slot == 2 ? (width - w) / 2 : width - w;
        button->ZQ_Move(x, 0);
    }
    return 32;
}

void CZQMessageBox::focusSlot(int slot)
{
    if (CZQButton* button = SlotButton(slot)) {
        msg_cur_btn = slot;
        EU_Ctrl_Focus(u"CZQMessageBox"_s, button);
    }
}

bool CZQMessageBox::BoxOnKeyUp(QKeyEvent* event)
{
    // A non-empty answer for this key closes the box with it.
    const int key = ZQ_VirtualKey(event->key(), event->modifiers());
    const QString answer = ZQMessageBox_KeyAnswer(FOptions.Slots, key, event->text(), event->modifiers());
    if (!answer.isEmpty()) {
        SetBoxAntwort(answer);
        return true;
    }
    if (key == zqvk::Left || key == zqvk::Right) {
        // The focused button, where the user moved it with Tab, is where arrows start.
        for (int slot = 1; slot <= 3; ++slot)
            if (FButtons[slot - 1] && FButtons[slot - 1]->hasFocus())
                msg_cur_btn = slot;
        // The next slot is asked for to the left (-1) or right (+1) of the current one; focusSlot
        // does nothing when that slot has no button.
        focusSlot(ZQMessageBox_NextSlot(FOptions.Slots, msg_cur_btn, key == zqvk::Left ? -1 : 1));
        return true;
    }
    // A cancel key that answers nothing here is still the box's.
    if (ZQBox_IsCancelKey(key))
        return true;
    return CZQBoxOverlayed::BoxOnKeyUp(event);
}

QString ZQBox_Meldung(const QString& titel, const QString& text, const QString& options, int defBtn,
                      const QString& bild)
{
    // The lambda captures the arguments by reference, so it is valid only while this call runs.
    return ZQBox_Ask(u"ZQBox_Meldung"_s, [&] { return new CZQMessageBox(titel, bild, defBtn, options, text); });
}

// --- busy indicator ----------------------------------------------------------------------

ZQBusyIndicator::ZQBusyIndicator(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ZQBusyIndicator::SetAnimating(bool on)
{
    if (on == Animating())
        return;
    if (on) {
        // Each 80 ms tick advances the arc one step; stopping zeroes the id, which is what
        // Animating reads.
        FTimer = startTimer(80);
    } else {
        killTimer(FTimer);
        FTimer = 0;
    }
    update();
}

void ZQBusyIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != FTimer)
        return QWidget::timerEvent(event);
    // Twelve steps of 30 degrees make one turn; drawArc counts in sixteenths of a degree, and the
    // negative start angle turns the arc clockwise.
    FStep = (FStep + 1) % 12;
    update();
}

void ZQBusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2 pixel margin on each side keeps the 2.5 wide pen inside the widget; the grey track is
    // drawn even when idle.
    const double side = std::min(width(), height()) - 4.0;
    if (side <= 0)
        return;
    const QRectF r((width() - side) / 2, (height() - side) / 2, side, side);
    QPen track(QColor(200, 200, 200), 2.5);
    p.setPen(track);
    p.drawEllipse(r);
    if (!Animating())
        return;
    QPen arc(QColor(34, 187, 170), 2.5);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // A quarter circle that turns a twelfth per step.
    p.drawArc(r, -FStep * 30 * 16, 90 * 16);
}

// --- status box --------------------------------------------------------------------------

CZQStatusBox::CZQStatusBox() : CZQBoxOverlayed(QString()), FIndicator(new ZQBusyIndicator), FAbbruchButton(nullptr)
{
    setObjectName(u"StatusBox"_s);
    BoxArt = u"Status"_s;
    hide();
    SetBoxAlignKeepCenter(true);
    TitelLabel()->ZQ_Text().SetGroesse(u"0.95"_s);
    SetTitelLead(FIndicator, 20);
    FIndicator->show();
    // Its text and whether it shows are set by SetStatus.
    FAbbruchButton = NeuerFooterButton(u"CANCEL"_s, QString(BoxDefaultMarker));
    FAbbruchButton->ZQ_Text().SetZeilenBegrenzung(1);
    // Not an answer: the button runs the status's own action.
    FAbbruchButton->OnButtonClick = [](CZQButton*) { ZQMain_StatusAction(); };
    OnResizeFooter = [this](double width) {
        // A hidden cancel button gives a footer of height 0; otherwise it is at most 150 wide and
        // centred.
        if (FAbbruchButton->isHidden())
            return 0.0;
        const double w = std::min(150.0, width);
        const double h = FAbbruchButton->ZQ_Resize(w, -1);
        FAbbruchButton->ZQ_Move((width - w) / 2, 0);
        return h;
    };
}

CZQStatusBox::~CZQStatusBox()
{
    // Freed while showing (the session ends, the window goes): it shows no more.
    if (isVisible())
        statusBoxShown.store(false);
}

void CZQStatusBox::SetStatus(const QString& stxt, const QString& atxt)
{
    // Empty status text hides the box, clears the flag and stops the indicator; focus goes back
    // only if no other box is active.
    if (stxt.isEmpty()) {
        hide();
        statusBoxShown.store(false);
        FIndicator->SetAnimating(false);
        if (!ZQBox_GetActive())
            ZQBox_RestoreFocus();
        return;
    }
    statusBoxShown.store(true);
    // Focus is remembered before showing so that hiding can restore it. The box takes the host as
    // parent only if it has none yet; changes and a forced size calculation come before show, then
    // it is placed in the host and raised above the content.
    ZQBox_RememberFocus();
    FIndicator->SetAnimating(true);
    SetTitel(stxt, QString());
    FAbbruchButton->ZQ_Text().SetText(atxt);
    FAbbruchButton->setVisible(!atxt.isEmpty());
    if (!parentWidget() && ZQBox_Host())
        setParent(ZQBox_Host());
    ZQ_ApplyChanges();
    SetForceResizeCalc(true);
    show();
    ZQ_NeedResize();
    ZQBox_PlaceInHost(this);
    raise();
}

bool ZQStatusBox_Shown()
{
    return statusBoxShown.load();
}
