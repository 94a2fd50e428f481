#pragma once

#include "ui/model/zoom.h"
#include "ui/widgets/button.h"

#include <QMargins>
#include <QPointer>

#include <functional>

class QScrollBar;
class QSlider;

// The zoom strip: the scale as text and a slider from the smallest to the largest
// scale; shown only while zooming is on. Main thread.
class CZQZoomStrg : public CZQCtrl_Base {
public:
    explicit CZQZoomStrg(QWidget* parent = nullptr);

    static constexpr double Width = 200;
    void ZoomUpdate(const RZQCtrl_Zoom& zoom);
    // Called with the slider's value when the user moves it.
    std::function<void(double)> ZoomLevelChangeProc;

    CZQText* ZoomText() const { return FZoomText; }
    QSlider* ZoomTracker() const { return FZoomTracker; }

protected:
    double ZQ_DoResize() override;

private:
    CZQText* FZoomText;
    QSlider* FZoomTracker;
};

// The viewport of a scroll box: shows a window of its content at a scroll position,
// with a padding around the content in which shown scroll bars sit. The owner sets the
// content size; the viewport never computes it. Main thread.
class ZQScrollBox_Presented : public QWidget {
public:
    explicit ZQScrollBox_Presented(QWidget* parent = nullptr);

    // The room a scroll bar takes; a needed bar reserves it in the padding.
    static constexpr int ScrollbarSize = 16;

    QMargins Padding() const { return FPadding; }
    void SetPadding(const QMargins& padding);
    void SetContent(QWidget* content);
    QWidget* Content() const { return FContent; }
    void SetContentSize(QSizeF size);
    QSizeF ContentSize() const { return FContentSize; }
    void SetScrollbars(bool horizontal, bool vertical);
    // Moves the content right of the left padding (a narrow zoomed content is centred).
    void SetContentOffset(double x);
    bool HorizontalBarShown() const;
    bool VerticalBarShown() const;

    QPointF ViewportPosition() const { return FPos; }
    // The largest position: content and padding less the viewport, at least 0.
    QPointF MaxPosition() const;
    // Moves to pos, kept within 0 and MaxPosition; true when it moved.
    bool SetViewportPosition(QPointF pos);
    // Called after the position changed, with the one before.
    std::function<void(QPointF before)> OnScrolled;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeContent();
    void updateBars();

    QMargins FPadding;
    QPointer<QWidget> FContent;
    QSizeF FContentSize;
    QPointF FPos;
    double FContentOffset = 0;
    QScrollBar* FHorz;
    QScrollBar* FVert;
    bool FSyncingBars = false;
};

// The scrollable area: a content panel in a viewport, scroll bars only when the content
// needs them, dragging with the mouse (handed to the enclosing scroll box at the limits),
// wheel scrolling, a button back to the top, and the focused control kept in view. Every
// server window is one. Main thread.
class CZQScrollbox : public CZQContent, public IZQCtrl_ScrollBounds {
public:
    explicit CZQScrollbox(QWidget* parent = nullptr);
    // Takes a ready content panel (windows bring their own).
    CZQScrollbox(QWidget* parent, CZQCtrl_Base* content);
    // Ends a drag of this box: the server may delete it while the mouse holds it.
    ~CZQScrollbox() override;

    // How far the top button keeps from a focused child's bottom edge and the view's.
    static constexpr double InViewMargin = 25;

    void ZQ_AddChild(QWidget* child) override;

    void ScrollToStart();
    void ScrollToTop();
    // Negative values count as 0.
    void ScrollToPoint(double y, double x);
    void ScrollToX(double x);
    void ScrollToY(double y);

    int GetScrollBounds() const override;
    void ZQ_ScrollByWheel(QWheelEvent* event) override;

    // The fixed content width when set, else the available one (less a vertical bar
    // when one is needed).
    double GetContentWidth() const;
    void RefreshContentSize();
    // Grows the content by a shown on-screen keyboard, or takes the growth back.
    void VKB_AdjustContent();
    void ZQ_CheckIfChildIsInView(QWidget* child) override;

    // Scales the content: rounded to two decimals, within the smallest and largest
    // scale, centred when narrower than the view, the view keeping its centre. -1
    // resets.
    void SetZoomScale(double scale);
    double ZoomScale() const { return FZoom.Scale; }
    void SetZoomActive(bool active);
    void SetResetToMinScale(bool toMin) { FZoom.ResetToMinScale = toMin; }
    const RZQCtrl_Zoom& Zoom() const { return FZoom; }
    int GetZoomBounds() const;
    void ZQ_NeedResize() override;
    CZQZoomStrg* ZoomStrip() const { return FZoomStrg; }

    bool ZQ_DragStart(QPointF globalPos) override;
    void ZQ_DragMove(QPointF globalPos) override;
    void ZQ_DragEnd() override;

    void SetNeverScrollbars(bool never);
    void SetManuelleContentBreite(double width);
    void SetShowTopBT(bool show);
    void SetVKBContentAdd(bool add) { FVKBContentAdd = add; }
    // Called after every scroll that moved the view: (box, new position, distance).
    std::function<void(CZQScrollbox*, QPointF, QPointF)> OnAfterScroll;

    ZQScrollBox_Presented* Scrollbox() const { return FScrollbox; }
    CZQCtrl_Base* ScrollContent() const { return FScrollContent; }
    CZQButton* TopButton() const { return FBTScrollUp; }
    bool NeedsHorizontalBar() const { return FNeedScrollbarHorz; }
    bool NeedsVerticalBar() const { return FNeedScrollbarVert; }
    QPointF ViewportPosition() const { return FScrollbox->ViewportPosition(); }

protected:
    virtual CZQCtrl_Base* CreateContent();
    // The space the content has, without and with scroll bars, for the requested size.
    virtual void CalcContentAvailable(double breite, double hoehe);
    double ZQ_DoResize() override;
    int ZQ_InnerGapKept(int gap) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void init(CZQCtrl_Base* content);
    void afterScroll(QPointF before);
    void placeTopButton();
    void placeZoomStrip();
    void updateViewportPadding();
    // Scrolls by delta as far as this box can and hands the rest to the enclosing one.
    void dragBy(QPointF delta);

    QPointF FContentAvDim_ohne_SB;
    QPointF FContentAvDim_mit_SB;
    bool FNeedScrollbarHorz = false;
    bool FNeedScrollbarVert = false;
    bool FNeverScrollbars = false;
    bool FVKBToContentAdded = false;
    bool FShowTopBT = false;
    bool FVKBContentAdd = false;
    ZQScrollBox_Presented* FScrollbox = nullptr;
    CZQCtrl_Base* FScrollContent = nullptr;
    CZQButton* FBTScrollUp = nullptr;
    CZQZoomStrg* FZoomStrg = nullptr;
    RZQCtrl_Zoom FZoom;
    bool FZooming = false;
    double FScrollContentBreite = 0;
    int FViewportGap = 0;
};
