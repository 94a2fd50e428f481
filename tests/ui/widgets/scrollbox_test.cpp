#include "ui/widgets/scrollbox.h"

#include "tests/support/builtinstyles.h"
#include "tests/support/qtprint.h"
#include "ui/model/layout.h"

#include <QApplication>
#include <QSlider>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A block of a fixed height that remembers the width it was laid out for.
class Block : public CZQCtrl_Base {
public:
    explicit Block(double h, QWidget* parent = nullptr) : CZQCtrl_Base(parent), blockHeight(h) { FZQFrame.Hide(); }
    double blockHeight;
    double laidOutWidth = 0;
    int layouts = 0;

protected:
    double ZQ_DoResize() override
    {
        ++layouts;
        laidOutWidth = FZQBase.ResizeBreite;
        return blockHeight;
    }
};

class ScrollboxTest : public BuiltInStyleTest {
protected:
    void TearDown() override
    {
        ZQ_VKB() = {};
        BuiltInStyleTest::TearDown();
    }

    // A box of w by h with one block of blockHeight at the top of its content.
    struct Fixture {
        std::unique_ptr<CZQScrollbox> box;
        Block* block;
    };
    static Fixture make(double w, double h, double blockHeight)
    {
        Fixture f{std::make_unique<CZQScrollbox>(), new Block(blockHeight)};
        f.box->ZQ_AddChild(f.block);
        layOut(*f.box, w, h);
        return f;
    }
    // An outer box of 300 by 200 over 600 of content; in it an inner box 100 high over
    // 300 of its own.
    struct Nested {
        std::unique_ptr<CZQScrollbox> outer;
        CZQScrollbox* inner;
        Block* innerBlock;
    };
    static Nested makeNested()
    {
        Nested n{std::make_unique<CZQScrollbox>(), new CZQScrollbox, new Block(300)};
        n.inner->ZQ_AddChild(n.innerBlock);
        n.outer->ZQ_AddChild(n.inner);
        auto* spacer = new Block(500);
        n.outer->ZQ_AddChild(spacer);
        spacer->move(0, 100);
        layOut(*n.outer, 300, 200);
        n.inner->resize(n.inner->width(), 100);
        return n;
    }

    // Lays the box out and gives it the height its parent would (shown, so that Qt
    // hands the new sizes on at once).
    static void layOut(CZQScrollbox& box, double w, double h)
    {
        box.show();
        box.ZQ_Resize(w, h);
        box.resize(static_cast<int>(w), static_cast<int>(h));
    }
};

TEST_F(ScrollboxTest, AVerticalBarOnlyWhenTheContentIsHigherThanTheView)
{
    struct Case {
        double blockHeight;
        bool vertical;
        double contentWidth;
    };
    // 300 wide, 200 high, no padding: a bar takes 16 and the content is laid out again.
    const Case cases[] = {{200, false, 300}, {201, true, 284}, {50, false, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockHeight);
        Fixture f = make(300, 200, c.blockHeight);
        EXPECT_EQ(f.box->NeedsVerticalBar(), c.vertical);
        EXPECT_FALSE(f.box->NeedsHorizontalBar());
        EXPECT_EQ(f.box->Scrollbox()->VerticalBarShown(), c.vertical);
        EXPECT_DOUBLE_EQ(f.block->laidOutWidth, c.contentWidth);
        EXPECT_EQ(f.box->Scrollbox()->Padding().right(), c.vertical ? 16 : 0);
        // Laid out at most twice.
        EXPECT_LE(f.block->layouts, 2);
    }
}

TEST_F(ScrollboxTest, AFixedContentWidthBringsTheHorizontalBar)
{
    auto box = std::make_unique<CZQScrollbox>();
    auto* block = new Block(100);
    box->ZQ_AddChild(block);
    box->SetManuelleContentBreite(500);
    layOut(*box, 300, 200);
    EXPECT_DOUBLE_EQ(block->laidOutWidth, 500);
    EXPECT_TRUE(box->NeedsHorizontalBar());
    EXPECT_FALSE(box->NeedsVerticalBar());
    EXPECT_EQ(box->Scrollbox()->Padding().bottom(), 16);
    box->ScrollToX(1000);
    EXPECT_DOUBLE_EQ(box->ViewportPosition().x(), 500 - 300);
}

TEST_F(ScrollboxTest, WithoutBarsTheContentStillScrolls)
{
    auto box = std::make_unique<CZQScrollbox>();
    auto* block = new Block(500);
    box->ZQ_AddChild(block);
    box->SetNeverScrollbars(true);
    layOut(*box, 300, 200);
    EXPECT_FALSE(box->NeedsVerticalBar());
    EXPECT_FALSE(box->Scrollbox()->VerticalBarShown());
    EXPECT_DOUBLE_EQ(block->laidOutWidth, 300);
    box->ScrollToY(120);
    EXPECT_DOUBLE_EQ(box->ViewportPosition().y(), 120);
    // Dragging the content up by 50 shows what is below.
    ASSERT_TRUE(box->ZQ_DragStart(QPointF(10, 100)));
    box->ZQ_DragMove(QPointF(10, 50));
    box->ZQ_DragEnd();
    EXPECT_DOUBLE_EQ(box->ViewportPosition().y(), 170);
    // Never past the end, never above the start.
    box->ScrollToPoint(-5, -5);
    EXPECT_EQ(box->ViewportPosition(), QPointF(0, 0));
    box->ScrollToY(10000);
    EXPECT_DOUBLE_EQ(box->ViewportPosition().y(), 300);
}

TEST_F(ScrollboxTest, ScrollBoundsTellWhereTheViewStands)
{
    Fixture f = make(300, 200, 500);
    struct Case {
        double y;
        int bounds;
    };
    // The view is 200 high over 500 of content; it cannot scroll sideways.
    const Case cases[] = {
        {0, ZQAtTop | ZQAtLeft | ZQAtRight}, {100, ZQAtLeft | ZQAtRight}, {300, ZQAtBottom | ZQAtLeft | ZQAtRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        f.box->ScrollToY(c.y);
        EXPECT_EQ(f.box->GetScrollBounds(), c.bounds);
    }
}

TEST_F(ScrollboxTest, ADragAnInnerBoxCannotFollowMovesTheOuterOne)
{
    Nested n = makeNested();
    auto& [outer, inner, innerBlock] = n;
    outer->ScrollToY(50);

    // Content pulled down at the inner box's top: the outer box moves.
    ASSERT_TRUE(innerBlock->ZQ_DragStart(QPointF(0, 0)));
    innerBlock->ZQ_DragMove(QPointF(0, 30));
    EXPECT_DOUBLE_EQ(inner->ViewportPosition().y(), 0);
    EXPECT_DOUBLE_EQ(outer->ViewportPosition().y(), 20);
    // Pulled up: the inner box scrolls and keeps the whole move.
    innerBlock->ZQ_DragMove(QPointF(0, -40));
    EXPECT_DOUBLE_EQ(inner->ViewportPosition().y(), 70);
    EXPECT_DOUBLE_EQ(outer->ViewportPosition().y(), 20);
    innerBlock->ZQ_DragEnd();
    // After the drag, moves do nothing.
    innerBlock->ZQ_DragMove(QPointF(0, 100));
    EXPECT_DOUBLE_EQ(inner->ViewportPosition().y(), 70);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ScrollboxTest, ABoxDeletedWhileDraggedGivesTheCursorBack)
{
    for (const bool inner : {false, true}) {
        Nested n = makeNested();
        ASSERT_TRUE(n.innerBlock->ZQ_DragStart(QPointF(0, 0)));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
        // The server deletes the window (or the box) in the middle of the drag.
        if (inner)
            delete n.inner;
        else
            n.outer.reset();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << (inner ? "inner" : "outer");
        // A new drag starts afresh and ends with the cursor given back.
        Fixture f = make(100, 100, 300);
        ASSERT_TRUE(f.block->ZQ_DragStart(QPointF(0, 0)));
        f.block->ZQ_DragMove(QPointF(0, -20));
        EXPECT_DOUBLE_EQ(f.box->ViewportPosition().y(), 20);
        f.block->ZQ_DragEnd();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(ScrollboxTest, AWheelTurnAtTheLimitGoesToTheEnclosingBox)
{
    Nested n = makeNested();
    auto& [outer, inner, innerBlock] = n;
    outer->ScrollToY(100);

    const auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(innerBlock, &wheel);
    };
    // Down: the inner box scrolls by three lines.
    turn(-120);
    EXPECT_DOUBLE_EQ(inner->ViewportPosition().y(), 60);
    EXPECT_DOUBLE_EQ(outer->ViewportPosition().y(), 100);
    // Up twice: back at the inner top, then the outer box moves.
    turn(120);
    turn(120);
    EXPECT_DOUBLE_EQ(inner->ViewportPosition().y(), 0);
    EXPECT_DOUBLE_EQ(outer->ViewportPosition().y(), 40);
}

TEST_F(ScrollboxTest, AFocusedChildIsScrolledIntoView)
{
    auto box = std::make_unique<CZQScrollbox>();
    auto* filler = new Block(1000);
    box->ZQ_AddChild(filler);
    auto* child = new Block(30);
    box->ZQ_AddChild(child);
    layOut(*box, 300, 200);
    child->move(0, 500);

    struct Case {
        double from;
        bool keyboard;
        double to;
    };
    const Case cases[] = {
        // Below the view: its bottom edge 25 above the view's bottom edge.
        {0, false, 530 - 200 + 25},
        // With a keyboard of 100 shown, above the keyboard.
        {0, true, 530 - 100 + 25},
        // Above the view: to the view's top edge.
        {700, false, 500},
        // Already in view: nothing moves.
        {400, false, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ZQ_VKB() = {c.keyboard, c.keyboard ? 100.0 : 0.0};
        box->ScrollToY(c.from);
        box->ZQ_CheckIfChildIsInView(child);
        EXPECT_DOUBLE_EQ(box->ViewportPosition().y(), c.to);
    }
}

TEST_F(ScrollboxTest, TheTopButtonShowsWhenScrolledFarDownAndLeadsBack)
{
    Fixture f = make(400, 200, 2000);
    f.box->SetShowTopBT(true);
    f.box->show();
    std::vector<QPointF> moves;
    f.box->OnAfterScroll = [&](CZQScrollbox*, QPointF, QPointF distance) { moves.push_back(distance); };
    f.box->ScrollToY(50);
    EXPECT_TRUE(f.box->TopButton()->isHidden());
    f.box->ScrollToY(600);
    ASSERT_FALSE(f.box->TopButton()->isHidden());
    EXPECT_EQ(f.box->TopButton()->y(), 5);
    EXPECT_LE(f.box->TopButton()->width(), 300);
    f.box->TopButton()->OnButtonClick(f.box->TopButton());
    EXPECT_DOUBLE_EQ(f.box->ViewportPosition().y(), 0);
    EXPECT_TRUE(f.box->TopButton()->isHidden());
    // Each scroll reported with its distance; a scroll to where the view is reports nothing.
    f.box->ScrollToY(0);
    EXPECT_EQ(moves, (std::vector<QPointF>{{0, 50}, {0, 550}, {0, -600}}));
}

TEST_F(ScrollboxTest, TheInnerGapBelongsToTheViewportAndPartsAreNamed)
{
    Fixture f = make(300, 200, 100);
    f.box->setObjectName(u"Kunden"_s);
    EXPECT_EQ(f.box->Scrollbox()->objectName(), u"Kunden_scBox"_s);
    EXPECT_EQ(f.box->ScrollContent()->objectName(), u"Kunden_scContent"_s);

    f.box->ZQ_Frame().SetRandAbstand(10);
    EXPECT_EQ(f.box->ZQ_Frame().GetRandAbstand(), -1);
    layOut(*f.box, 300, 200);
    EXPECT_EQ(f.box->Scrollbox()->Padding(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(f.block->mapTo(f.box.get(), QPoint(0, 0)), QPoint(10, 10));
    EXPECT_DOUBLE_EQ(f.block->laidOutWidth, 300 - 20);
    // The box as high as its content and the gap, when its parent does not decide.
    EXPECT_DOUBLE_EQ(f.box->ZQ_Resize(300, 200), 100 + 20);
    // "Not set" takes the gap away again.
    f.box->ZQ_Frame().SetRandAbstand(-1);
    EXPECT_EQ(f.box->Scrollbox()->Padding(), QMargins());
}

} // namespace

namespace {

class ZoomTest : public ScrollboxTest {
protected:
    static void wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers)
    {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
};

TEST_F(ZoomTest, CtrlWheelZoomsInStepsWithinTheLimits)
{
    Fixture f = make(400, 300, 1000);
    f.box->setObjectName(u"Fenster"_s);
    f.box->SetZoomActive(true);
    ASSERT_FALSE(f.box->ZoomStrip()->isHidden());
    f.box->ScrollToY(100);

    // From a control inside, one step up.
    wheel(f.block, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.box->ZoomScale(), 1.05);
    EXPECT_EQ(f.box->ZoomStrip()->ZoomText()->ShownText(), u"Zoom: 105%"_s);
    // The content's widgets grow; the layout stays the same.
    EXPECT_EQ(f.block->height(), 1050);
    EXPECT_DOUBLE_EQ(f.block->ZQ_Height(), 1000);
    EXPECT_EQ(f.box->Scrollbox()->ContentSize().height(), 1050);
    // The view keeps its centre: half the growth down.
    EXPECT_DOUBLE_EQ(f.box->ViewportPosition().y(), 125);

    for (int i = 0; i < 40; ++i)
        wheel(f.box.get(), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.box->ZoomScale(), 2);
    EXPECT_EQ(f.box->GetZoomBounds(), 2);
    for (int i = 0; i < 60; ++i)
        wheel(f.box.get(), -120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.box->ZoomScale(), f.box->Zoom().MinScale);
    EXPECT_EQ(f.box->GetZoomBounds(), 1);

    // The slider moves the scale too.
    f.box->ZoomStrip()->ZoomTracker()->setValue(150);
    EXPECT_DOUBLE_EQ(f.box->ZoomScale(), 1.5);
}

TEST_F(ZoomTest, ANewLayoutResetsTheZoom)
{
    struct Case {
        bool resetToMin;
        double expected;
    };
    // The content is 800 wide in a box of 400: the smallest scale is one half.
    const Case cases[] = {{false, 1}, {true, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resetToMin);
        auto box = std::make_unique<CZQScrollbox>();
        auto* block = new Block(300);
        box->ZQ_AddChild(block);
        box->SetManuelleContentBreite(800);
        box->SetResetToMinScale(c.resetToMin);
        box->SetZoomActive(true);
        layOut(*box, 400, 300);
        box->SetZoomScale(1.5);
        ASSERT_DOUBLE_EQ(box->ZoomScale(), 1.5);
        box->ZQ_NeedResize();
        box->ZQ_Resize(400, 300);
        EXPECT_DOUBLE_EQ(box->Zoom().MinScale, 0.5);
        EXPECT_DOUBLE_EQ(box->ZoomScale(), c.expected);
        EXPECT_EQ(block->width(), static_cast<int>(800 * c.expected));
    }
}

TEST_F(ZoomTest, ANarrowContentIsCentredAfterEveryLayout)
{
    auto box = std::make_unique<CZQScrollbox>();
    auto* block = new Block(100);
    box->ZQ_AddChild(block);
    box->SetManuelleContentBreite(200);
    box->SetZoomActive(true);
    layOut(*box, 400, 300);
    EXPECT_DOUBLE_EQ(box->ZoomScale(), 1);
    EXPECT_EQ(box->ScrollContent()->mapTo(box.get(), QPoint(0, 0)), QPoint(100, 0));
}

TEST_F(ZoomTest, WithoutZoomCtrlWheelDoesNothing)
{
    Fixture f = make(400, 300, 1000);
    wheel(f.block, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.box->ZoomScale(), 1);
    EXPECT_TRUE(f.box->ZoomStrip()->isHidden());
    EXPECT_EQ(f.block->height(), 1000);
}

} // namespace
