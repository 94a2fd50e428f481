#include "ui/widgets/containers.h"

#include "tests/support/builtinstyles.h"
#include "tests/support/qtprint.h"
#include "ui/model/layout.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A block of a fixed height without a frame.
class Block : public CZQCtrl_Base {
public:
    explicit Block(double h = 30) : blockHeight(h) { FZQFrame.Hide(); }
    double blockHeight;

protected:
    double ZQ_DoResize() override { return blockHeight; }
};

class ContainersTest : public BuiltInStyleTest {
protected:
    void SetUp() override
    {
        BuiltInStyleTest::SetUp();
        FSaved = ZQ_Layout();
        // Three objects of 350 per row, as at a client width of 1100.
        ZQ_Layout() = Ctrl_CalcDimensions(1100, 800, -1, -1);
    }
    void TearDown() override
    {
        ZQ_Layout() = FSaved;
        BuiltInStyleTest::TearDown();
    }
    RZQ_Layout FSaved;
};

TEST_F(ContainersTest, AFlowPlacesStandardObjectsInCentredRows)
{
    struct Case {
        double width; // the flow's width
        int items;
        int breakAfter; // a row break after this many items (-1: none)
        std::vector<QRect> expected;
    };
    const Case cases[] = {
        // 1060 wide: three of 350 per row, 5 apart; the fourth in a row of its own, centred.
        {1060, 4, -1, {{0, 0, 350, 30}, {355, 0, 350, 30}, {710, 0, 350, 30}, {355, 35, 350, 30}}},
        // 700 wide: (700 - 10) / 3 = 230 each.
        {700, 3, -1, {{0, 0, 230, 30}, {235, 0, 230, 30}, {470, 0, 230, 30}}},
        // A break after the first: one centred, then two centred (177.5 maps to 178).
        {1060, 3, 1, {{355, 0, 350, 30}, {178, 35, 350, 30}, {533, 35, 350, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CZQContentFlow flow;
        std::vector<Block*> blocks;
        for (int i = 0; i < c.items; ++i) {
            if (i == c.breakAfter)
                flow.FlowNeueZeile();
            blocks.push_back(new Block);
            flow.ZQ_AddChild(blocks.back());
        }
        const double height = flow.ZQ_Resize(c.width, -1);
        for (int i = 0; i < c.items; ++i)
            EXPECT_EQ(blocks[size_t(i)]->geometry(), c.expected[size_t(i)]) << i;
        EXPECT_DOUBLE_EQ(height, c.expected.back().bottom() + 1);
    }
}

TEST_F(ContainersTest, AFullRowObjectTakesTheWholeRow)
{
    CZQContentFlow flow;
    auto* first = new Block;
    auto* title = new Block;
    title->SetZQ_VolleBreite(true);
    auto* after = new Block;
    for (Block* b : {first, title, after})
        flow.ZQ_AddChild(b);
    flow.ZQ_Resize(1060, -1);
    EXPECT_EQ(first->geometry(), QRect(355, 0, 350, 30));
    EXPECT_EQ(title->geometry(), QRect(0, 35, 1060, 30));
    EXPECT_EQ(after->geometry(), QRect(355, 70, 350, 30));
}

TEST_F(ContainersTest, OpenContainersTakeNewControls)
{
    CZQContentFlow window;
    auto* group = new CZQContentFlow;
    window.ZQ_AddChild(group);
    window.SetContentFlow(group);
    auto* vertical = new CZQContentVertical;
    window.ZQ_AddChild(vertical);
    EXPECT_EQ(vertical->parentWidget(), group);
    window.SetContentVert(vertical);
    auto* inVertical = new Block;
    window.ZQ_AddChild(inVertical);
    EXPECT_EQ(inVertical->parentWidget(), vertical);
    // A new row inside the group box closes the vertical group; the next control goes
    // to the group box's flow.
    window.FlowNeueZeile();
    EXPECT_EQ(window.ContentVert(), nullptr);
    EXPECT_EQ(window.ContentFlow(), group);
    auto* inGroup = new Block;
    window.ZQ_AddChild(inGroup);
    EXPECT_EQ(inGroup->parentWidget(), group);
    // Closing the group box: back to the window's own row.
    window.SetContentFlow(nullptr);
    auto* inWindow = new Block;
    window.ZQ_AddChild(inWindow);
    EXPECT_EQ(inWindow->parentWidget(), &window);
}

TEST_F(ContainersTest, AVerticalGroupStacksInOrder)
{
    for (const double cap : {3.0, 0.0}) {
        SCOPED_TRACE(cap);
        CZQContentVertical vertical;
        vertical.SetVerticalCap(cap);
        std::vector<Block*> blocks{new Block(20), new Block(40), new Block(10)};
        for (Block* b : blocks)
            vertical.ZQ_AddChild(b);
        vertical.ZQ_Resize(300, -1);
        EXPECT_EQ(blocks[0]->geometry(), QRect(0, 0, 300, 20));
        EXPECT_EQ(blocks[1]->geometry(), QRect(0, int(20 + cap), 300, 40));
        EXPECT_EQ(blocks[2]->geometry(), QRect(0, int(60 + 2 * cap), 300, 10));
    }
}

TEST_F(ContainersTest, AFoldBoxOpensAndClosesByItsHeader)
{
    CZQKlappbox box;
    box.setObjectName(u"W_Box"_s);
    EXPECT_EQ(box.KlappButton()->objectName(), u"W_Box_klappbt"_s);
    EXPECT_EQ(box.KlappContent()->objectName(), u"W_Box_klappc"_s);
    // Its gap goes to header and content; the box keeps none.
    EXPECT_EQ(box.ZQ_Frame().GetRandAbstand(), 0);
    box.ZQ_Text().SetText(u"Adresse"_s);
    auto* inside = new Block(50);
    box.ZQ_AddChild(inside);
    EXPECT_EQ(inside->parentWidget(), box.KlappContent());
    box.SetZQ_Value(QString());
    EXPECT_EQ(box.GetZQ_Value(), u"1"_s);
    const double open = box.ZQ_Resize(400, -1);
    EXPECT_EQ(box.KlappButton()->ZQ_Bild().GetBild(), u"IW_ZQ_BOX_ZU_64"_s);
    const double header = box.KlappButton()->ZQ_Height();
    EXPECT_GE(open, header + 2 * 5 + 50);
    EXPECT_EQ(inside->mapTo(&box, QPoint()).x(), 5);

    std::vector<QString> changes;
    box.OnKlappChanged = [&](CZQKlappbox* b) { changes.push_back(b->GetZQ_Value()); };
    box.KlappClick();
    EXPECT_EQ(box.GetZQ_Value(), u"0"_s);
    EXPECT_TRUE(box.KlappContent()->isHidden());
    EXPECT_EQ(box.KlappButton()->ZQ_Bild().GetBild(), u"IW_ZQ_BOX_AUF_64"_s);
    EXPECT_LT(box.ZQ_Height(), open);
    // The focus going into the closed box opens it, without telling anyone.
    box.ZQ_CheckIfChildIsInView(inside);
    EXPECT_EQ(box.GetZQ_Value(), u"1"_s);
    EXPECT_EQ(changes, std::vector<QString>{u"0"_s});
}

TEST_F(ContainersTest, AFoldBoxWithoutHeaderStaysOpen)
{
    CZQKlappbox box;
    box.SetZQ_Value(u"0"_s);
    box.HideHeader();
    // The value set before stays; later ones are "1".
    EXPECT_EQ(box.GetZQ_Value(), u"0"_s);
    box.SetZQ_Value(u"0"_s);
    EXPECT_EQ(box.GetZQ_Value(), u"1"_s);
    box.ZQ_AddChild(new Block(40));
    EXPECT_DOUBLE_EQ(box.ZQ_Resize(300, -1), 40 + box.ZQ_Frame_Rand());
}

} // namespace
