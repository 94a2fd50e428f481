// The real pelmora program on a virtual X server against vantor-demo with a script that
// cuts the connection: what the user does around a cut reaches the server exactly once
// and in order, and the resume shows as a banner that leaves the window usable.

#include "tests/app/clientonx.h"

#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace clientonx;

const QString kPress = u"OC{02}W1_b1{02}{02}"_s;
// The server's answer to a press: the focus back on the button (an event that waited
// behind another takes it away), then the end of the exchange.
const QString kAnswer = u"send FUNK{02}OBJEKT_SET_FOKUS{02}W1{03}b1{03}{02}\n"
                        "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
                        "send *{02}0{02}\n"_s;
// The banner's fills while the session is resumed and once it is back.
const QColor kResuming(176, 96, 0);
const QColor kResumed(30, 126, 52);
const QPoint kInsideTheWindow(500, 500);

// Where the connection breaks around one press of the button.
enum class Cut {
    None,
    BeforeTheAnswer,  // the server has the event, the client never hears back
    AfterTheExchange, // a moment after the event was answered
    BeforeThePress,   // the line is dead when the user presses, and the client does not know yet
};

class ResumeEndToEndTest : public ClientOnXTest {
protected:
    qsizetype serverEvents(const QString& kind) const { return FServer.Events(kind).size(); }
    qsizetype scriptedCuts() const { return FServer.Events(u"close"_s).filter(u"cut by the scenario"_s).size(); }
    bool waitUntil(const std::function<bool()>& done, int maxMillis = 30000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < maxMillis)
            QThread::msleep(50);
        return done();
    }
};

TEST_F(ResumeEndToEndTest, EveryPressAroundCutsReachesTheServerExactlyOnceInOrder)
{
    // The cuts from a fixed seed: the same run every time, each kind five to seven times.
    std::mt19937 random(29);
    std::uniform_int_distribution<int> pick(0, 3);
    QList<Cut> cuts;
    QString script = focusedButtonSession();
    for (int press = 0; press < 24; ++press) {
        Cut cut = press == 0 ? Cut::None : static_cast<Cut>(pick(random));
        // A cut after the exchange is resumed before the next press: the line is alive
        // then, and a script only acts again on a request that is no poll.
        if (cut == Cut::BeforeThePress && cuts.last() == Cut::AfterTheExchange)
            cut = Cut::None;
        cuts.append(cut);
        // The previous exchange is answered, then the line goes without a word.
        if (cut == Cut::BeforeThePress)
            script += u"cut\n"_s;
        script += u"expect "_s + kPress + u'\n';
        if (cut == Cut::BeforeTheAnswer)
            script += u"cut\nexpect "_s + kPress + u'\n';
        script += kAnswer;
        if (cut == Cut::AfterTheExchange)
            script += u"wait 300\ncut\n"_s;
    }
    start(script + idle(6));
    ASSERT_TRUE(showFocusedWindow(1000)) << noWindow();

    qsizetype expected = 0;
    qsizetype cutsMade = 0;
    const qsizetype focusAnswers = received(u"OBJEKT_SET_FOKUS{02}OK"_s).size();
    for (int press = 0; press < cuts.size(); ++press) {
        SCOPED_TRACE("press " + std::to_string(press + 1));
        const Cut cut = cuts.at(press);
        keys(window, {u"Return"_s});
        // A repeat of an event the server never answered is the same press.
        expected += cut == Cut::BeforeTheAnswer ? 2 : 1;
        ASSERT_TRUE(waitFor(kPress, static_cast<int>(expected), 30000)) << transcript();
        EXPECT_EQ(received(kPress).size(), expected) << transcript();
        if (cut == Cut::BeforeTheAnswer) {
            EXPECT_TRUE(received(kPress).last().contains(u"REPEAT{02}"_s + kPress)) << transcript();
        }
        // The next press comes once this press's exchange and its part of the script are
        // over, the cut before the next press included; the client then finishes the
        // event within a moment.
        ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, static_cast<int>(focusAnswers + press + 1), 30000))
            << transcript();
        cutsMade += (cut == Cut::BeforeTheAnswer || cut == Cut::AfterTheExchange ? 1 : 0) +
                    (press + 1 < cuts.size() && cuts.at(press + 1) == Cut::BeforeThePress ? 1 : 0);
        ASSERT_TRUE(waitUntil([&] { return scriptedCuts() >= cutsMade; })) << transcript();
        // Cut while idle: the client finds out with its next poll and resumes by itself
        // (every cut is resumed once).
        if (cut == Cut::AfterTheExchange) {
            ASSERT_TRUE(waitUntil([&] { return serverEvents(u"resume"_s) >= cutsMade; })) << transcript();
        }
        QThread::msleep(300);
    }
    // Nothing waits in the queue, nothing came twice, and the session goes on.
    EXPECT_EQ(settledCount(u"OC{02}"_s), expected) << transcript();
    const qsizetype before = polls();
    EXPECT_TRUE(waitUntil([&] { return polls() >= before + 2; })) << transcript();
    EXPECT_EQ(FClient.state(), QProcess::Running);
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
    EXPECT_GE(serverEvents(u"resume"_s), 1) << transcript();
}

TEST_F(ResumeEndToEndTest, TextTypedWhileTheSessionResumesArrivesWholeAndTheBannerGoesAfterwards)
{
    start(focusedButtonSession() +
          // The input takes the keyboard; then a poll finds the line cut, and the server
          // takes its time to accept the resume.
          u"expect-prefix *{02}\n"
          "send FUNK{02}OBJEKT_SET_FOKUS{02}W1{03}e1{03}{02}\n"
          "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
          "send *{02}0{02}\n"
          "hold-resume 5000\n"
          "expect-prefix *{02}\n"
          "cut\n"
          "expect-prefix OC{02}W1_e1{02}\n"
          "send *{02}0{02}\n"_s +
          idle(6));
    ASSERT_TRUE(showFocusedWindow()) << noWindow();
    ASSERT_TRUE(waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 2)) << transcript();
    ASSERT_TRUE(waitUntil([&] { return serverEvents(u"resume-held"_s) == 1; })) << transcript();

    // The banner over the bottom line, the window uncovered, and the keys go to the input.
    QImage resuming;
    ASSERT_TRUE(waitUntil(
        [&] {
            resuming = screenshot(u"root"_s);
            return boxOf(resuming, kResuming, 6).has_value();
        },
        4000))
        << "no banner while the session resumes";
    EXPECT_GT(boxOf(resuming, kResuming, 6)->top(), 700);
    EXPECT_EQ(QColor(resuming.pixel(kInsideTheWindow)), QColor(Qt::white));
    type(window, u"Hallo Welt"_s);
    keys(window, {u"Return"_s});
    EXPECT_EQ(serverEvents(u"resume"_s), 0) << "the resume was over before the text was typed";
    EXPECT_TRUE(received(u"OC{02}"_s).isEmpty()) << transcript();

    ASSERT_TRUE(waitFor(u"OC{02}W1_e1{02}"_s, 1, 30000)) << transcript();
    const QString typed = received(u"OC{02}W1_e1{02}"_s).first();
    EXPECT_TRUE(typed.contains(u"Hallo Welt{02}"_s)) << typed.toStdString();
    EXPECT_FALSE(typed.contains(u"REPEAT"_s)) << typed.toStdString();
    // "Resumed" shows, then goes by itself.
    EXPECT_TRUE(waitUntil([&] { return boxOf(screenshot(u"root"_s), kResumed, 6).has_value(); }, 2000))
        << "no banner once the session is back";
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage shot = screenshot(u"root"_s);
            return !boxOf(shot, kResumed, 6) && !boxOf(shot, kResuming, 6);
        },
        10000));
    EXPECT_EQ(settledCount(u"OC{02}"_s), 1) << transcript();
    EXPECT_TRUE(FServer.Events(u"scenario-fail"_s).isEmpty()) << transcript();
}

} // namespace
