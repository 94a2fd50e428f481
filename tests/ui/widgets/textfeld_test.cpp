/*
 * Tests CZQTextFeld, a framed text field whose height follows its line limit. When the text has
 * more lines than that, the field shows a scroll control and moves its text control into the
 * scroll content; when the text gets shorter, it moves the text control back. Each case sets the
 * limit and the text, shows the field and calls ZQ_Resize, then checks the height and where the
 * text control sits.
 */
#include "ui/widgets/textfeld.h"

#include "tests/support/builtinstyles.h"
#include "tests/support/qtprint.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

using TextFeldTest = BuiltInStyleTest;

// Joins count lines "Zeile 1" to "Zeile n" with CRLF; a count of 0 gives an empty string.
QString lines(int count)
{
    QStringList all;
    for (int i = 1; i <= count; ++i)
        all.append(u"Zeile "_s + QString::number(i));
    return all.join(u"\r\n"_s);
}

TEST_F(TextFeldTest, ShowsUpToItsLineLimitAndScrollsBeyond)
{
    struct Case {
        int limit;
        int textLines;
        int shownLines; // the field's height in lines
        bool scrolls;
    };
    const Case cases[] = {
        {3, 10, 3, true},
        {3, 2, 2, false},
        // No limit counts as five.
        {0, 4, 4, false},
        {0, 12, 5, true},
    };
    for (const Case& c : cases) {
        // The trace packs the case into one number: limit 3 with 10 lines shows as 310.
        SCOPED_TRACE(c.limit * 100 + c.textLines);
        CZQTextFeld field;
        field.ZQ_Text().SetZeilenBegrenzung(c.limit);
        field.ZQ_Text().SetText(lines(c.textLines));
        field.show();
        const double height = field.ZQ_Resize(300, -1);
        const double line = QFontMetricsF(field.TextControl()->TextFont()).lineSpacing();
        // The expected height is shownLines line spacings plus the frame margin, within 2 pixels:
        // 3 lines of 15 plus a margin of 4 gives 49.
        EXPECT_NEAR(height, c.shownLines * line + field.ZQ_Frame_Rand(), 2);
        EXPECT_EQ(!field.ScrollControl()->isHidden(), c.scrolls);
        // The text control is inside the scroll content only while the field scrolls.
        EXPECT_EQ(field.ScrollControl()->ScrollContent()->isAncestorOf(field.TextControl()), c.scrolls);
        // The text inside never cuts: every line is there to scroll to.
        EXPECT_EQ(field.TextControl()->LayoutFor(280).lines.size(), c.textLines);
        if (c.scrolls) {
            EXPECT_TRUE(field.ScrollControl()->NeedsVerticalBar());
            EXPECT_DOUBLE_EQ(height, field.HeightLimit());
        }
    }
}

TEST_F(TextFeldTest, TheTextMovesBackWhenItGetsShorterAndTakesTheFieldsFill)
{
    CZQTextFeld field;
    field.ZQ_Text().SetZeilenBegrenzung(2);
    field.ZQ_Text().SetText(lines(6));
    field.ZQ_Frame().SetFuellFarbe(u"RGB:200 220 240"_s);
    field.show();
    field.ZQ_Resize(300, -1);
    ASSERT_FALSE(field.ScrollControl()->isHidden());
    field.ZQ_Text().SetText(u"kurz"_s);
    // ZQ_NeedResize comes before ZQ_Resize so that the shorter text is measured again.
    field.ZQ_NeedResize();
    field.ZQ_Resize(300, -1);
    EXPECT_TRUE(field.ScrollControl()->isHidden());
    // Once scrolling ends, the text control's parent is the field again, and both the text control
    // and the scroll control take the field's fill colour.
    EXPECT_EQ(field.TextControl()->parentWidget(), &field);
    EXPECT_EQ(field.TextControl()->FrameLook().fill, QColor(200, 220, 240));
    EXPECT_EQ(field.ScrollControl()->FrameLook().fill, QColor(200, 220, 240));
}

} // namespace

namespace {

TEST_F(TextFeldTest, AHeightFromTheLayoutIsTheLimit)
{
    CZQTextFeld field;
    field.ZQ_Text().SetText(lines(40));
    field.show();
    // A height passed in by the layout is returned unchanged, even for 40 lines, and the rest
    // scrolls.
    EXPECT_DOUBLE_EQ(field.ZQ_Resize(300, 150), 150);
    EXPECT_FALSE(field.ScrollControl()->isHidden());
    // Without one, five lines of the sample.
    field.ZQ_NeedResize();
    EXPECT_DOUBLE_EQ(field.ZQ_Resize(300, -1), field.HeightLimit());
}

} // namespace
