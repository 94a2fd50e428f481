/*
 * Scrolling container with optional zoom. CZQScrollbox owns a viewport (ZQScrollBox_Presented)
 * that holds one content control and two scroll bars, plus a scroll-to-top button and a zoom
 * strip. A layout measures the space available, lays the content out narrower only when a vertical
 * bar is needed, and passes the resulting size to the viewport, which clamps the scroll position
 * and moves the content widget. Every position change goes through SetViewportPosition, which
 * calls afterScroll to show the top button and report the move. Zooming rescales the content
 * around the view's centre while FZooming holds back layout requests, and drags share one
 * program-wide state, passing whatever a box cannot scroll to the nearest enclosing scroll box.
 */
#include "ui/widgets/scrollbox.h"

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/language.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// One drag at a time in the whole program.
struct Drag {
    // QPointer becomes null when the box is destroyed; the destructor also ends a drag its box
    // started.
    QPointer<CZQScrollbox> box;
    QPointF last;
    // Records whether the override cursor was pushed, so that ZQ_DragEnd restores it once and only
    // after a push.
    bool cursorSet = false;
};

Drag& currentDrag()
{
    // A function-local static, created on first use and shared by every scroll box.
    static Drag drag;
    return drag;
}

int toInt(double v)
{
    // Rounds to the nearest integer with halves away from zero: 2.5 gives 3, -2.5 gives -3.
    return static_cast<int>(std::lround(v));
}

} // namespace

// --- viewport ------------------------------------------------------------------------

ZQScrollBox_Presented::ZQScrollBox_Presented(QWidget* parent)
    : QWidget(parent), FHorz(new QScrollBar(Qt::Horizontal, this)), FVert(new QScrollBar(Qt::Vertical, this))
{
    // Bars stay hidden until SetScrollbars shows them, never take keyboard focus, and step 20
    // pixels.
    for (QScrollBar* bar : {FHorz, FVert}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(20);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // FSyncingBars is set while the code itself writes the bar values, so those writes do
            // not feed back here; only a user's move of a bar scrolls the view.
            if (!FSyncingBars)
                SetViewportPosition(QPointF(FHorz->value(), FVert->value()));
        });
    }
}

void ZQScrollBox_Presented::SetPadding(const QMargins& padding)
{
    if (padding == FPadding)
        return;
    FPadding = padding;
    // Padding changes the largest position, so the current one is clamped again before the content
    // is placed.
    SetViewportPosition(FPos);
    placeContent();
    updateBars();
}

void ZQScrollBox_Presented::SetContent(QWidget* content)
{
    FContent = content;
    if (content) {
        // A reparented widget is hidden by Qt, hence the show.
        content->setParent(this);
        content->show();
        // The bars stay in front of the content.
        FHorz->raise();
        FVert->raise();
    }
    placeContent();
}

void ZQScrollBox_Presented::SetContentSize(QSizeF size)
{
    FContentSize = size;
    // A new content size changes the largest position; the current one is clamped against it.
    SetViewportPosition(FPos);
    updateBars();
}

void ZQScrollBox_Presented::SetContentOffset(double x)
{
    // A horizontal shift of the content for centring; it is not part of the scroll position and
    // does not change MaxPosition.
    FContentOffset = x;
    placeContent();
}

void ZQScrollBox_Presented::SetScrollbars(bool horizontal, bool vertical)
{
    FHorz->setVisible(horizontal);
    FVert->setVisible(vertical);
    updateBars();
}

bool ZQScrollBox_Presented::HorizontalBarShown() const
{
    // isHidden rather than isVisible, so the answer does not depend on whether the viewport itself
    // is on screen.
    return !FHorz->isHidden();
}

bool ZQScrollBox_Presented::VerticalBarShown() const
{
    return !FVert->isHidden();
}

QPointF ZQScrollBox_Presented::MaxPosition() const
{
    // Padding 10 on each side, content 500 wide and a viewport 300 wide give 220; content that
    // fits gives a negative value, clamped to 0.
    const double w = FPadding.left() + FContentSize.width() + FPadding.right() - width();
    const double h = FPadding.top() + FContentSize.height() + FPadding.bottom() - height();
    return {std::max(0.0, w), std::max(0.0, h)};
}

bool ZQScrollBox_Presented::SetViewportPosition(QPointF pos)
{
    const QPointF max = MaxPosition();
    const QPointF clamped(std::clamp(pos.x(), 0.0, max.x()), std::clamp(pos.y(), 0.0, max.y()));
    // The position always stays within 0 to MaxPosition; an unchanged position returns false and
    // does not call OnScrolled.
    if (clamped == FPos)
        return false;
    const QPointF before = FPos;
    FPos = clamped;
    placeContent();
    FSyncingBars = true;
    FHorz->setValue(toInt(FPos.x()));
    FVert->setValue(toInt(FPos.y()));
    FSyncingBars = false;
    // Called after the content is moved and the bars agree, with the old position so the listener
    // can work out the shift.
    if (OnScrolled)
        OnScrolled(before);
    return true;
}

void ZQScrollBox_Presented::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new viewport size changes the largest position; the current one is clamped again before
    // the bars are updated.
    SetViewportPosition(FPos);
    updateBars();
}

void ZQScrollBox_Presented::placeContent()
{
    // Padding 8, offset 0 and position 100 put the content's left edge at -92.
    if (FContent)
        FContent->move(toInt(FPadding.left() + FContentOffset - FPos.x()), toInt(FPadding.top() - FPos.y()));
}

void ZQScrollBox_Presented::updateBars()
{
    const QPointF max = MaxPosition();
    const int bar = ScrollbarSize;
    // When both bars show, each stops one bar width short, leaving the bottom right corner free.
    const bool both = !FHorz->isHidden() && !FVert->isHidden();
    FSyncingBars = true;
    FVert->setGeometry(width() - bar, 0, bar, height() - (both ? bar : 0));
    FVert->setRange(0, toInt(max.y()));
    // A page is the visible extent, at least 1 so the step is never zero.
    FVert->setPageStep(std::max(1, height()));
    FVert->setValue(toInt(FPos.y()));
    FHorz->setGeometry(0, height() - bar, width() - (both ? bar : 0), bar);
    FHorz->setRange(0, toInt(max.x()));
    FHorz->setPageStep(std::max(1, width()));
    FHorz->setValue(toInt(FPos.x()));
    FSyncingBars = false;
}

// --- zoom strip ----------------------------------------------------------------------

CZQZoomStrg::CZQZoomStrg(QWidget* parent)
    : CZQCtrl_Base(parent), FZoomText(new CZQText(this)), FZoomTracker(new QSlider(Qt::Horizontal, this))
{
    ZQ_SetStyleName(u"NaviTop"_s);
    FZoomText->ZQ_SetStyleName(u"NaviTop_Titel"_s);
    FZoomText->ZQ_Text().SetGroesse(u"0.95"_s);
    FZoomText->ZQ_Frame().Hide();
    FZoomTracker->setFocusPolicy(Qt::NoFocus);
    // The slider counts in hundredths of the scale; a step is one zoom step.
    FZoomTracker->setSingleStep(static_cast<int>(std::lround(ZoomStep * 100)));
    FZoomTracker->setPageStep(static_cast<int>(std::lround(ZoomStep * 100)));
    ZQ_AddChild(FZoomTracker);
    connect(FZoomTracker, &QSlider::valueChanged, this, [this](int value) {
        // A slider value of 150 asks for a scale of 1.5.
        if (ZoomLevelChangeProc)
            ZoomLevelChangeProc(value / 100.0);
    });
    // Hidden until ZoomUpdate receives an enabled zoom.
    hide();
}

void CZQZoomStrg::ZoomUpdate(const RZQCtrl_Zoom& zoom)
{
    if (!zoom.Enabled) {
        hide();
        return;
    }
    {
        // Signals are blocked while the range and value are set from the zoom, so this update does
        // not call ZoomLevelChangeProc and start a zoom of its own.
        const QSignalBlocker quiet(FZoomTracker);
        FZoomTracker->setRange(toInt(zoom.MinScale * 100), toInt(zoom.MaxScale * 100));
        FZoomTracker->setValue(toInt(zoom.Scale * 100));
    }
    FZoomText->ZQ_Text().SetText(ZQ_ZoomText(zoom.Scale));
    show();
    raise();
    // Laid out again so its height follows the new text.
    ZQ_Resize(Width, -1);
}

double CZQZoomStrg::ZQ_DoResize()
{
    // The text at the top, the slider at the bottom; the strip's border lies over them.
    const double width = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    // The text and slider are placed in widget pixels, layout units times ZQ_Scale, while the
    // height returned is in layout units: text 20 and slider 24 give 20 + 10 + 24 = 54.
    const double textHeight = FZoomText->ZQ_Resize(width, -1);
    FZoomText->ZQ_Move(ZQ_Padding().left(), 0);
    // sizeHint is in pixels, so it is divided by the scale.
    const double sliderHeight = FZoomTracker->sizeHint().height() / ZQ_Scale();
    FZoomTracker->setGeometry(toInt(ZQ_Padding().left() * ZQ_Scale()), toInt((textHeight + 10) * ZQ_Scale()),
                              toInt(width * ZQ_Scale()), toInt(sliderHeight * ZQ_Scale()));
    return textHeight + 10 + sliderHeight;
}

// --- scroll box ----------------------------------------------------------------------

CZQScrollbox::CZQScrollbox(QWidget* parent) : CZQContent(parent)
{
    init(nullptr);
}

CZQScrollbox::CZQScrollbox(QWidget* parent, CZQCtrl_Base* content) : CZQContent(parent)
{
    init(content);
}

CZQCtrl_Base* CZQScrollbox::CreateContent()
{
    return new CZQContent;
}

void CZQScrollbox::init(CZQCtrl_Base* content)
{
    ZQ_SetStyleName(u"Scrollbox"_s);
    FScrollbox = new ZQScrollBox_Presented(this);
    // The starting geometry; resizeEvent and ZQ_DoResize keep the viewport on contentsRect
    // afterwards.
    FScrollbox->setGeometry(contentsRect());
    FScrollContent = content ? content : CreateContent();
    FScrollbox->SetContent(FScrollContent);
    // Every change of position, whether from the bars, the wheel, a drag or code, ends in
    // afterScroll.
    FScrollbox->OnScrolled = [this](QPointF before) { afterScroll(before); };
    // The frame's inner gap belongs to the viewport.
    FZQFrame.SetRandAbstand(0);

    FBTScrollUp = new CZQButton(this);
    FBTScrollUp->ZQ_SetStyleName(u"NaviTop_Button"_s);
    // The value names the program's drawn up arrow in braces, followed by the text for SCROLLUP in
    // the current language.
    FBTScrollUp->SetZQ_Value(u"{IW_ZQ_NAVI_TOP_64}"_s + ZQSprache_GetText(u"SCROLLUP"_s));
    FBTScrollUp->SetIgnoreMinHoehe(true);
    FBTScrollUp->setFocusPolicy(Qt::NoFocus);
    FBTScrollUp->OnButtonClick = [this](CZQButton*) { ScrollToTop(); };
    // Hidden until afterScroll finds the view far enough down.
    FBTScrollUp->hide();

    FZoomStrg = new CZQZoomStrg(this);
    FZoomStrg->ZoomLevelChangeProc = [this](double level) { SetZoomScale(level); };

    // The inner parts take names from the box: "List" gives "List_scBox" and "List_scContent".
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        FScrollbox->setObjectName(name + u"_scBox"_s);
        FScrollContent->setObjectName(name + u"_scContent"_s);
    });
}

int CZQScrollbox::ZQ_InnerGapKept(int gap)
{
    // A negative gap counts as 0; the viewport may not exist yet when this is called, hence the
    // check.
    FViewportGap = std::max(gap, 0);
    if (FScrollbox)
        updateViewportPadding();
    ZQ_NeedResize();
    return -1;
}

void CZQScrollbox::updateViewportPadding()
{
    // A needed bar sits in padding it adds, so that the content is not laid out again
    // for it. The gap scales with the box; the bars keep their size.
    const int gap = static_cast<int>(std::lround(FViewportGap * ZQ_Scale()));
    const int bar = ZQScrollBox_Presented::ScrollbarSize;
    FScrollbox->SetPadding(
        QMargins(gap, gap, gap + (FNeedScrollbarVert ? bar : 0), gap + (FNeedScrollbarHorz ? bar : 0)));
}

void CZQScrollbox::ZQ_AddChild(QWidget* child)
{
    if (!child)
        return;
    // The content goes back into the viewport and the box's own parts stay its direct children;
    // anything else is added to the content.
    if (child == FScrollContent) {
        FScrollbox->SetContent(FScrollContent);
        return;
    }
    if (child == FScrollbox || child == FBTScrollUp || child == FZoomStrg) {
        child->setParent(this);
        return;
    }
    FScrollContent->ZQ_AddChild(child);
}

// --- scrolling -----------------------------------------------------------------------

void CZQScrollbox::ScrollToStart()
{
    FScrollbox->SetViewportPosition(QPointF(0, 0));
}

void CZQScrollbox::ScrollToTop()
{
    FScrollbox->SetViewportPosition(QPointF(FScrollbox->ViewportPosition().x(), 0));
}

void CZQScrollbox::ScrollToPoint(double y, double x)
{
    // Note the order, y before x; negative values become 0 here and everything else is clamped by
    // SetViewportPosition.
    FScrollbox->SetViewportPosition(QPointF(std::max(x, 0.0), std::max(y, 0.0)));
}

void CZQScrollbox::ScrollToX(double x)
{
    FScrollbox->SetViewportPosition(QPointF(x, FScrollbox->ViewportPosition().y()));
}

void CZQScrollbox::ScrollToY(double y)
{
    FScrollbox->SetViewportPosition(QPointF(FScrollbox->ViewportPosition().x(), y));
}

int CZQScrollbox::GetScrollBounds() const
{
    const QPointF pos = FScrollbox->ViewportPosition();
    const QMargins pad = FScrollbox->Padding();
    const QSizeF content = FScrollbox->ContentSize();
    int bounds = 0;
    if (pos.y() <= 0)
        bounds |= ZQAtTop;
    if (pos.x() <= 0)
        bounds |= ZQAtLeft;
    // At bottom when the view's lower edge reaches the padded content end: position 200 and height
    // 300 against content 480 plus padding 20 gives 500 against 500, so it counts.
    if (pos.y() + FScrollbox->height() >= pad.top() + content.height() + pad.bottom())
        bounds |= ZQAtBottom;
    if (pos.x() + FScrollbox->width() >= pad.left() + content.width() + pad.right())
        bounds |= ZQAtRight;
    return bounds;
}

void CZQScrollbox::ZQ_ScrollByWheel(QWheelEvent* event)
{
    // A notch of a wheel moves three lines of 20; touchpads give their pixels.
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * 60.0;
    // With Shift held, a wheel that turns only vertically scrolls sideways instead.
    if (event->modifiers().testFlag(Qt::ShiftModifier) && delta.x() == 0)
        delta = QPointF(delta.y(), 0);
    // Subtracted, so a wheel turned forward (positive delta) moves toward the top.
    FScrollbox->SetViewportPosition(FScrollbox->ViewportPosition() - delta);
}

void CZQScrollbox::afterScroll(QPointF before)
{
    const QPointF now = FScrollbox->ViewportPosition();
    if (FShowTopBT) {
        // With a button 40 high, it appears once the view is more than 140 from the top.
        const bool show = now.y() > FBTScrollUp->height() + 100;
        if (show != FBTScrollUp->isVisible()) {
            FBTScrollUp->setVisible(show);
            if (show)
                placeTopButton();
        }
    }
    // OnAfterScroll gets the new position and the shift from the old one.
    if (now != before && OnAfterScroll)
        OnAfterScroll(this, now, now - before);
}

void CZQScrollbox::placeTopButton()
{
    const double inner = EU_Ctrl_InnerWidth(this, 0);
    // The button is at most 300 wide, else the inner width less 26, and never below 1.
    const double w = std::max(1.0, std::min(300.0, inner - 10 - 16));
    FBTScrollUp->ZQ_Resize(w, -1);
    const double x = ZQ_Width() / 2 - w / 2 - 16 + 5;
    FBTScrollUp->ZQ_Move(x, 5);
    FBTScrollUp->raise();
}

// --- dragging ------------------------------------------------------------------------

CZQScrollbox::~CZQScrollbox()
{
    // A box destroyed during its own drag ends it, so the cursor override is released.
    if (currentDrag().box == this)
        CZQScrollbox::ZQ_DragEnd();
}

bool CZQScrollbox::ZQ_DragStart(QPointF globalPos)
{
    Drag& drag = currentDrag();
    // While any drag runs, a second start changes nothing and still returns true; the first box
    // keeps the drag.
    if (drag.box)
        return true;
    drag.box = this;
    drag.last = globalPos;
    if (!drag.cursorSet) {
        // The closed hand is pushed once per drag and popped in ZQ_DragEnd.
        QApplication::setOverrideCursor(Qt::ClosedHandCursor);
        drag.cursorSet = true;
    }
    return true;
}

void CZQScrollbox::ZQ_DragMove(QPointF globalPos)
{
    Drag& drag = currentDrag();
    if (!drag.box)
        return;
    // Positions are global, so the content moving under the mouse does not shift the reference
    // point.
    const QPointF delta = globalPos - drag.last;
    drag.last = globalPos;
    // The move goes to the box that started the drag, whichever box receives the call.
    drag.box->dragBy(delta);
}

void CZQScrollbox::dragBy(QPointF delta)
{
    // The content follows the mouse: moving it down shows what is above.
    const QPointF before = FScrollbox->ViewportPosition();
    FScrollbox->SetViewportPosition(before - delta);
    // moved is how far this box really scrolled and rest what clamping refused: at the top,
    // dragging down 30 asks for -30, the clamp keeps 0, and all 30 go to an enclosing box.
    const QPointF moved = before - FScrollbox->ViewportPosition();
    const QPointF rest = delta - moved;
    if (rest.isNull())
        return;
    // Walks outward through the enclosing controls and hands the rest to the first scroll box
    // found; with none, the rest is dropped.
    for (CZQCtrl_Base* up = ZQ_EnclosingCtrl(this); up; up = ZQ_EnclosingCtrl(up))
        if (auto* outer = dynamic_cast<CZQScrollbox*>(up)) {
            outer->dragBy(rest);
            return;
        }
}

void CZQScrollbox::ZQ_DragEnd()
{
    Drag& drag = currentDrag();
    // Clears the shared drag whichever box calls it.
    drag.box = nullptr;
    if (drag.cursorSet) {
        QApplication::restoreOverrideCursor();
        drag.cursorSet = false;
    }
}

// --- layout --------------------------------------------------------------------------

void CZQScrollbox::SetNeverScrollbars(bool never)
{
    FNeverScrollbars = never;
    ZQ_NeedResize();
}

void CZQScrollbox::SetManuelleContentBreite(double width)
{
    // A negative width counts as 0, which makes GetContentWidth fall back to the width the box
    // makes available.
    FScrollContentBreite = std::max(width, 0.0);
    ZQ_NeedResize();
}

void CZQScrollbox::SetShowTopBT(bool show)
{
    FShowTopBT = show;
    // Turning it on shows nothing yet; the next scroll decides.
    if (!show)
        FBTScrollUp->hide();
}

void CZQScrollbox::CalcContentAvailable(double breite, double hoehe)
{
    const QMargins own = contentsMargins();
    // The own margin and the gap are taken on both sides, left for the width and top for the
    // height: 400 wide with margin 1 and gap 5 gives 388, and with a bar ScrollbarSize less.
    const double w = breite - 2 * own.left() - 2 * FViewportGap;
    const double h = hoehe - 2 * own.top() - 2 * FViewportGap;
    const double bar = ZQScrollBox_Presented::ScrollbarSize;
    FContentAvDim_ohne_SB = QPointF(w, h);
    FContentAvDim_mit_SB = QPointF(w - bar, h - bar);
}

double CZQScrollbox::GetContentWidth() const
{
    // A width set by hand wins over the available width, with or without a bar.
    if (FScrollContentBreite > 0)
        return FScrollContentBreite;
    return FNeedScrollbarVert ? FContentAvDim_mit_SB.x() : FContentAvDim_ohne_SB.x();
}

void CZQScrollbox::RefreshContentSize()
{
    FNeedScrollbarHorz = false;
    FNeedScrollbarVert = false;
    // Compared in the box's layout units: a box inside zoomed content counts like one
    // outside it.
    const auto layOut = [this] {
        FScrollContent->ZQ_Resize(std::max(1.0, std::ceil(GetContentWidth())), -1);
        return QSizeF(FScrollContent->width(), FScrollContent->height()) / ZQ_Scale();
    };
    QSizeF size = layOut();
    if (!FNeverScrollbars) {
        // Laid out once at full width; only too tall content gets a vertical bar and a second,
        // narrower layout. The horizontal bar is decided from that final width and does not
        // trigger another check of the height.
        if (size.height() > FContentAvDim_ohne_SB.y()) {
            FNeedScrollbarVert = true;
            size = layOut();
        }
        const double available = FNeedScrollbarVert ? FContentAvDim_mit_SB.x() : FContentAvDim_ohne_SB.x();
        FNeedScrollbarHorz = size.width() > available;
    }
    // The padding is set before the bars are shown, so the bars land in the space the padding
    // added.
    updateViewportPadding();
    FScrollbox->SetScrollbars(FNeedScrollbarHorz, FNeedScrollbarVert);
    FScrollbox->SetContentSize(size * ZQ_Scale());
    // The size was just measured without the on-screen keyboard, so its extra height counts as no
    // longer added.
    FVKBToContentAdded = false;
}

void CZQScrollbox::VKB_AdjustContent()
{
    if (!FVKBContentAdd)
        return;
    const RZQ_VKB& vkb = ZQ_VKB();
    // The keyboard's height is added to the content once while it shows; when it hides, a fresh
    // measurement drops it again.
    if (vkb.VKB_Sichtbar && !FVKBToContentAdded) {
        const QSizeF size = FScrollbox->ContentSize();
        FScrollbox->SetContentSize(QSizeF(size.width(), size.height() + vkb.VKB_Hoehe));
        FVKBToContentAdded = true;
    } else if (!vkb.VKB_Sichtbar && FVKBToContentAdded) {
        RefreshContentSize();
    }
}

void CZQScrollbox::resizeEvent(QResizeEvent* event)
{
    CZQContent::resizeEvent(event);
    // The viewport fills the box, whoever decided its size.
    FScrollbox->setGeometry(contentsRect());
    if (FBTScrollUp->isVisible())
        placeTopButton();
    placeZoomStrip();
}

double CZQScrollbox::ZQ_DoResize()
{
    // Every layout starts unzoomed; the zoom is reset at its end.
    FScrollContent->ZQ_SetScale(ZQ_Scale());
    FScrollbox->SetContentOffset(0);
    CalcContentAvailable(FZQBase.ResizeBreite, FZQBase.ResizeHoehe);
    FScrollbox->setGeometry(contentsRect());
    RefreshContentSize();
    if (FBTScrollUp->isVisible())
        placeTopButton();
    // The smallest scale comes from the box width against the content width in unzoomed layout
    // units.
    FZoom.MinScale = ZQ_MinScale(FZQBase.ResizeBreite, FScrollContent->width() / ZQ_Scale());
    const QMargins pad = FScrollbox->Padding();
    // The height is taken here, before any zoom is applied again at the end.
    const double result = FScrollbox->ContentSize().height() + pad.top() + pad.bottom();
    placeZoomStrip();
    // The strip shows the new smallest scale even when the scale stays.
    FZooming = true;
    FZoomStrg->ZoomUpdate(FZoom);
    FZooming = false;
    SetZoomScale(-1);
    VKB_AdjustContent();
    return result;
}

void CZQScrollbox::placeZoomStrip()
{
    FZoomStrg->ZQ_Move(ZQ_Width() - 205, 5);
}

void CZQScrollbox::SetZoomActive(bool active)
{
    FZoom.Enabled = active;
    FZoomStrg->ZoomUpdate(FZoom);
    // Turning zoom off brings the content back to scale 1.
    if (active)
        placeZoomStrip();
    else
        SetZoomScale(1);
}

void CZQScrollbox::SetZoomScale(double scale)
{
    // The current zoom is the content's scale over the box's: box 1.5 with content 3 gives 2.
    // Without a target from ZQ_ZoomTarget nothing changes.
    const std::optional<double> target = ZQ_ZoomTarget(FZoom, scale, FScrollContent->ZQ_Scale() / ZQ_Scale());
    if (!target)
        return;
    const QSizeF before = FScrollbox->ContentSize();
    const QPointF pos = FScrollbox->ViewportPosition();
    ZQDebug_Write(u"ZOOM"_s, u"ZQ_Fenster.SetZoomFaktor"_s,
                  objectName() + u": "_s + QString::number(FZoom.Scale) + u" -> "_s + QString::number(*target) +
                      u" Content="_s + QString::number(before.width()) + u"x"_s + QString::number(before.height()) +
                      u" Viewport="_s + QString::number(FScrollbox->width()) + u"x"_s +
                      QString::number(FScrollbox->height()));
    FZoom.Scale = *target;
    // The content and the strip are laid out here and now; what they ask for on the way
    // (new padding at the new scale, the strip's new text) must not become a layout of
    // the box, which would end the zoom.
    FZooming = true;
    FZoomStrg->ZoomUpdate(FZoom);
    // The content shows at the box's own scale (it may sit in zoomed content) times its zoom.
    FScrollContent->ZQ_SetScale(ZQ_Scale() * *target);
    RefreshContentSize();
    FZooming = false;
    const QSizeF after = FScrollbox->ContentSize();
    // A content narrower than the view sits in its middle, never left of the padding.
    const QMargins pad = FScrollbox->Padding();
    // Viewport 400 wide, right padding 0, left padding 5 and content 200 wide give (400 - 0 - 200)
    // / 2 = 100, an offset of 95; content wider than the view gives left 5 and offset 0.
    const double left = std::max<double>(pad.left(), (FScrollbox->width() - pad.right() - after.width()) / 2);
    FScrollbox->SetContentOffset(left - pad.left());
    // The view keeps its centre.
    FScrollbox->SetViewportPosition(pos +
                                    QPointF(after.width() - before.width(), after.height() - before.height()) / 2);
}

void CZQScrollbox::ZQ_NeedResize()
{
    // Requests made while FZooming is set are dropped, so a zoom does not set off a layout of the
    // box.
    if (!FZooming)
        CZQContent::ZQ_NeedResize();
}

int CZQScrollbox::GetZoomBounds() const
{
    int bounds = 0;
    // Bit 1 means at or below the smallest scale, bit 2 at or above the largest.
    if (FZoom.Scale <= FZoom.MinScale)
        bounds |= 1;
    if (FZoom.Scale >= FZoom.MaxScale)
        bounds |= 2;
    return bounds;
}

void CZQScrollbox::wheelEvent(QWheelEvent* event)
{
    // With Control held, each wheel event moves the zoom by one ZoomStep whatever its size, and
    // the event is accepted even with no vertical turn so it does not scroll.
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const int delta = event->angleDelta().y();
        if (delta != 0)
            SetZoomScale(FZoom.Scale + (delta > 0 ? ZoomStep : -ZoomStep));
        event->accept();
        return;
    }
    CZQContent::wheelEvent(event);
}

bool CZQScrollbox::event(QEvent* event)
{
    // A pinch on a touchpad: the scale follows the fingers while zooming is on.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && FZoom.Enabled) {
            // The gesture gives a relative change: 0.1 turns a scale of 2 into 2.2.
            SetZoomScale(FZoom.Scale * (1 + gesture->value()));
            event->accept();
            return true;
        }
    }
    return CZQContent::event(event);
}

void CZQScrollbox::ZQ_CheckIfChildIsInView(QWidget* child)
{
    // A null child means the box itself, which skips the scrolling here and only goes to the base
    // handler.
    QWidget* c = child ? child : this;
    if (c != this && FScrollbox->isAncestorOf(c)) {
        // While the on-screen keyboard shows, its height is taken off the visible height.
        double viewHeight = FScrollbox->height();
        if (ZQ_VKB().VKB_Sichtbar)
            viewHeight -= ZQ_VKB().VKB_Hoehe;
        const QPointF pos = FScrollbox->ViewportPosition();
        // The child's rectangle where it sits in the scrolled content.
        const QRectF r(QPointF(c->mapTo(FScrollbox, QPoint(0, 0))) + pos, QSizeF(c->size()));
        const QMargins pad = FScrollbox->Padding();
        QPointF target = pos;
        const double viewWidth = FScrollbox->width() - pad.right();
        // A child above the view is aligned to its top; one below scrolls up until its bottom plus
        // InViewMargin clears the bottom padding. Any horizontal overflow aligns its left edge.
        if (r.top() < pos.y())
            target.setY(r.top());
        else if (r.bottom() > pos.y() + viewHeight - pad.bottom())
            target.setY(r.bottom() - viewHeight + pad.bottom() + InViewMargin);
        if (r.left() < pos.x() || r.right() > pos.x() + viewWidth)
            target.setX(r.left());
        if (target != pos)
            FScrollbox->SetViewportPosition(target);
    }
    // The base handler runs in every case, also after this box has scrolled.
    CZQContent::ZQ_CheckIfChildIsInView(child);
}
