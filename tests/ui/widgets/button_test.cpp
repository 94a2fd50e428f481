#include "ui/widgets/button.h"

#include "tests/support/builtinstyles.h"
#include "tests/support/qtprint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using ButtonTest = BuiltInStyleTest;

TEST_F(ButtonTest, ValueCarriesPictureAndCaption)
{
    struct Case {
        const char* value;
        QString picture;
        QString caption;
        QString readBack;
    };
    const Case cases[] = {
        {"{BADGE:3}{IP_32_HELP}Help", u"IP_32_HELP"_s, u"Help"_s, u"{IP_32_HELP}Help"_s},
        {"{A}{B}x", u"B"_s, u"x"_s, u"{B}x"_s},
        {"{}nur Text", QString(), u"nur Text"_s, u"{}nur Text"_s},
        {"{BADGE:3", QString(), u"{BADGE:3"_s, u"{}{BADGE:3"_s},
        {"Text {X}", QString(), u"Text {X}"_s, u"{}Text {X}"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CZQButton button;
        button.SetZQ_Value(QString::fromLatin1(c.value));
        EXPECT_EQ(button.ZQ_Bild().GetBild(), c.picture);
        EXPECT_EQ(button.ZQ_Text().GetText(), c.caption);
        EXPECT_EQ(button.GetZQ_Value(), c.readBack);
    }
}

TEST_F(ButtonTest, ANarrowButtonShowsOnlyItsPicture)
{
    struct Case {
        double width;
        bool pictureOnly;
    };
    for (const Case& c : {Case{40, true}, Case{54, true}, Case{200, false}}) {
        SCOPED_TRACE(c.width);
        CZQButton button;
        button.SetZQ_Value(u"{IP_32_HELP}Hilfe"_s);
        const double height = button.ZQ_Resize(c.width, -1);
        EXPECT_EQ(button.PictureOnly(), c.pictureOnly);
        EXPECT_EQ(button.Caption()->isHidden(), c.pictureOnly);
        EXPECT_FALSE(button.Icon()->isHidden());
        EXPECT_GE(height, 32);
        EXPECT_LE(height, 500);
    }
}

TEST_F(ButtonTest, ThePictureTakesItsSideOrTheWholeButton)
{
    struct Case {
        const char* value;
        double width;
        bool right;
        QRect icon;    // in the button, without padding (frame hidden)
        double height; // 0: at least two lines, whatever the font
    };
    const Case cases[] = {
        // Left or right of a caption of four lines: as high as the button.
        {"{IP_32_HELP}eins zwei drei vier", 60, false, QRect(0, 0, 32, -1), 0},
        {"{IP_32_HELP}eins zwei drei vier", 60, true, QRect(28, 0, 32, -1), 0},
        // Only the picture: the whole button.
        {"{IP_32_HELP}", 120, false, QRect(0, 0, 120, 32), 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CZQButton button;
        button.ZQ_Frame().Hide();
        button.SetZQ_Value(QString::fromLatin1(c.value));
        if (c.right)
            button.ZQ_Bild().SetAusrichtung(u"R"_s);
        const double height = button.ZQ_Resize(c.width, -1);
        if (c.height > 0) {
            EXPECT_DOUBLE_EQ(height, c.height);
        }
        const QRect expected =
            c.icon.height() < 0 ? QRect(c.icon.topLeft(), QSize(c.icon.width(), int(height))) : c.icon;
        EXPECT_EQ(button.Icon()->geometry(), expected);
    }
}

TEST_F(ButtonTest, AOneLineButtonIsAsHighAsItsCaption)
{
    // With a limit of one line neither the picture nor the two-line minimum counts;
    // a button showing only its picture still measures the caption for its height.
    for (const char* value : {"{IP_32_HELP}Hilfe", "{IP_32_HELP}"}) {
        SCOPED_TRACE(value);
        CZQButton button;
        button.ZQ_Frame().Hide();
        button.SetZQ_Value(QString::fromLatin1(value));
        button.ZQ_Text().SetZeilenBegrenzung(1);
        const double height = button.ZQ_Resize(200, -1);
        EXPECT_LT(height, 32);
        EXPECT_DOUBLE_EQ(height, button.Caption()->ZQ_Height());
    }
}

TEST_F(ButtonTest, CaptionTakesTheButtonStyleLimits)
{
    CZQButton button;
    button.SetZQ_Value(u"Speichern"_s);
    button.ZQ_Resize(200, -1);
    // No limit of its own: the style's (a plain button's is 0, no limit).
    EXPECT_EQ(button.Caption()->ZQ_Text().GetZeilenBegrenzung(), 0);
    EXPECT_EQ(button.Caption()->ZQ_Text().GetVertAusrichtung(), u"M"_s);
    button.ZQ_SetStyleName(u"GridBox_Button"_s);
    button.ZQ_Resize(200, -1);
    EXPECT_EQ(button.Caption()->ZQ_Text().GetZeilenBegrenzung(), 2);
    button.ZQ_Text().SetZeilenBegrenzung(1);
    button.ZQ_Resize(200, -1);
    EXPECT_EQ(button.Caption()->ZQ_Text().GetVertAusrichtung(), u"H"_s);
}

TEST_F(ButtonTest, EnterAndSpaceClickOnReleaseOnly)
{
    CZQButton button;
    int clicks = 0;
    QList<int> otherKeys;
    button.OnButtonClick = [&](CZQButton*) { ++clicks; };
    button.OnButtonKeyUp = [&](CZQButton*, int key) { otherKeys.append(key); };
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&button, &press);
        EXPECT_TRUE(press.isAccepted());
        EXPECT_EQ(clicks, key == Qt::Key_Return ? 0 : 1);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(&button, &release);
    }
    EXPECT_EQ(clicks, 2);
    QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(&button, &other);
    EXPECT_EQ(otherKeys, QList<int>{Qt::Key_A});
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, AMouseClickReportsOnce)
{
    CZQButton button;
    button.resize(100, 40);
    int clicks = 0;
    button.OnButtonClick = [&](CZQButton*) { ++clicks; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    EXPECT_TRUE(press.isAccepted());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(clicks, 1);
    // A release outside the button is no click.
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(150, 10), QPointF(150, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&button, &outside);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, BadgeShowsOnTopWhenCounted)
{
    CZQButton button;
    button.SetBadge(u"12"_s);
    EXPECT_FALSE(button.Badge()->isHidden());
    EXPECT_EQ(button.Badge()->ShownText(), u"9+"_s);
    button.SetBadge(u"0"_s);
    EXPECT_TRUE(button.Badge()->isHidden());
}

TEST_F(ButtonTest, ACaptionMeasuredOnOneLineStaysSettled)
{
    // 60 wide: the picture leaves the caption less than 32, so it is measured on one line.
    CZQButton button;
    button.SetZQ_Value(u"{IP_32_HELP}Hilfe und mehr"_s);
    button.ZQ_Resize(60, -1);
    EXPECT_FALSE(button.PictureOnly());
    button.show();
    button.grab();
    // Its own limit untouched, nothing left to apply or to lay out.
    EXPECT_EQ(button.Caption()->ZQ_Text().GetZeilenBegrenzung(), 0);
    EXPECT_FALSE(button.Caption()->ZQ_Text().GetChanged());
    EXPECT_FALSE(button.Caption()->HasState(TZQBaseState::tzqbs_needResize));
    EXPECT_FALSE(button.HasState(TZQBaseState::tzqbs_needResize));
}

TEST_F(ButtonTest, PartsAreNamedAfterTheButton)
{
    CZQButton button;
    button.setObjectName(u"BtnOK"_s);
    EXPECT_EQ(button.Icon()->objectName(), u"BtnOK_bild"_s);
    EXPECT_EQ(button.Caption()->objectName(), u"BtnOK_txt"_s);
}

} // namespace

namespace {

// The same button in both built-in styles: the focus row's fill and border, the hover
// row's gradient, and a red "9+" badge in the corner.
TEST(ButtonLooks, FocusHoverAndBadgeInBothStyles)
{
    for (const QString& style : {u"classic"_s, u"modern"_s}) {
        SCOPED_TRACE(qPrintable(style));
        knownfolders::setResourcesFolder(QString());
        // As at start: the standard style first, whose classes answer where the chosen
        // one has none.
        ASSERT_TRUE(Style_Laden(u"STANDARD"_s));
        ASSERT_TRUE(Style_Laden(style));
        CZQButton button;
        button.SetZQ_Value(u"{IP_32_HELP}Speichern"_s);
        button.SetBadge(u"12"_s);
        button.ZQ_Resize(200, -1);
        button.show();
        button.ZQ_OnEnter(&button, Qt::OtherFocusReason);
        QImage image = button.grab().toImage();
        const int mid = image.height() / 2;
        EXPECT_EQ(QColor(image.pixel(150, mid)), QColor(201, 245, 241));
        EXPECT_EQ(QColor(image.pixel(image.width() - 1, mid)), QColor(34, 187, 170));
        // The badge: red with white letters, at the top left.
        EXPECT_EQ(button.Badge()->ShownText(), u"9+"_s);
        const QRect badge = button.Badge()->geometry();
        EXPECT_EQ(badge.topLeft(), QPoint(0, 0));
        EXPECT_EQ(QColor(image.pixel(badge.left() + 2, badge.top() + 2)), QColor(220, 20, 20));

        // Focus and hover: the gradient of the hover row runs down to its colour.
        button.ZQ_DoHover();
        image = button.grab().toImage();
        const QColor top(image.pixel(150, 2));
        EXPECT_NEAR(top.red(), 201, 12);
        EXPECT_NEAR(top.green(), 245, 12);
        EXPECT_LT(qRed(image.pixel(150, image.height() - 3)), 80);
        Style_Freigeben();
    }
}

} // namespace
