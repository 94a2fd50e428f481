/*
 * Tests the shared tooltip panel and the navigation bar inside a 1000 by 700 host window. The
 * fixture registers the host and its rectangle with ZQBox_SetHost, so the panel is placed within
 * that area. TearDown deletes the panel instance and unregisters the host, so each test starts
 * without a panel. ZQ_Tooltip_Set links a control to the single panel and shows it; deleting the
 * control or passing empty texts hides the panel and clears the link.
 */
#include "ui/widgets/tooltip.h"

#include "tests/support/builtinstyles.h"
#include "ui/widgets/box.h"
#include "ui/widgets/navitop.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class TooltipTest : public StyledShellFixture {
protected:
    void SetUp() override
    {
        StyledShellFixture::SetUp();
        FHost.resize(1000, 700);
        FHost.show();
        // The lambda gives the area the panel must stay inside.
        ZQBox_SetHost(&FHost, [this] { return FHost.rect(); });
    }
    void TearDown() override
    {
        // The panel is a single instance; deleting it here makes the next test create a new one.
        delete ZQ_Tooltip_Instance();
        ZQBox_SetHost(nullptr, {});
        StyledShellFixture::TearDown();
    }
    QWidget* control(const QRect& at)
    {
        // The control is a child of the host, so deleting it in a test makes the panel lose its
        // link.
        auto* w = new QWidget(&FHost);
        w->setGeometry(at);
        w->show();
        return w;
    }

    QWidget FHost;
};

TEST_F(TooltipTest, ThePanelSitsBesideItsControlInsideTheWindow)
{
    struct Case {
        const char* name;
        QRect ctrl;
        bool below;
        bool atRightEdge;
    };
    // Worked positions: in the middle, y = 100 + 30 + 2 = 132 and x = 100; at the right edge, a
    // 300-wide panel ends at 1000 - 2 = 998; near the bottom, the panel ends at 650 - 2 = 648.
    const Case cases[] = {
        {"in the middle: below, left edges aligned", {100, 100, 200, 30}, true, false},
        {"near the right edge: ends 2 before it", {900, 100, 80, 30}, true, true},
        {"near the bottom: above, 2 apart", {100, 650, 200, 30}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = control(c.ctrl);
        ZQ_Tooltip_Set(w, u"Speichern"_s, u"Legt den Auftrag an."_s);
        CZQTooltip* tip = ZQ_Tooltip_Instance();
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->isVisible());
        EXPECT_EQ(tip->width(), 300);
        if (c.below)
            EXPECT_EQ(tip->y(), c.ctrl.y() + c.ctrl.height() + 2);
        else
            EXPECT_EQ(tip->y() + tip->height(), c.ctrl.y() - 2);
        if (c.atRightEdge)
            EXPECT_EQ(tip->x() + tip->width(), FHost.width() - 2);
        else
            EXPECT_EQ(tip->x(), c.ctrl.x());
        delete w;
        // The control took its tooltip along.
        EXPECT_FALSE(tip->isVisible());
        EXPECT_EQ(tip->LinkedCtrl(), nullptr);
    }
}

TEST_F(TooltipTest, TextsDecideWhatShowsAndTheWidthFollowsWideControls)
{
    QWidget* wide = control({10, 10, 450, 30});
    // With only a hint, the title control stays hidden, and the panel widens from 300 to the
    // control's 450.
    ZQ_Tooltip_Set(wide, QString(), u"Nur ein Hinweis"_s);
    CZQTooltip* tip = ZQ_Tooltip_Instance();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->TextControl()->isHidden());
    EXPECT_FALSE(tip->HinweisControl()->isHidden());
    EXPECT_EQ(tip->width(), 450);
    const int oneLine = tip->height();
    ZQ_Tooltip_Set(wide, u"Titel"_s, u"Nur ein Hinweis"_s);
    EXPECT_GT(tip->height(), oneLine);
    // Empty texts hide the panel; the panel stays for the next control.
    ZQ_Tooltip_Set(wide, QString(), QString());
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->LinkedCtrl(), nullptr);
    // A null control with empty texts keeps the same panel instance.
    ZQ_Tooltip_Set(nullptr, QString(), QString());
    EXPECT_EQ(ZQ_Tooltip_Instance(), tip);
}

TEST_F(TooltipTest, NavigationBarLaysOutAndReportsBack)
{
    CZQNaviTop bar(&FHost);
    QStringList actions;
    // Actions from the bar's buttons are collected here as strings.
    bar.OnAktion = [&](const QString& a) { actions.append(a); };
    EXPECT_EQ(bar.Titel(), u"Navi wird geladen..."_s);
    EXPECT_TRUE(bar.isHidden());
    bar.SetTitel(u"Kunden"_s);
    bar.SetBack(true);
    bar.show();
    // ZQ_Resize returns the bar's height; setGeometry then applies it so the children get real
    // positions.
    const double h = bar.ZQ_Resize(1000, -1);
    bar.setGeometry(0, 0, 1000, int(h));
    CZQButton* back = bar.BackButton();
    EXPECT_FALSE(back->isHidden());
    // The buttons are three times as wide as high, 10 in from the edges; the title
    // between them.
    EXPECT_NEAR(back->ZQ_Width(), 3 * back->ZQ_Height(), 1);
    EXPECT_LT(back->geometry().right(), bar.TitelControl()->geometry().left());
    EXPECT_GE(h, back->ZQ_Height());
    EXPECT_TRUE(bar.IsNaviButton(back));
    EXPECT_TRUE(bar.IsNaviButton(bar.MenueButton()));
    EXPECT_FALSE(bar.IsNaviButton(bar.TitelControl()));
    // Clicking the back button reports the action "BACK".
    back->OnButtonClick(back);
    EXPECT_EQ(actions, QStringList{u"BACK"_s});
    bar.SetBack(false);
    EXPECT_TRUE(back->isHidden());
    // A narrow window leaves the title a sliver, never a negative width.
    bar.ZQ_Resize(200, -1);
    // At 200 pixels the buttons fill most of the width; the title still keeps a width of at least
    // 1.
    EXPECT_GE(bar.TitelControl()->width(), 1);
}

} // namespace
