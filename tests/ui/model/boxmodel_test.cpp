/*
 * Tests the pure logic behind the message box: reading the options text into three button slots
 * with a default slot, a timeout and the system flag; turning a key press into an answer; moving
 * between slots with the arrows; the countdown; the box's target size and footer button width; and
 * the holder that keeps the first answer. Each helper takes plain values and returns a decision,
 * so no widget is needed. The size test changes one input field at a time on a shared
 * RZQBoxSizeInput and puts fields back before the next step.
 */
#include "ui/model/boxmodel.h"

#include "core/threading/clock.h"
#include "tests/support/qtprint.h"
#include "ui/model/keys.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The keys of slots 1..3 as one text ("YES|-|NO" with "-" for a free slot).
QString keysOf(const RZQMessageBoxOptions& o)
{
    QStringList keys;
    for (const RZQMessageBoxSlot& s : o.Slots)
        keys.append(s.used() ? s.Kennung : u"-"_s);
    return keys.join(u'|');
}

TEST(MessageBoxOptions, SetsCustomButtonsAndTheirArrangement)
{
    // options and defBtn go in; keys, def, system and timeout are what ZQMessageBox_Options must
    // give back.
    struct Case {
        QString options;
        int defBtn;
        const char* keys;
        int def;
        bool system;
        int timeout;
    };
    // defBtn counts buttons and def names a slot: in YESNO the second button sits in slot 3, so
    // defBtn 2 becomes 3, while a lone OK in slot 2 is the default in every OK row. Option words
    // must be upper case, and TIM= sets the timeout only for a positive number.
    const Case cases[] = {
        {u"YESNO"_s, 2, "YES|-|NO", 3, false, 0},
        {u"YESNO"_s, 1, "YES|-|NO", 1, false, 0},
        {u"YESNOCANCEL"_s, 2, "YES|NO|CANCEL", 2, false, 0},
        {u"CANCEL"_s, 1, "OK|-|CANCEL", 1, false, 0},
        {u"RETRYCANCEL"_s, 0, "RETRY|-|CANCEL", 0, false, 0},
        {u"ABORT"_s, 3, "ABORT|RETRY|IGNORE", 3, false, 0},
        // Anything else is one centred "OK".
        {u"OK"_s, 0, "-|OK|-", 2, false, 0},
        {QString(), 1, "-|OK|-", 2, false, 0},
        {u"yesno"_s, 1, "-|OK|-", 2, false, 0},
        {u"SYSTEM,OK"_s, 0, "-|OK|-", 2, true, 0},
        {u"SYSTEM,YESNOSYSTEM,"_s, 2, "YES|-|NO", 3, true, 0},
        {u"YESNO,TIM=10"_s, 1, "YES|-|NO", 1, false, 10},
        {u",TIM=5"_s, 0, "-|OK|-", 2, false, 5},
        {u"YESNO,TIM=x"_s, 0, "YES|-|NO", 0, false, 0},
        {u"YESNO,TIM=-4"_s, 0, "YES|-|NO", 0, false, 0},
        {u"CUSTOM:BTN1=Save;BTN3=Discard;"_s, 1, "BTN1|-|BTN3", 1, false, 0},
        // Slot 2 alone stays where it is and keeps the default.
        {u"CUSTOM:BTN2=Go;"_s, 3, "-|BTN2|-", 3, false, 0},
        {u"CUSTOM:BTN1=A;BTN2=B;"_s, 2, "BTN1|-|BTN2", 3, false, 0},
        {u"CUSTOM:BTN2=B;BTN3=C;"_s, 2, "BTN2|-|BTN3", 1, false, 0},
        {u"CUSTOM:BTN3=C;"_s, 1, "-|BTN3|-", 2, false, 0},
        {u"CUSTOM:BTN1=A;"_s, 1, "-|BTN1|-", 2, false, 0},
        {u"SYSTEM,CUSTOM:BTN1=Ja|BTN3=Nein|,TIM=30"_s, 0, "BTN1|-|BTN3", 0, true, 30},
        // No usable item: "OK".
        {u"CUSTOM:BTN4=x;"_s, 0, "-|OK|-", 2, false, 0},
    };
    for (const Case& c : cases) {
        const RZQMessageBoxOptions o = ZQMessageBox_Options(c.options, c.defBtn);
        EXPECT_EQ(keysOf(o), QString::fromLatin1(c.keys)) << c.options.toStdString();
        EXPECT_EQ(o.DefBtn, c.def) << c.options.toStdString();
        EXPECT_EQ(o.SystemBox, c.system) << c.options.toStdString();
        EXPECT_EQ(o.Timeout, c.timeout) << c.options.toStdString();
    }
    const RZQMessageBoxOptions custom = ZQMessageBox_Options(u"CUSTOM:BTN1=Save;BTN3=Discard;"_s, 0);
    // CustomText holds the label after '='.
    EXPECT_EQ(custom.Slots[0].CustomText, u"Save"_s);
    EXPECT_EQ(custom.Slots[2].CustomText, u"Discard"_s);
    // Predefined buttons take the language text of their key.
    EXPECT_EQ(ZQMessageBox_Options(u"YESNO"_s, 0).Slots[0].CustomText, QString(BoxDefaultMarker));
}

TEST(MessageBoxOptions, KeysAnswerOnlyWithAButtonOfThatKey)
{
    // Only the slots go to the key handler.
    const auto slotsOf = [](const char* options) {
        return ZQMessageBox_Options(QString::fromLatin1(options), 0).Slots;
    };
    struct Case {
        const char* options;
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        QString answer;
    };
    // Rows to note: j and y both give YES, w and r give RETRY, 'a' answers only when there is a
    // CANCEL button, digits pick custom buttons by number, F4 and Back answer like Escape here,
    // and Return gives no answer.
    const Case cases[] = {
        // Escape: "CANCEL", else "OK", else nothing (the box stays).
        {"YESNOCANCEL", Qt::Key_Escape, QString(), Qt::NoModifier, u"CANCEL"_s},
        {"OK", Qt::Key_Escape, QString(), Qt::NoModifier, u"OK"_s},
        {"YESNO", Qt::Key_Escape, QString(), Qt::NoModifier, QString()},
        {"CANCEL", Qt::Key_F4, QString(), Qt::NoModifier, u"CANCEL"_s},
        {"OK", Qt::Key_Back, QString(), Qt::NoModifier, u"OK"_s},
        {"YESNO", Qt::Key_N, u"n"_s, Qt::NoModifier, u"NO"_s},
        {"YESNO", Qt::Key_J, u"j"_s, Qt::NoModifier, u"YES"_s},
        {"YESNO", Qt::Key_Y, u"y"_s, Qt::NoModifier, u"YES"_s},
        // Upper case and shortcuts with Ctrl are not answers.
        {"YESNO", Qt::Key_N, u"N"_s, Qt::ShiftModifier, QString()},
        {"YESNO", Qt::Key_N, u"n"_s, Qt::ControlModifier, QString()},
        {"RETRYCANCEL", Qt::Key_W, u"w"_s, Qt::NoModifier, u"RETRY"_s},
        {"RETRYCANCEL", Qt::Key_R, u"r"_s, Qt::NoModifier, u"RETRY"_s},
        {"RETRYCANCEL", Qt::Key_C, u"c"_s, Qt::NoModifier, u"CANCEL"_s},
        {"CANCEL", Qt::Key_A, u"a"_s, Qt::NoModifier, u"CANCEL"_s},
        {"YESNO", Qt::Key_A, u"a"_s, Qt::NoModifier, QString()},
        {"CUSTOM:BTN1=Save;BTN3=Discard;", Qt::Key_1, u"1"_s, Qt::NoModifier, u"BTN1"_s},
        {"CUSTOM:BTN1=Save;BTN3=Discard;", Qt::Key_3, u"3"_s, Qt::NoModifier, u"BTN3"_s},
        {"CUSTOM:BTN1=Save;BTN3=Discard;", Qt::Key_2, u"2"_s, Qt::NoModifier, QString()},
        {"OK", Qt::Key_Return, u"\r"_s, Qt::NoModifier, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZQMessageBox_KeyAnswer(slotsOf(c.options), ZQ_VirtualKey(c.key, c.modifiers), c.text, c.modifiers),
                  c.answer)
            << c.options << " " << c.key;
}

TEST(MessageBoxOptions, ArrowsMoveAmongUsedSlotsWithoutWrapping)
{
    const auto yesNo = ZQMessageBox_Options(u"YESNO"_s, 0).Slots; // slots 1 and 3
    const auto three = ZQMessageBox_Options(u"ABORT"_s, 0).Slots; // slots 1, 2, 3
    const auto one = ZQMessageBox_Options(u"OK"_s, 0).Slots;      // slot 2
    EXPECT_EQ(ZQMessageBox_NextSlot(yesNo, 1, +1), 3);
    // Past the last or first used slot the current slot comes back, so the arrows stop at the
    // ends.
    EXPECT_EQ(ZQMessageBox_NextSlot(yesNo, 3, +1), 3);
    EXPECT_EQ(ZQMessageBox_NextSlot(yesNo, 3, -1), 1);
    EXPECT_EQ(ZQMessageBox_NextSlot(yesNo, 1, -1), 1);
    // Without a current button the search starts in the middle.
    EXPECT_EQ(ZQMessageBox_NextSlot(yesNo, 0, -1), 1);
    // With all three slots used, each step moves by one.
    EXPECT_EQ(ZQMessageBox_NextSlot(three, 2, +1), 3);
    EXPECT_EQ(ZQMessageBox_NextSlot(three, 1, +1), 2);
    EXPECT_EQ(ZQMessageBox_NextSlot(one, 2, +1), 2);
}

TEST(BoxCountdown, CountsDownInWholeSecondsAndEndsBelowOne)
{
    struct Case {
        int timeout;
        double elapsed;
        int remaining;
    };
    // The values match the timeout less the elapsed time rounded to a whole second with ties to
    // even: 0.5 s counts as 0, and both 1.5 s and 2.5 s as 2, so 5 s shows 5, 3 and 3; 4.6 s
    // counts as 5, giving 0, and the count goes negative after the end.
    const Case cases[] = {
        {5, 0, 5}, {5, 0.49, 5}, {5, 0.5, 5}, {5, 1.5, 3}, {5, 2.5, 3}, {5, 4.4, 1}, {5, 4.6, 0}, {5, 9, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZQBox_Remaining(c.timeout, c.elapsed), c.remaining) << c.timeout << " " << c.elapsed;
    EXPECT_EQ(ZQBox_CountdownText(5, false), u"Timeout in 05s"_s);
    EXPECT_EQ(ZQBox_CountdownText(1, false), u"Timeout in 01s"_s);
    EXPECT_EQ(ZQBox_CountdownText(5, true), u"Timeout in "_s + DurationText(5, false));
    // A negative count shows the !TIMEOUT! text in place of a number.
    EXPECT_EQ(ZQBox_CountdownText(-1, false), u"Timeout in !TIMEOUT!"_s);
}

TEST(BoxSize, FollowsTheWindowTheSnapControlAndTheKeyboard)
{
    RZQBoxSizeInput in;
    in.clientWidth = 1024;
    in.clientHeight = 700;
    in.marginLeft = 5;
    in.marginRight = 5;
    // A 1024 by 700 window with margins of 5 gives a centred box of 650 by 600; maxWidth is set
    // back to 650 further down.
    RZQBoxSize s = ZQBox_TargetSize(in);
    EXPECT_DOUBLE_EQ(s.width, 650);
    EXPECT_DOUBLE_EQ(s.height, 600);
    EXPECT_EQ(s.align, TZQBoxAlign::Center);
    EXPECT_FALSE(s.forceResize);

    in.clientWidth = 500;
    // A 500 wide window gives 480, while a wider one is held to maxWidth, here 1200.
    EXPECT_DOUBLE_EQ(ZQBox_TargetSize(in).width, 480);
    in.maxWidth = 1200;
    in.clientWidth = 1400;
    EXPECT_DOUBLE_EQ(ZQBox_TargetSize(in).width, 1200);
    in.maxWidth = 650;
    in.clientWidth = 1024;

    // Snapped under a control in the upper part: as wide as the control, at least 350,
    // the rest of the window below it.
    in.snap = QRectF(100, 100, 200, 30);
    s = ZQBox_TargetSize(in);
    EXPECT_DOUBLE_EQ(s.width, 350);
    // 570 is the 700 high window less the control's bottom edge at 130.
    EXPECT_DOUBLE_EQ(s.height, 570);
    EXPECT_EQ(s.align, TZQBoxAlign::None);
    // Lower than 60 %: above the control.
    in.snap = QRectF(100, 500, 500, 30);
    s = ZQBox_TargetSize(in);
    EXPECT_DOUBLE_EQ(s.width, 500);
    EXPECT_DOUBLE_EQ(s.height, 450);
    // With a box 120 high, a control low in a 700 high window gets the box above it, bottom at its
    // top (500 - 120 = 380); a high control gets it below, at its bottom edge 130.
    EXPECT_EQ(ZQBox_SnapRect(*in.snap, 500, 120, 700), QRectF(100, 380, 500, 120));
    EXPECT_EQ(ZQBox_SnapRect(QRectF(100, 100, 200, 30), 350, 120, 700), QRectF(100, 130, 350, 120));
    in.snap.reset();

    // A taller previous pass forces a full one.
    in.lastHeight = 650;
    EXPECT_TRUE(ZQBox_TargetSize(in).forceResize);
    in.lastHeight = 0;

    // The keyboard: at the top, full width, above the keyboard; unless kept centred.
    in.keyboardShown = true;
    in.keyboardHeight = 300;
    in.marginTop = 4;
    in.marginBottom = 6;
    s = ZQBox_TargetSize(in);
    EXPECT_EQ(s.align, TZQBoxAlign::Top);
    EXPECT_DOUBLE_EQ(s.width, 1024);
    EXPECT_DOUBLE_EQ(s.height, 700 - 300 - 4 + 6);
    in.keepCenter = true;
    EXPECT_EQ(ZQBox_TargetSize(in).align, TZQBoxAlign::Center);
}

TEST(BoxSize, FooterButtonsShareTheWidthUpTo150)
{
    // 150 is the cap; at 300 wide, two buttons get 140 each and three get 80, and a single button
    // in 100 takes all of it.
    EXPECT_DOUBLE_EQ(ZQBox_FooterButtonWidth(630, 1), 150);
    EXPECT_DOUBLE_EQ(ZQBox_FooterButtonWidth(630, 3), 150);
    EXPECT_DOUBLE_EQ(ZQBox_FooterButtonWidth(300, 2), 140);
    EXPECT_DOUBLE_EQ(ZQBox_FooterButtonWidth(300, 3), 80);
    EXPECT_DOUBLE_EQ(ZQBox_FooterButtonWidth(100, 1), 100);
}

TEST(BoxAnswer, TheFirstAnswerStandsAgainstConcurrentWriters)
{
    // Fifty rounds of four threads offering at once: in each round exactly one Offer returns true,
    // and an answer is held afterwards.
    for (int round = 0; round < 50; ++round) {
        ZQBoxAnswer answer;
        std::atomic<int> stored{0};
        std::vector<std::thread> writers;
        for (const QString& text : {u"YES"_s, u"TIMEOUT"_s, u"!RELEASE!"_s, u"NO"_s})
            writers.emplace_back([&answer, &stored, text] {
                if (answer.Offer(text))
                    ++stored;
            });
        for (std::thread& t : writers)
            t.join();
        EXPECT_EQ(stored.load(), 1);
        ASSERT_TRUE(answer.Get());
    }
    ZQBoxAnswer answer;
    EXPECT_FALSE(answer.Get());
    EXPECT_TRUE(answer.Offer(u"YES"_s));
    // A late countdown does not overwrite a pressed button.
    EXPECT_FALSE(answer.Offer(u"TIMEOUT"_s));
    EXPECT_EQ(answer.Get(), u"YES"_s);
    // After Clear the next Offer is accepted again.
    answer.Clear();
    EXPECT_FALSE(answer.Get());
    EXPECT_TRUE(answer.Offer(u"TIMEOUT"_s));
}

} // namespace
