/*
 * Tests the base control: applying and painting a style class's frame, queuing look changes until
 * the window's next update, skipping a layout when the width repeats without a request, passing a
 * resize need up to the outer control, delayed resizes and focus changes driven by a test clock,
 * right-click routing, transparency, wheel hand-off, and the inner and available width helpers.
 * Probe counts its layouts over a fixed content height. FocusProbe wraps a QLineEdit to count its
 * focus and exit hooks. ScrollingProbe and WheelSink check where a wheel turn ends up.
 * CtrlBaseTest loads the STANDARD style before each of its tests and releases it afterwards.
 */
#include "ui/widgets/ctrlbase.h"

#include "core/diagnostics/knownfolders.h"
#include "tests/support/drivenclock.h"
#include "tests/support/qtprint.h"
#include "tests/support/shellfixture.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A control that counts its layouts and has a fixed content height.
class Probe : public CZQCtrl_Base {
public:
    using CZQCtrl_Base::CZQCtrl_Base;
    // Counts calls of ZQ_DoResize, so a test can tell a real layout from one that was skipped.
    int layouts = 0;
    // Content height without padding; changing it after a layout shows whether the next ZQ_Resize
    // really lays out again.
    double contentHeight = 30;

protected:
    double ZQ_DoResize() override
    {
        ++layouts;
        // Adds the frame's padding, so with the Button style's 2 on each side, 30 becomes the 34
        // that the first test expects.
        return contentHeight + ZQ_Frame_Rand();
    }
};

class CtrlBaseTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        knownfolders::setResourcesFolder(QString());
        // A fatal failure in SetUp skips the test body, so no test runs without the standard
        // style.
        ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
    }
    void TearDown() override
    {
        // Releases the style loaded in SetUp, so the next test loads it afresh.
        Style_Freigeben();
        ShellFixture::TearDown();
    }

    // grab renders the widget and its children into a pixmap; as a QImage, single pixels can be
    // read.
    static QImage shot(QWidget& w) { return w.grab().toImage(); }
};

TEST_F(CtrlBaseTest, PaintsItsStyledFrameOnceApplied)
{
    Probe button;
    button.ZQ_SetStyleName(u"Button"_s);
    // Setting the style name only marks the control; the mark is gone by the end of the test,
    // after the resize and the grab.
    EXPECT_TRUE(button.HasState(TZQBaseState::tzqbs_NeedApplyChanges));
    // 30 of content plus 2 of padding at the top and 2 at the bottom gives 34.
    EXPECT_DOUBLE_EQ(button.ZQ_Resize(120, -1), 30 + 4);
    ASSERT_EQ(button.size(), QSize(120, 34));
    const QImage image = shot(button);
    // Border 150 150 150 on every side, white at the top of the gradient to 200 at the
    // bottom; padding 2 because the control has a fill and a border.
    EXPECT_EQ(QColor(image.pixel(0, 17)), QColor(150, 150, 150));
    EXPECT_EQ(QColor(image.pixel(119, 17)), QColor(150, 150, 150));
    EXPECT_EQ(QColor(image.pixel(60, 0)), QColor(150, 150, 150));
    EXPECT_EQ(QColor(image.pixel(60, 33)), QColor(150, 150, 150));
    // Rows 2 and 31 are the first and last inside the border and padding, so they sample the two
    // ends of the gradient.
    EXPECT_GT(qRed(image.pixel(60, 2)), 245);
    EXPECT_LT(qRed(image.pixel(60, 31)), 210);
    EXPECT_EQ(button.contentsMargins(), QMargins(2, 2, 2, 2));
    EXPECT_FALSE(button.HasState(TZQBaseState::tzqbs_NeedApplyChanges));
}

TEST_F(CtrlBaseTest, OwnValuesWinAndChangesApplyBeforeTheWindowsNextFrame)
{
    Probe control;
    control.ZQ_SetStyleName(u"Button"_s);
    control.ZQ_Resize(60, -1);
    control.show();
    QCoreApplication::processEvents();
    // Each of these four setters only marks the control, so all of them are applied together
    // later.
    control.ZQ_Frame().SetFuellFarbe(u"RGB:10 20 30"_s);
    control.ZQ_Frame().SetFuellFarbeVerlauf(u"NONE"_s);
    control.ZQ_Frame().SetRandFarbe(u"NONE"_s);
    control.ZQ_Frame().SetRandAbstand(0);
    // Only marked: painting alone applies nothing.
    EXPECT_TRUE(control.HasState(TZQBaseState::tzqbs_NeedApplyChanges));
    shot(control);
    // The look still reports the style's white fill after a grab, which shows that painting did
    // not apply the queued fill.
    EXPECT_EQ(control.FrameLook().fill, QColor(255, 255, 255));
    // The window's update request takes the changes up, all at once.
    QCoreApplication::processEvents();
    EXPECT_FALSE(control.HasState(TZQBaseState::tzqbs_NeedApplyChanges));
    const QImage image = shot(control);
    // With no border and no padding, the new fill reaches the corner pixel too.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(10, 20, 30));
    EXPECT_EQ(QColor(image.pixel(30, 10)), QColor(10, 20, 30));
    EXPECT_EQ(control.contentsMargins(), QMargins());
}

TEST_F(CtrlBaseTest, AHiddenControlKeepsItsChangesUntilShown)
{
    QWidget window;
    window.resize(200, 100);
    auto* control = new Probe(&window);
    control->ZQ_SetStyleName(u"Button"_s);
    control->ZQ_Resize(60, -1);
    // Hidden before the window first shows, so the change below stays queued while the window
    // repaints.
    control->hide();
    window.show();
    QCoreApplication::processEvents();
    control->ZQ_Frame().SetFuellFarbe(u"RGB:10 20 30"_s);
    // The window gets a full update pass, yet the hidden control keeps its mark.
    window.update();
    QCoreApplication::processEvents();
    EXPECT_TRUE(control->HasState(TZQBaseState::tzqbs_NeedApplyChanges));
    // Showing the control lets the next event pass apply its queued fill.
    control->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(control->HasState(TZQBaseState::tzqbs_NeedApplyChanges));
    EXPECT_EQ(control->FrameLook().fill, QColor(10, 20, 30));

    // Deleted while queued: nothing is left behind to touch it.
    control->ZQ_Frame().SetFuellFarbe(u"RGB:1 2 3"_s);
    delete control;
    // Runs the pending queue by hand right after the delete; the test expects it to pass without
    // touching the freed control.
    ZQ_ApplyPendingChanges();
}

TEST_F(CtrlBaseTest, HoverSelectsTheStyleRowOnlyWhereTheClassHasOne)
{
    struct Case {
        const char* cls;
        bool hovers;
        QColor gradient;
    };
    const Case cases[] = {
        {"Button", true, QColor(34, 187, 170)},
        // A badge switches its hover row off: it keeps its base look.
        {"Badge", false, QColor()},
        {"Text", false, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        Probe control;
        control.ZQ_SetStyleName(QString::fromLatin1(c.cls));
        // Applies the style at once, so hover reads the class's rows straight away.
        control.ZQ_ApplyChanges();
        control.ZQ_DoHover();
        EXPECT_EQ(control.HasState(TZQBaseState::tzqbs_hovered), c.hovers);
        // An invalid QColor means the look has no gradient.
        EXPECT_EQ(control.FrameLook().gradient, c.gradient);
        // Leaving clears the hover state in every case, whether or not the class has a hover row.
        control.ZQ_LeaveHover();
        EXPECT_FALSE(control.HasState(TZQBaseState::tzqbs_hovered));
    }
}

TEST_F(CtrlBaseTest, SameWidthWithoutARequestSkipsTheLayout)
{
    Probe control;
    control.ZQ_Resize(200, -1);
    EXPECT_EQ(control.layouts, 1);
    control.contentHeight = 80;
    // Same width and no request: the old height of 30 comes back although the content is now 80,
    // and no layout runs.
    EXPECT_DOUBLE_EQ(control.ZQ_Resize(200, -1), 30);
    EXPECT_EQ(control.layouts, 1);
    // The request makes even an unchanged width lay out again.
    control.ZQ_NeedResize();
    EXPECT_DOUBLE_EQ(control.ZQ_Resize(200, -1), 80);
    EXPECT_EQ(control.layouts, 2);
    // A different width lays out again without any request.
    EXPECT_DOUBLE_EQ(control.ZQ_Resize(150, -1), 80);
    EXPECT_EQ(control.layouts, 3);
}

TEST_F(CtrlBaseTest, NegativeSizesReachNoWidget)
{
    Probe control;
    // Asks for -50 by -7; the widget ends up 1 wide, and its height is not negative.
    control.ZQ_Resize(-50, -7);
    EXPECT_EQ(control.width(), 1);
    EXPECT_GE(control.height(), 0);
}

TEST_F(CtrlBaseTest, ANeedForResizeRisesToTheOutermostControl)
{
    CZQFrame outer;
    auto* inner = new Probe(&outer);
    // Resizing the outer frame lays out the inner probe and leaves neither one marked.
    outer.ZQ_Resize(300, -1);
    EXPECT_FALSE(outer.HasState(TZQBaseState::tzqbs_needResize));
    EXPECT_FALSE(inner->HasState(TZQBaseState::tzqbs_needResize));
    // The outer control hands its inner width down (300 less no padding).
    EXPECT_EQ(inner->width(), 300);
    // The frame has no padding, so it takes the child's height of 30.
    EXPECT_EQ(outer.height(), 30);
    inner->contentHeight = 50;
    inner->ZQ_NeedResize();
    // A request on the inner control also marks the outer one.
    EXPECT_TRUE(outer.HasState(TZQBaseState::tzqbs_needResize));
    const int before = inner->layouts;
    // With false the layout runs at once, with no timer; the parent's mark clears and it takes the
    // new height of 50.
    inner->ZQ_ResizeNow(false);
    EXPECT_EQ(inner->layouts, before + 1);
    EXPECT_FALSE(inner->HasState(TZQBaseState::tzqbs_needResize));
    EXPECT_FALSE(outer.HasState(TZQBaseState::tzqbs_needResize));
    // The parent takes the child's new height.
    EXPECT_EQ(outer.height(), 50);
}

TEST_F(CtrlBaseTest, RequestsWithinTheDelayCostOneLayout)
{
    // The test clock counts pending timers and lets the test move time forward by hand with
    // Advance.
    DrivenClock clock;
    Probe control;
    control.ZQ_Resize(100, -1);
    const int before = control.layouts;
    // With true the resize is delayed: one timer is started.
    control.ZQ_ResizeNow(true);
    ASSERT_EQ(clock->Timers(), 1);
    clock->Advance(5);
    // A second request 5 ms later, within the delay, lays out nothing yet.
    control.ZQ_ResizeNow(true);
    EXPECT_EQ(control.layouts, before);
    clock->Advance(CZQCtrl_Base::ResizeDelayMs);
    // Once the full delay has passed, a single layout runs from the event loop.
    ASSERT_TRUE(pumpUntil([&] { return control.layouts == before + 1; }));
    // Pumping another 20 ms checks that no second layout follows and that no timer is left.
    pumpFor(20);
    EXPECT_EQ(control.layouts, before + 1);
    EXPECT_EQ(clock->Timers(), 0);
}

TEST_F(CtrlBaseTest, ADestroyedControlIsNotResizedLater)
{
    DrivenClock clock;
    auto control = std::make_unique<Probe>();
    control->ZQ_ResizeNow(true);
    ASSERT_EQ(clock->Timers(), 1);
    // Destroys the control while its delayed resize is still pending.
    control.reset();
    clock->Advance(CZQCtrl_Base::ResizeDelayMs);
    pumpFor(20);
    // No report is expected after the delay runs out with the control gone.
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(CtrlBaseTest, RightClickGoesToTheServerOnlyWhenAsked)
{
    QStringList events;
    // Collects the data string of every change event the controls send.
    ZQ_SetChangeEventCallback([&](QObject*, const QString& data) { events.append(data); });
    Probe control;
    control.setObjectName(u"Feld1"_s);
    control.resize(50, 20);
    // A foreign part (an editor) routes its right click to the control.
    auto* editor = new QLineEdit(&control);
    // Registering the editor as a part routes its right clicks to the control.
    control.ZQ_AddChild(editor);
    const auto rightClick = [&](QWidget* on) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        // Starts unaccepted, so the return value shows whether the control took the click.
        release.setAccepted(false);
        return QApplication::sendEvent(on, &release) && release.isAccepted();
    };
    // By default the control neither accepts a right click nor sends an event.
    EXPECT_FALSE(rightClick(&control));
    EXPECT_TRUE(events.isEmpty());
    control.SetSendRKlickToServer(true);
    EXPECT_TRUE(rightClick(&control));
    // The editor's click is reported under the control's name, so the two entries are equal.
    rightClick(editor);
    EXPECT_EQ(events, (QStringList{u"*RKLICK*\u0002Feld1\u0002"_s, u"*RKLICK*\u0002Feld1\u0002"_s}));
    // Clears the callback, so that no later event appends to this list once it is gone.
    ZQ_SetChangeEventCallback({});
}

TEST_F(CtrlBaseTest, TransparencyDimsTheWholeControlWithItsChildren)
{
    // Qt applies effects inside a window only.
    QWidget window;
    window.resize(100, 40);
    auto& parent = *new Probe(&window);
    parent.ZQ_Frame().SetFuellFarbe(u"RGB:0 0 0"_s);
    parent.ZQ_Frame().SetRandFarbe(u"NONE"_s);
    parent.resize(100, 40);
    auto* child = new Probe(&parent);
    child->ZQ_Frame().SetFuellFarbe(u"RGB:0 0 200"_s);
    child->ZQ_Frame().SetRandFarbe(u"NONE"_s);
    child->setGeometry(50, 0, 50, 40);
    // 50 takes effect only through the ZQ_ApplyChanges call on the next line.
    parent.ZQ_Frame().SetTransparenz(50);
    parent.ZQ_ApplyChanges();
    QImage backdrop(100, 40, QImage::Format_ARGB32);
    backdrop.fill(Qt::white);
    // Worked numbers: black at half over white gives red 128; the child's blue 200 at half over
    // 255 gives about 228, and its red of 0 gives 128.
    window.render(&backdrop, QPoint(), QRegion(), QWidget::DrawChildren);
    // Half of each over white: the parent's black and the child's blue alike.
    EXPECT_NEAR(qRed(backdrop.pixel(10, 20)), 128, 3);
    EXPECT_NEAR(qRed(backdrop.pixel(80, 20)), 128, 3);
    EXPECT_NEAR(qBlue(backdrop.pixel(80, 20)), 228, 3);
    // Opaque again: no effect left behind.
    parent.ZQ_Frame().SetTransparenz(0);
    parent.ZQ_ApplyChanges();
    // Transparency 0 removes the graphics effect instead of keeping one at full opacity.
    EXPECT_EQ(parent.graphicsEffect(), nullptr);
}

TEST_F(CtrlBaseTest, ContentAreasStartWithoutFrameAndChildrenAreNamed)
{
    QWidget window;
    window.setObjectName(u"Fenster"_s);
    CZQContent content(&window);
    // The content area is named after its parent window, with _child appended.
    EXPECT_EQ(content.objectName(), u"Fenster_child"_s);
    content.ZQ_ApplyChanges();
    // Invalid colours mean the content area paints neither a fill nor a border.
    EXPECT_FALSE(content.FrameLook().fill.isValid());
    EXPECT_FALSE(content.FrameLook().border.isValid());
    EXPECT_EQ(content.contentsMargins(), QMargins());
}

// A control with a foreign part, counting its internal focus and its exits.
class FocusProbe : public CZQCtrl_Base {
public:
    FocusProbe()
    {
        // The Eingabe class supplies the focus row checked below.
        ZQ_SetStyleName(u"Eingabe"_s);
        edit = new QLineEdit(this);
        // Registers the editor as a part, so its focus events drive the control's focus handling.
        ZQ_AddChild(edit);
    }
    QLineEdit* edit;
    int focusSets = 0;
    int exits = 0;

protected:
    void ZQ_DoFocus() override { ++focusSets; }
    void ZQ_DoExit(QObject*) override { ++exits; }
};

void sendFocus(QWidget* w, QEvent::Type type, Qt::FocusReason reason)
{
    // Sends the event straight to the widget; no real focus moves, so no active window is needed.
    QFocusEvent event(type, reason);
    QApplication::sendEvent(w, &event);
}

TEST_F(CtrlBaseTest, EnteringAPartFocusesTheControlAfterTheDelay)
{
    DrivenClock clock;
    FocusProbe control;
    sendFocus(control.edit, QEvent::FocusIn, Qt::TabFocusReason);
    EXPECT_TRUE(control.HasState(TZQBaseState::tzqbs_focussed));
    // The focus row of the style is in use at once.
    EXPECT_EQ(control.FrameLook().fill, QColor(201, 245, 241));
    EXPECT_EQ(control.focusSets, 0);
    // This flag stays set until the delayed focus has run.
    EXPECT_TRUE(EU_Ctrl_FocusPending());
    ASSERT_EQ(clock->Timers(), 1);
    clock->Advance(CZQCtrl_Base::FocusDelayMs);
    ASSERT_TRUE(pumpUntil([&] { return control.focusSets == 1; }));
    EXPECT_FALSE(control.FocusState().DoingInternFocus);
    EXPECT_TRUE(pumpUntil([] { return !EU_Ctrl_FocusPending(); }));
}

TEST_F(CtrlBaseTest, TheWindowComingBackChoosesNoFocus)
{
    DrivenClock clock;
    FocusProbe control;
    // A window coming back starts no delayed focus, yet the control still counts as focused.
    sendFocus(control.edit, QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(control.HasState(TZQBaseState::tzqbs_focussed));
    EXPECT_FALSE(EU_Ctrl_FocusPending());
    // Nor does the window going away count as leaving.
    control.FocusState().NeedExitDelay = false;
    sendFocus(control.edit, QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(control.HasState(TZQBaseState::tzqbs_focussed));
    EXPECT_EQ(control.exits, 0);
    EXPECT_EQ(control.FrameLook().fill, QColor(255, 255, 255));
}

TEST_F(CtrlBaseTest, LeavingIsConfirmedAfterTheDelay)
{
    DrivenClock clock;
    FocusProbe control;
    // Entering then starts no focus timer, so the timer counts below see only the exit delay.
    control.FocusState().NoInternFocusOnEnter = true;
    sendFocus(control.edit, QEvent::FocusIn, Qt::TabFocusReason);
    // Without delay the exit is immediate.
    sendFocus(control.edit, QEvent::FocusOut, Qt::TabFocusReason);
    EXPECT_EQ(control.exits, 1);

    control.FocusState().NeedExitDelay = true;
    sendFocus(control.edit, QEvent::FocusIn, Qt::TabFocusReason);
    sendFocus(control.edit, QEvent::FocusOut, Qt::TabFocusReason);
    // With the delay set, the exit is held back until the timer fires.
    EXPECT_EQ(control.exits, 1);
    ASSERT_EQ(clock->Timers(), 1);
    clock->Advance(CZQCtrl_Base::FocusDelayMs);
    ASSERT_TRUE(pumpUntil([&] { return control.exits == 2; }));

    // A control deleted during the delay (its window went) takes the pending exit with
    // it: nothing waits inside the focus handler, and nothing runs on a freed control.
    auto* gone = new FocusProbe;
    gone->FocusState().NoInternFocusOnEnter = true;
    gone->FocusState().NeedExitDelay = true;
    sendFocus(gone->edit, QEvent::FocusIn, Qt::TabFocusReason);
    sendFocus(gone->edit, QEvent::FocusOut, Qt::TabFocusReason);
    ASSERT_EQ(clock->Timers(), 1);
    delete gone;
    // Deleting the control removes its pending exit timer.
    EXPECT_EQ(clock->Timers(), 0);
    clock->Advance(CZQCtrl_Base::FocusDelayMs);
    pumpFor(20);
}

// A list that stands at its top and scrolls by wheel.
class ScrollingProbe : public CZQCtrl_Base, public IZQCtrl_ScrollBounds {
public:
    using CZQCtrl_Base::CZQCtrl_Base;
    // Always reports the top, so only a downward turn scrolls this list.
    int GetScrollBounds() const override { return ZQAtTop; }
    void ZQ_ScrollByWheel(QWheelEvent*) override { ++scrolled; }
    int scrolled = 0;
};

// The enclosing window, which takes what its parts pass on.
class WheelSink : public QWidget {
public:
    int received = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++received;
        // Accepting stops the event here, so each turn is counted once.
        event->accept();
    }
};

TEST_F(CtrlBaseTest, AWheelTurnUpAtTheTopScrollsTheWindow)
{
    WheelSink window;
    auto* list = new ScrollingProbe(&window);
    auto* plain = new CZQFrame(&window);
    list->resize(50, 50);
    plain->resize(50, 50);
    plain->move(60, 0);
    window.resize(200, 100);
    const auto turn = [](QWidget* target, int delta) {
        QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    // A downward turn scrolls the list and does not reach the window.
    turn(list, -120);
    EXPECT_EQ(list->scrolled, 1);
    EXPECT_EQ(window.received, 0);
    // An upward turn at the top does not scroll the list; the wheel goes on to the window.
    turn(list, 120);
    EXPECT_EQ(list->scrolled, 1);
    EXPECT_EQ(window.received, 1);
    // A control that does not scroll always passes the wheel on.
    turn(plain, -120);
    EXPECT_EQ(window.received, 2);
}

TEST(CtrlHelpers, InnerSizesLeaveThePaddingOut)
{
    QWidget w;
    w.resize(100, 50);
    w.setContentsMargins(3, 4, 5, 6);
    // 100 less 3 and 5 gives 92; a given width of 40 gives 32; 5 less 8 would be -3, and the
    // result is 1.
    EXPECT_DOUBLE_EQ(EU_Ctrl_InnerWidth(&w, 0), 92);
    EXPECT_DOUBLE_EQ(EU_Ctrl_InnerWidth(&w, 40), 32);
    EXPECT_DOUBLE_EQ(EU_Ctrl_InnerWidth(&w, 5), 1);
    // 50 less 4 and 6 gives 40; both 0 and -1 fall back to the widget's own height.
    EXPECT_DOUBLE_EQ(EU_Ctrl_InnerHeight(&w, 0), 40);
    EXPECT_DOUBLE_EQ(EU_Ctrl_InnerHeight(&w, -1), 40);
}

TEST(CtrlHelpers, AvailableWidthComesFromTheParent)
{
    QWidget top;
    top.resize(400, 300);
    top.setContentsMargins(10, 0, 10, 0);
    CZQFrame frame(&top);
    frame.resize(200, 100);
    frame.setContentsMargins(3, 0, 7, 0);
    auto* child = new CZQFrame(&frame);
    auto* foreign = new QWidget(&top);
    foreign->resize(50, 50);
    auto* throughForeign = new CZQFrame(foreign);
    // A positive width is returned unchanged.
    EXPECT_DOUBLE_EQ(EU_Ctrl_AvailWidth(child, 120), 120);
    // The parent's width less its padding.
    EXPECT_DOUBLE_EQ(EU_Ctrl_AvailWidth(child, 0), 190);
    // A foreign parent is looked through to its parent's inner width (380), less the
    // foreign parent's own padding (none).
    EXPECT_DOUBLE_EQ(EU_Ctrl_AvailWidth(throughForeign, 0), 380);
    // A top-level widget has no parent to measure, so the result is 0.
    EXPECT_DOUBLE_EQ(EU_Ctrl_AvailWidth(&top, 0), 0);
    EXPECT_EQ(GetZQCtrlOfObject(child), child);
    EXPECT_EQ(GetZQCtrlOfObject(foreign), nullptr);
    // A control finds itself; a plain QWidget yields null.
    EXPECT_EQ(GetZQCtrlOfObject(throughForeign), throughForeign);
}

} // namespace
