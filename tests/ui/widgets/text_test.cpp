/*
 * Tests how CZQText takes its look from a named style and from its own text settings, how it lays
 * out, limits and wraps lines, and how ZQ_TextPasstSchaetzung estimates whether a string fits a
 * width. The style fixture supplies the built-in styles; the fit test needs only font metrics and
 * runs without it. ZQ_Badge is tested here too, since it shows its count through the same text
 * settings. Most tests follow the same order: set the text, then call ZQ_ApplyChanges or
 * ZQ_Resize, then read the font, colour, alignment or LayoutFor result.
 */
#include "ui/widgets/text.h"

#include "tests/support/builtinstyles.h"
#include "tests/support/qtprint.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

using TextTest = BuiltInStyleTest;

// The "Titel" style supplies bold, white, centred text at 1.1 times the application font size, but
// only while the control's text group leaves these unset.
TEST_F(TextTest, TheStyleFillsWhatTheGroupLeavesOpen)
{
    CZQText title;
    title.ZQ_SetStyleName(u"Titel"_s);
    title.ZQ_Text().SetText(u"Kunden"_s);
    title.ZQ_ApplyChanges();
    EXPECT_TRUE(title.TextFont().bold());
    EXPECT_EQ(title.TextColour(), QColor(255, 255, 255));
    EXPECT_EQ(title.TextAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(title.TextFont().pointSizeF(), QApplication::font().pointSizeF() * 1.1);

    // The control's own values win.
    title.ZQ_Text().SetFarbe(u"RGB:1 2 3"_s);
    title.ZQ_Text().SetAusrichtung(u"R"_s);
    // The check below expects an absolute size of 20 points here, no longer derived from the
    // style's 1.1 factor.
    title.ZQ_Text().SetGroesse(u"-20"_s);
    title.ZQ_ApplyChanges();
    EXPECT_EQ(title.TextColour(), QColor(1, 2, 3));
    EXPECT_EQ(title.TextAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_DOUBLE_EQ(title.TextFont().pointSizeF(), 20);

    // An unstyled text: left, top, no limit.
    CZQText plain;
    plain.ZQ_Text().SetText(u"x"_s);
    plain.ZQ_ApplyChanges();
    EXPECT_EQ(plain.TextAlignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_FALSE(plain.TextFont().bold());
    EXPECT_DOUBLE_EQ(plain.MaxTextHoehe(), 0);
}

TEST_F(TextTest, ALineLimitCutsWithAnEllipsis)
{
    CZQText text;
    // U+008A separates lines inside the text, so this text holds four lines.
    const QChar lb(0x008A);
    text.ZQ_Text().SetText(u"eins"_s + lb + u"zwei"_s + lb + u"drei"_s + lb + u"vier"_s);
    text.ZQ_Text().SetZeilenBegrenzung(2);
    // With a limit of 2 the height is rounded up from two line spacings: a spacing of 15.4 gives
    // ceil(30.8) = 31.
    const double height = text.ZQ_Resize(200, -1);
    const QFontMetricsF metrics(text.TextFont());
    EXPECT_DOUBLE_EQ(text.MaxTextHoehe(), std::ceil(2 * metrics.lineSpacing()));
    EXPECT_DOUBLE_EQ(height, std::ceil(2 * metrics.lineSpacing()));
    const CZQText::Lines lines = text.LayoutFor(200);
    ASSERT_EQ(lines.lines.size(), 2);
    EXPECT_EQ(lines.lines.at(0), u"eins"_s);
    EXPECT_TRUE(lines.lines.at(1).startsWith(u"zwei"_s));
    // "drei" and "vier" do not fit, so the second line ends in an ellipsis, U+2026; the line is
    // printed if the check fails.
    EXPECT_TRUE(lines.lines.at(1).endsWith(QChar(0x2026))) << lines.lines.at(1).toStdString();

    // Without a limit every line counts; an empty text is still 10 high.
    text.ZQ_Text().SetZeilenBegrenzung(0);
    EXPECT_DOUBLE_EQ(text.ZQ_Resize(200, -1), std::ceil(4 * metrics.lineSpacing()));
    text.ZQ_Text().SetText(QString());
    // An empty text is max(10, ceil(lineSpacing)) high: a spacing of 8.6 gives 10, and 15.4 gives
    // 16.
    EXPECT_DOUBLE_EQ(text.ZQ_Resize(200, -1), std::max(10.0, std::ceil(metrics.lineSpacing())));
}

// The texts cover kerning pairs, ligatures, very narrow and very wide glyphs, and blanks at both
// ends, in four fonts.
TEST(TextFit, TheEstimateNeverContradictsTheMeasuredWidth)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont big = QApplication::font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    QFont italic = QApplication::font();
    italic.setItalic(true);
    const QString texts[] = {u"Kunde 1234"_s,      u"AVAVAVAVAVAV"_s, u"WAVE To Ty"_s,   u"fi fl ffi"_s,
                             u"iiiiiiiiiiiiiii"_s, u"MMMMMMMM"_s,     u"  Spalte 7  "_s, u"x"_s};
    for (const QFont& font : {QApplication::font(), bold, big, italic}) {
        const QFontMetricsF metrics(font);
        for (const QString& text : texts) {
            const double exact = metrics.horizontalAdvance(text);
            // Messen may come back at any factor, but a Ja must mean the measured advance fits,
            // and a Nein must mean it does not.
            for (const double factor : {0.5, 0.85, 0.95, 1.0, 1.05, 1.2, 2.0}) {
                const double width = exact * factor;
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(factor));
                switch (ZQ_TextPasstSchaetzung(font, text, width)) {
                case TZQTextPasst::Ja:
                    EXPECT_LE(exact, width);
                    break;
                case TZQTextPasst::Nein:
                    EXPECT_GT(exact, width);
                    break;
                case TZQTextPasst::Messen:
                    break;
                }
            }
            // Far from the width the estimate decides: that is what saves the shaping.
            EXPECT_EQ(ZQ_TextPasstSchaetzung(font, text, exact * 2), TZQTextPasst::Ja) << text.toStdString();
            // At half the exact width the estimate must answer Nein, not Messen.
            EXPECT_EQ(ZQ_TextPasstSchaetzung(font, text, exact / 2), TZQTextPasst::Nein) << text.toStdString();
        }
    }
    // Outside printable ASCII and in spaced fonts the text is measured.
    EXPECT_EQ(ZQ_TextPasstSchaetzung(QApplication::font(), u"Grüße"_s, 1000), TZQTextPasst::Messen);
    EXPECT_EQ(ZQ_TextPasstSchaetzung(QApplication::font(), u"a\tb"_s, 1000), TZQTextPasst::Messen);
    QFont spaced = QApplication::font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    EXPECT_EQ(ZQ_TextPasstSchaetzung(spaced, u"abc"_s, 1000), TZQTextPasst::Messen);
}

TEST_F(TextTest, LongWordsWrapToTheWidth)
{
    CZQText text;
    text.ZQ_Text().SetText(u"ein sehr langer Satz, der nicht in eine schmale Zeile passt"_s);
    text.ZQ_ApplyChanges();
    // At 60 pixels the sentence breaks into more than two lines; at 2000 pixels it stays on one
    // line, and it takes less height.
    const CZQText::Lines narrow = text.LayoutFor(60);
    const CZQText::Lines wide = text.LayoutFor(2000);
    EXPECT_GT(narrow.lines.size(), 2);
    EXPECT_EQ(wide.lines.size(), 1);
    EXPECT_GT(narrow.height, wide.height);
}

TEST_F(TextTest, IndentedLinesKeepTheirLeadingBlanks)
{
    CZQText text;
    const QChar lb(0x008A);
    // The second line ends in three blanks, which the wide layout below drops.
    text.ZQ_Text().SetText(u"Summe:"_s + lb + u"    Posten 1   "_s + lb + u"    Posten 2 mit einem langen Namen"_s);
    text.ZQ_ApplyChanges();
    // Wide: every line as the server wrote it, trailing blanks aside.
    const CZQText::Lines wide = text.LayoutFor(2000);
    ASSERT_EQ(wide.lines.size(), 3);
    EXPECT_EQ(wide.lines.at(1), u"    Posten 1"_s);
    EXPECT_EQ(wide.lines.at(2), u"    Posten 2 mit einem langen Namen"_s);
    // Narrow: a wrapped line keeps its indentation on its first line only.
    const CZQText::Lines narrow = text.LayoutFor(120);
    ASSERT_GT(narrow.lines.size(), 3);
    EXPECT_TRUE(narrow.lines.at(2).startsWith(u"    Posten 2"_s)) << narrow.lines.at(2).toStdString();
    EXPECT_FALSE(narrow.lines.last().startsWith(u' '));
}

TEST_F(TextTest, TheBottomLineStylePaintsWhiteOnGrey)
{
    CZQText line;
    line.ZQ_SetStyleName(u"Navi"_s);
    line.ZQ_Text().SetText(u"pelmora 1.6"_s);
    line.ZQ_Text().SetGroesse(u"0.8"_s);
    // The widget gets a real size and is shown before grab, so the image has the size the layout
    // was made for.
    line.resize(300, 30);
    line.ZQ_Resize(300, -1);
    line.show();
    const QImage image = line.grab().toImage();
    // Border white, fill 100 100 100 inside, white letters in the middle.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(100, 100, 100));
    // Counts pixels in columns 100 to 199, two pixels in from top and bottom, whose red is above
    // 220; more than 20 show that letters were drawn on the grey fill.
    int white = 0;
    for (int x = 100; x < 200; ++x)
        for (int y = 2; y < image.height() - 2; ++y)
            if (qRed(image.pixel(x, y)) > 220)
                ++white;
    EXPECT_GT(white, 20);
}

TEST_F(TextTest, BadgeCountsUpToNinePlusAndHidesAtZero)
{
    QWidget owner;
    ZQ_Badge badge(&owner);
    // A new badge is hidden until it gets a positive count.
    EXPECT_TRUE(badge.isHidden());
    struct Case {
        const char* text;
        bool shown;
        QString shownText;
    };
    // Counts above 9 show "9+", blanks around the number are ignored, and zero, negative or
    // non-numeric text hides the badge.
    const Case cases[] = {{"3", true, u"3"_s},     {"12", true, u"9+"_s}, {"0", false, QString()},
                          {"x", false, QString()}, {" 7 ", true, u"7"_s}, {"-2", false, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        badge.SetBadge(QString::fromLatin1(c.text));
        EXPECT_EQ(!badge.isHidden(), c.shown);
        if (c.shown) {
            // A shown badge is square and sits at the owner's origin after a resize.
            badge.ZQ_Resize(0, -1);
            EXPECT_EQ(badge.ShownText(), c.shownText);
            EXPECT_EQ(badge.width(), badge.height());
            EXPECT_EQ(badge.pos(), QPoint(0, 0));
        }
    }
    // White bold text on red, per the style.
    badge.SetBadge(5);
    badge.ZQ_Resize(0, -1);
    EXPECT_EQ(badge.TextColour(), QColor(255, 255, 255));
    EXPECT_TRUE(badge.TextFont().bold());
    EXPECT_EQ(badge.FrameLook().fill, QColor(220, 20, 20));
}

} // namespace
