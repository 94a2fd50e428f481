#pragma once

#include "core/tasks/tasks.h"
#include "core/tasks/timer.h"
#include "ui/model/ctrlprops.h"
#include "ui/model/style.h"

#include <QPointer>
#include <QWidget>

// The base of every control the server's windows are made of. A control paints its
// own frame from its property groups merged with its style, applies changed groups
// lazily (once, before its window paints the next frame), and computes its height from a given width,
// children first: the parent hands a width down, the child returns its height, the
// parent places it. Main thread.

enum class TZQBaseState : unsigned {
    tzqbs_NeedApplyChanges = 1u << 0,
    tzqbs_ApplyChanges = 1u << 1, // applying now
    tzqbs_ApplyChangesAgain = 1u << 2,
    tzqbs_needResize = 1u << 3,
    tzqbs_Resizing = 1u << 4,
    tzqbs_focussed = 1u << 5,
    tzqbs_hovered = 1u << 6,
};

// Where a control sits in its parent. Aligned controls are placed by their parent when
// it changes size, in the order: most top, top, most bottom, bottom, most left, left,
// most right, right, then the client area (what is left) and the contents area (all of
// it); a vertically centred control keeps its x and width.
enum class TZQAlign {
    None,
    Top,
    MostTop,
    Bottom,
    MostBottom,
    Left,
    MostLeft,
    Right,
    MostRight,
    Client,
    Contents,
    VertCenter,
};

// The resize and style state of a control.
struct RZQCtrl_Base {
    double ResizeBreite = 0;
    double ResizeHoehe = 0;
    double ResizeLastCalcBreite = 0;
    double ResizeLastCalcHoehe = 0;
    CZQTimer ResizeDelayTask;
    unsigned State = 0;
    TZQStyleState Style;
    bool SendRKlickToServer = false;
};

// The focus state of a control.
struct RZQCtrl_Focus {
    // On entry only bring the control into view, without the deferred internal focus.
    bool NoInternFocusOnEnter = false;
    bool DoingInternFocus = false;
    // What inside the control gets the focus on the next internal focus.
    QPointer<QWidget> NextChildFocus;
    // Leaving is confirmed after a delay (focus moving inside the control is no exit).
    bool NeedExitDelay = false;
    CZQTimer TaskExitFocus;
    bool FocusNextDisabled = false;
};

class QScrollBar;

// A control that scrolls its content (input and selection controls, scroll boxes).
class IZQCtrl_ScrollBounds {
public:
    virtual ~IZQCtrl_ScrollBounds() = default;
    // ZQScrollBound bits of where the content stands.
    virtual int GetScrollBounds() const = 0;
    // Scrolls by a wheel turn the control keeps.
    virtual void ZQ_ScrollByWheel(QWheelEvent* event) = 0;
};

// A control with a value the server sets and reads (button, fold box, input, selection).
class IZQCtrl_Value {
public:
    virtual ~IZQCtrl_Value() = default;
    virtual void SetZQ_Value(const QString& value) = 0;
    virtual QString GetZQ_Value() const = 0;
};

// A control with a text group (text, text field, button, fold box).
class IZQCtrl_Text {
public:
    virtual ~IZQCtrl_Text() = default;
    virtual CZQCtrl_Text_Props& ZQ_Text() = 0;
};

// A control with a picture group (picture, button).
class IZQCtrl_Bild {
public:
    virtual ~IZQCtrl_Bild() = default;
    virtual CZQCtrl_Bild_Props& ZQ_Bild() = 0;
};

class CZQCtrl_Base : public QWidget, public IZQPropsOwner {
    // Known to Qt's type system, so that findChildren<CZQCtrl_Base*> finds the kit's
    // controls and nothing else.
    Q_OBJECT

public:
    explicit CZQCtrl_Base(QWidget* parent = nullptr);
    ~CZQCtrl_Base() override;
    CZQCtrl_Base(const CZQCtrl_Base&) = delete;
    CZQCtrl_Base& operator=(const CZQCtrl_Base&) = delete;

    // How long a control waits before a requested resize, so that requests that come
    // together cost one layout.
    static constexpr int ResizeDelayMs = 20;

    bool HasState(TZQBaseState s) const { return (FZQBase.State & unsigned(s)) != 0; }

    // --- lazy application ------------------------------------------------------------
    // Marks the control's groups as changed; they are applied when the control's window
    // asks for its next frame (or by ZQ_ApplyPendingChanges).
    void ZQ_NeedApplyChanges() override;
    // Applies what is marked and starts a pending layout; called for the queued controls.
    void ZQ_TakeUpPendingWork();
    virtual void ZQ_ApplyChanges();
    // Merges the own frame values with the style and takes the result for painting.
    void ZQ_Frame_ApplyChanges();
    // The rounded sum of top and bottom padding (a changed frame is applied first).
    int ZQ_Frame_Rand();

    // --- resize cycle ----------------------------------------------------------------
    // Lays the control out for this width and returns its height; -1 keeps the value
    // requested before.
    double ZQ_Resize(double breite, double hoehe);
    // Marks the control and every enclosing control as needing a new layout.
    virtual void ZQ_NeedResize();
    // Lays out the outermost control now, or once after ResizeDelayMs.
    void ZQ_ResizeNow(bool delayed);
    // Showing or hiding asks for a new layout; the same value does nothing.
    void ZQ_SetSichtbar(bool visible);
    bool ZQ_Sichtbar() const { return !isHidden(); }
    // Another alignment asks for a new layout.
    void ZQ_SetAlign(TZQAlign align);
    TZQAlign ZQ_Align() const { return FAlign; }
    // Aligned to a side or an area: the parent decides the height, not the layout.
    bool ZQ_ParentDecidesHeight() const;
    // Places the aligned children in the contents rectangle.
    void ZQ_Realign();

    // --- geometry and zoom -----------------------------------------------------------
    // Layout works in layout units; a control's widget geometry is its layout geometry
    // times its scale, which is 1 unless the control sits in zoomed content.
    double ZQ_Scale() const { return FScale; }
    // Scales the control and every control inside it; they are laid out again.
    void ZQ_SetScale(double scale);
    double ZQ_Width() const { return width() / FScale; }
    double ZQ_Height() const { return height() / FScale; }
    void ZQ_Move(double x, double y);
    void ZQ_SetSize(double w, double h);
    // The padding in layout units.
    QMarginsF ZQ_Padding() const;

    // --- style -----------------------------------------------------------------------
    virtual void ZQ_SetStyleName(const QString& name);
    QString StyleName() const { return FZQBase.Style.StyleName; }
    QString ZQ_StyleGet(const QString& property, const QString& defaultValue, bool record);
    bool ZQ_StyleIsOn(const QString& property, bool record);
    int ZQ_StyleGetInt(const QString& property, int defaultValue, bool record);

    // --- focus -----------------------------------------------------------------------
    // How long the internal focus and a delayed exit wait.
    static constexpr int FocusDelayMs = 50;
    // The focus arrived at the control or one of its parts (reason: why Qt moved it).
    void ZQ_OnEnter(QObject* sender, Qt::FocusReason reason);
    void ZQ_OnExit(QObject* sender, Qt::FocusReason reason);
    // Brings the control into view and gives the focus to its part (ZQ_DoFocus).
    void ZQ_Focus_Set();
    // Moves the focus on (Tab) or back (Shift+Tab) when the control has it.
    void ZQ_Focus_Next(bool next);
    QWidget* ZQ_Focussed_Child();
    RZQCtrl_Focus& FocusState() { return FZQFocus; }
    // Passes the question whether a part is in view to the enclosing control; scroll
    // boxes answer it by scrolling.
    virtual void ZQ_CheckIfChildIsInView(QWidget* child);
    // Takes a child: routes the focus and input events of a foreign part to this control.
    // Containers put children into their content instead.
    virtual void ZQ_AddChild(QWidget* child);

    // --- hover and right click -------------------------------------------------------
    void ZQ_DoHover();
    void ZQ_LeaveHover();
    void SetSendRKlickToServer(bool send) { FZQBase.SendRKlickToServer = send; }
    // Reports a right click to the server when the control asks for it; true when it
    // was reported.
    virtual bool ZQ_OnRechtsKlick();
    // The control moved more than 10 since the mouse went down on it (its content was
    // dragged, so the release is no click).
    bool ZQ_CtrlGotMoved() const;
    // Dragging with the left button: a control passes the drag to the enclosing control;
    // scroll boxes take it and scroll. True when a control took it.
    virtual bool ZQ_DragStart(QPointF globalPos);
    virtual void ZQ_DragMove(QPointF globalPos);
    virtual void ZQ_DragEnd();

    // The class name the server reads in error texts ("ZQ_Text", "ZQ_Button", ...): the
    // one given, else the control's own class.
    QString ZQ_ClassName() const;
    void SetZQ_ClassName(const QString& name) { FClassName = name; }
    // The window the control was made for (null outside server windows).
    QWidget* Fenster() const { return FFenster; }
    void SetFenster(QWidget* window) { FFenster = window; }
    // In a flow of rows: the control takes the whole row instead of one object's width.
    bool ZQ_VolleBreite() const { return FVolleBreite; }
    void SetZQ_VolleBreite(bool full) { FVolleBreite = full; }

    CZQCtrl_Frame_Props& ZQ_Frame() { return FZQFrame; }
    // The control whose frame another one draws (a table cell draws its control's
    // border): a change of this frame is applied there first, which takes its share.
    void ZQ_SetFrameReportsTo(CZQCtrl_Base* c) { FFrameTo = c; }
    CZQCtrl_Tooltip_Props& ZQ_Tooltip() { return FZQTooltip; }
    // Shows this control's tooltip texts beside it (an empty tooltip hides the panel).
    void ZQ_Tooltip_Anzeigen();
    const TZQFrameLook& FrameLook() const { return FLook; }
    const RZQCtrl_Base& BaseState() const { return FZQBase; }
    // The enclosing control takes this one's changes up with its own.
    bool ZQ_WorkByEnclosing() const { return FWorkByEnclosing; }

protected:
    // Subclass hooks of the application and the layout. ZQ_DoResize runs only inside
    // ZQ_Resize, after the changes were applied; it must not apply them again (every
    // apply walks the control's descendants).
    virtual void ZQ_ValueApplyChanges() {}
    virtual void ZQ_Text_ApplyChanges() {}
    virtual void ZQ_Bild_ApplyChanges() {}
    // Lets the descendants apply theirs after the control applied its own: all of them,
    // unless a control knows which of its children can have something to apply.
    virtual void ZQ_ApplyChildChanges();
    virtual void ZQ_PreResize() {}
    virtual double ZQ_DoResize();
    virtual void ZQ_AfterResize() {}
    virtual void ZQ_DoFocus();
    virtual void ZQ_DoExit(QObject* sender) { Q_UNUSED(sender); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Paints the frame (fill, gradient, border on its sides) with the control's opacity.
    void paintFrame(QPainter& painter) const;

    CZQCtrl_Frame_Props FZQFrame;
    CZQCtrl_Tooltip_Props FZQTooltip;
    RZQCtrl_Base FZQBase;
    RZQCtrl_Focus FZQFocus;
    QPointF FAbsPosMouseDown;

    void setState(TZQBaseState s, bool on);
    // For a control never shown itself (it would wait for its own frame for ever): its
    // changes mark the enclosing control instead, which applies them with its own.
    void setWorkByEnclosing() { FWorkByEnclosing = true; }
    bool focused() const { return HasState(TZQBaseState::tzqbs_focussed); }
    bool hovered() const { return HasState(TZQBaseState::tzqbs_hovered); }

private:
    void queueWork();
    void updateStyleState();
    CZQCtrl_Base* enclosingControl() const;

    TZQFrameLook FLook;
    TZQAlign FAlign = TZQAlign::None;
    double FScale = 1;
    QString FClassName;
    QPointer<QWidget> FFenster;
    QPointer<CZQCtrl_Base> FFrameTo;
    bool FVolleBreite = false;
    bool FWorkQueued = false;
    bool FWorkByEnclosing = false;
};

// Applies the marked changes of every control now and starts their pending layouts,
// shown or not (tests, measurements, work before a window is first shown).
void ZQ_ApplyPendingChanges();

// The scale a widget is shown at: its own as a control of the kit, else that of the
// control it belongs to; 1 outside the kit.
double ZQ_ScaleOf(const QWidget* widget);
// A widget's geometry in its parent, in layout units.
QRectF ZQ_LayoutRect(const QWidget* widget);
// The nearest enclosing control of the kit, or null.
CZQCtrl_Base* ZQ_EnclosingCtrl(const QWidget* widget);
// w (or the control's width when w is 0) less its left and right padding; at least 1.
// These helpers count in layout units.
// A widget's class name for error texts: a control's ZQ_ClassName, else its own class
// (also where the class has no meta-object of its own).
QString EU_Ctrl_ClassName(const QWidget* c);
double EU_Ctrl_InnerWidth(const QWidget* c, double w);
// The same with the height and the top and bottom padding.
double EU_Ctrl_InnerHeight(const QWidget* c, double h);
// The width c may take: w when given, else its parent's width (through a foreign parent,
// the grandparent's inner width) less the parent's side padding; 0 when there is none.
double EU_Ctrl_AvailWidth(const QWidget* c, double w);
// The control of the kit an object belongs to: itself or its nearest enclosing one.
CZQCtrl_Base* GetZQCtrlOfObject(QObject* o);
// The control that has the focus: c itself or a descendant; null for none.
QWidget* EU_Ctrl_FocusedChild(QWidget* c);
// Gives c the focus on the main thread: its internal focus for a control of the kit,
// else Qt's focus. Any thread.
void EU_Ctrl_Focus(const QString& caller, QWidget* c);
// The same after FocusDelayMs, unless such a focus is already pending (one for the
// whole program). EU_Ctrl_FocusCancel drops a pending one.
void EU_Ctrl_Focus_Task(const QString& caller, QWidget* c);
void EU_Ctrl_FocusCancel();
bool EU_Ctrl_FocusPending();

// Places a foreign part (an editor, a list) at a rectangle given in layout units.
void ZQ_PlaceInLayoutUnits(QWidget* widget, double scale, double x, double y, double w, double h);
// The ZQScrollBound bits of a part that scrolls up and down with this bar: left and
// right always, top and bottom where the bar stands at its end.
int ZQ_VerticalScrollBounds(const QScrollBar* bar);

// A content area (flow, vertical, grid, scroll box): its frame starts hidden.
class CZQContent : public CZQCtrl_Base {
public:
    explicit CZQContent(QWidget* parent = nullptr);
};

class CZQFrame : public CZQCtrl_Base {
public:
    using CZQCtrl_Base::CZQCtrl_Base;
};
