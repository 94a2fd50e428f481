/*
 * Builds a button from a caption child, a picture child made on first need and a badge made on the
 * first count. Settings land in FECText and FECBild; the *_ApplyChanges methods copy them to the
 * children and request a layout. ZQ_DoResize then chooses picture only or picture beside caption,
 * places the children and returns the height. A left release inside the button, or the release of
 * Enter, Return or Space, calls OnButtonClick.
 */
#include "ui/widgets/button.h"

#include "core/diagnostics/debuglog.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

CZQButton::CZQButton(QWidget* parent) : CZQCtrl_Base(parent), FECText(this), FECBild(this), FObjText(new CZQText(this))
{
    resize(50, 50);
    // Clicks give it the focus; the tab order is its owner's choice.
    setFocusPolicy(Qt::ClickFocus);
    FZQFocus.NoInternFocusOnEnter = true;
    FObjText->ZQ_Frame().Hide();
    // The caption lets mouse events through, so presses and releases over it reach this button's
    // own handlers.
    FObjText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The picture starts on the left; only "R" counts as the right side in ZQ_Bild_ApplyChanges.
    FECBild.SetAusrichtung(u"L"_s);
    // The parts are named after the button, for logs and the server's events.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        // The picture part is renamed only once it exists; Icon() gives it the same name when it
        // is made later.
        if (FObjIcon)
            FObjIcon->setObjectName(name + u"_bild"_s);
        FObjText->setObjectName(name + u"_txt"_s);
    });
    FECBild.SetTransparent(true);
    ZQ_SetStyleName(u"Button"_s);
}

void CZQButton::SetNurBildAnzeige(bool only)
{
    if (only == FBildAlleine)
        return;
    FBildAlleine = only;
    ZQ_NeedResize();
}

CZQIcon* CZQButton::Icon()
{
    if (!FObjIcon) {
        FObjIcon = new CZQIcon(this);
        FObjIcon->ZQ_Frame().Hide();
        FObjIcon->hide();
        if (!objectName().isEmpty())
            FObjIcon->setObjectName(objectName() + u"_bild"_s);
    }
    return FObjIcon;
}

ZQ_Badge* CZQButton::Badge()
{
    if (!FObjBadge)
        FObjBadge = new ZQ_Badge(this);
    return FObjBadge;
}

void CZQButton::ZQ_SetStyleName(const QString& name)
{
    CZQCtrl_Base::ZQ_SetStyleName(name);
    // The caption's limits come from the class as well.
    FECText.SetChanged(true);
    FObjText->ZQ_SetStyleName(name);
}

void CZQButton::SetZQ_Value(const QString& value)
{
    // Example: "{BADGE:3}{ok}Save" sets picture "ok" and caption "Save". A value without a leading
    // brace keeps the current picture, "{}" clears it, and an unclosed "{x" stays whole in the
    // caption.
    QString rest = value;
    QString picture = FECBild.GetBild();
    for (;;) {
        if (rest.startsWith(u"{BADGE:"_s)) {
            const qsizetype end = rest.indexOf(u'}');
            if (end < 0)
                break;
            rest.remove(0, end + 1);
        } else if (rest.startsWith(u'{')) {
            const qsizetype end = rest.indexOf(u'}');
            if (end < 0)
                break;
            picture = rest.mid(1, end - 1);
            rest.remove(0, end + 1);
        } else {
            break;
        }
    }
    FECBild.SetBild(picture);
    FECText.SetText(rest);
}

QString CZQButton::GetZQ_Value() const
{
    // The braces are written even for no picture, e.g. "{}Save", so a value read back and set
    // again clears the picture; the badge is not part of the value.
    return u"{"_s + FECBild.GetBild() + u"}"_s + FECText.GetText();
}

void CZQButton::SetBadge(const QString& text)
{
    ZQ_Badge* badge = FObjBadge;
    // Most buttons never show a count: the badge is made when one comes.
    if (!badge) {
        bool ok = false;
        // With no badge yet, only text that parses as a positive integer makes one, so "0", "" or
        // "abc" are ignored; once made, every text is passed on.
        if (text.trimmed().toInt(&ok) <= 0 || !ok)
            return;
        badge = Badge();
    }
    badge->SetBadge(text);
    if (!FObjBadge->isHidden()) {
        FObjBadge->ZQ_Resize(0, -1);
        FObjBadge->raise();
    }
}

void CZQButton::ZQ_Text_ApplyChanges()
{
    // Set before the changed check, so a style change reaches the caption even when FECText itself
    // did not change.
    FECText.SetCurrentStyle(FZQBase.Style.StyleZusatz);
    if (!FECText.GetChanged())
        return;
    FECText.SetChanged(false);
    CZQCtrl_Text_Props caption;
    // Defaults go into a copy, so FECText keeps its unset values for later style changes. Example:
    // no limit and no alignment give the style's limit (default 2) and "M"; a limit of 1 forces
    // "H".
    caption.Assign(FECText);
    if (caption.GetZeilenBegrenzung() < 1)
        caption.SetZeilenBegrenzung(ZQ_StyleGetInt(u"Text_ZeilenBegrenzung"_s, 2, false));
    if (caption.GetVertAusrichtung().isEmpty())
        caption.SetVertAusrichtung(ZQ_StyleGet(u"Text_VertAusrichtung"_s, u"M"_s, false));
    if (caption.GetZeilenBegrenzung() == 1)
        caption.SetVertAusrichtung(u"H"_s);
    FObjText->ZQ_Text().Assign(caption);
    ZQ_NeedResize();
}

void CZQButton::ZQ_Bild_ApplyChanges()
{
    if (!FECBild.GetChanged())
        return;
    FECBild.SetChanged(false);
    const bool shown = !FECBild.GetBild().isEmpty();
    // Made with the first picture; a button with a caption only has none.
    if (!FObjIcon && !shown)
        return;
    Icon()->ZQ_Bild().SetBild(FECBild.GetBild());
    FObjIcon->ZQ_Bild().SetTransparent(FECBild.GetTransparent());
    // Equal values mean the visibility is wrong; only then is it toggled and a layout requested.
    if (FObjIcon->isHidden() == shown) {
        FObjIcon->setVisible(shown);
        ZQ_NeedResize();
    }
    const bool rechts = FECBild.GetAusrichtung() == u"R"_s;
    if (rechts != FBildRechts) {
        FBildRechts = rechts;
        if (!FBildAlleine)
            ZQ_NeedResize();
    }
}

double CZQButton::ZQ_DoResize()
{
    if (FObjBadge && !FObjBadge->isHidden())
        FObjBadge->ZQ_Resize(0, -1);
    const QMarginsF m = ZQ_Padding();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    const bool hasPicture = !FECBild.GetBild().isEmpty();
    const bool hasCaption = !FECText.GetText().isEmpty();
    // Too narrow for both: the picture alone, filling the button.
    FPictureOnlyNow = hasPicture && (FBildAlleine || !hasCaption || inner <= 50);
    FObjText->setVisible(hasCaption && !FPictureOnlyNow);

    double iconHeight = 0;
    if (hasPicture)
        iconHeight = Icon()->ZQ_Resize(32, -1);
    // The caption is measured even where it does not show: a one-line button takes
    // its height from it.
    double captionWidth = FPictureOnlyNow ? inner : inner - (hasPicture ? 32 : 0);
    const bool oneLine = FPictureOnlyNow || captionWidth <= 32;
    if (oneLine && captionWidth <= 0)
        captionWidth = 5;
    // Measured on one line without changing the caption's own limit (which would ask
    // for the next layout at once).
    FObjText->SetLineLimitOverride(oneLine ? 1 : 0);
    const double captionHeight = FObjText->ZQ_Resize(captionWidth, -1);

    const bool singleLine = FObjText->LineLimit() == 1;
    if (FObjIcon)
        FObjIcon->SetInterpolation(singleLine);
    double height = captionHeight;
    // Example: a line spacing of 15.2 gives ceil(30.4) = 31, so the minimum of 32 wins; a
    // single-line caption skips these minimums.
    if (!singleLine) {
        if (FPictureOnlyNow && iconHeight > height)
            height = iconHeight;
        if (!FIgnoreMinHoehe) {
            if (iconHeight > height && iconHeight < 100)
                height = iconHeight;
            // At least two lines of text, which count as at least 32.
            const QFontMetricsF metrics(FObjText->TextFont());
            height = std::max({height, std::ceil(2 * metrics.lineSpacing()), 32.0});
        }
    }
    // The picture takes its side at the full height, or the whole button; it is drawn
    // centred there.
    if (hasPicture) {
        const double x = FPictureOnlyNow || !FBildRechts ? m.left() : m.left() + inner - 32;
        FObjIcon->ZQ_Move(x, m.top());
        FObjIcon->ZQ_SetSize(FPictureOnlyNow ? inner : 32, height);
    }
    if (hasCaption && !FPictureOnlyNow) {
        FObjText->ZQ_Move(hasPicture && !FBildRechts ? m.left() + 32 : m.left(), m.top());
        FObjText->ZQ_SetSize(captionWidth, height);
    }
    return std::min(m.top() + height + m.bottom(), 500.0);
}

void CZQButton::mousePressEvent(QMouseEvent* event)
{
    CZQCtrl_Base::mousePressEvent(event);
    // Kept, so that the release comes here.
    event->accept();
}

void CZQButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CZQCtrl_Base::mouseReleaseEvent(event);
        return;
    }
    // The drag ends on every left release, even one outside the button.
    ZQ_DragEnd();
    event->accept();
    // Releasing outside the button cancels the click.
    if (!rect().contains(event->position().toPoint()))
        return;
    QWidget* focused = EU_Ctrl_FocusedChild(this);
    ZQDebug_Write(u"CTRL"_s, u"CZQButton.BTOnClick"_s,
                  objectName() + u" (Fokus: "_s + (focused ? focused->objectName() : QString()) + u")"_s);
    if (!focused)
        setFocus(Qt::MouseFocusReason);
    // When ZQ_CtrlGotMoved reports true, the release counts as no click.
    if (ZQ_CtrlGotMoved())
        return;
    if (OnButtonClick)
        OnButtonClick(this);
}

void CZQButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The press is swallowed and the click fires on release, once per press because auto-repeated
    // releases are skipped; other keys go to OnButtonKeyDown or, with none set, on to the parent.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        return;
    }
    if (OnButtonKeyDown)
        OnButtonKeyDown(this, key);
    else
        event->ignore();
}

void CZQButton::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        event->accept();
        if (!event->isAutoRepeat() && OnButtonClick)
            OnButtonClick(this);
        return;
    }
    if (OnButtonKeyUp)
        OnButtonKeyUp(this, key);
    else
        event->ignore();
}
