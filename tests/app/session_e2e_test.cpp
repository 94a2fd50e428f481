// The real pelmora program (offscreen) against the real vantor-demo server over
// loopback TLS: the session as a user's machine runs it.

#include "protocol/wire.h"
#include "tests/support/clientlaunch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class SessionEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FHome.isValid()); }

    void TearDown() override
    {
        if (FClient.state() != QProcess::NotRunning) {
            FClient.kill();
            FClient.waitForFinished(5000);
        }
    }

    // Starts the server with a script and the client pointed at it.
    void start(const QString& script)
    {
        QProcessEnvironment platform;
        platform.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        const QString failure = clientlaunch::start(FHome, FServer, FClient, script, platform);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    std::vector<demoserver::TranscriptLine> events(const QString& event) const
    {
        std::vector<demoserver::TranscriptLine> found;
        for (const demoserver::TranscriptLine& line : FServer.Transcript())
            if (line.event == event)
                found.push_back(line);
        return found;
    }

    // Milliseconds of the day of the raw transcript lines received with this prefix.
    QList<qint64> receivedAt(const QString& visiblePrefix) const
    {
        QList<qint64> times;
        for (const QString& raw : FServer.RawTranscript()) {
            const QStringList parts = raw.split(u' ');
            if (parts.size() >= 5 && parts.at(3) == u"recv"_s && parts.mid(4).join(u' ').startsWith(visiblePrefix))
                times << QDateTime::fromString(parts.at(0), Qt::ISODateWithMs).toMSecsSinceEpoch();
        }
        return times;
    }

    bool waitForClientExit(int millis)
    {
        return FClient.state() == QProcess::NotRunning || FClient.waitForFinished(millis);
    }

    QTemporaryDir FHome;
    demoserver::ServerProcess FServer;
    QProcess FClient;
};

TEST_F(SessionEndToEndTest, SessionStartsPollsAnswersResumesAndEndsOnRelease)
{
    start(u"expect INIT{02}pelmora{02}\n"
          "settings\n"
          "send *{02}0{02}\n"
          // Idle: the client polls about once a second.
          "expect-prefix *{02}\n"
          "send *{02}0{02}\n"
          "expect-prefix *{02}\n"
          "send *{02}0{02}\n"
          "expect-prefix *{02}\n"
          // A command in reply to a poll is answered.
          "send FUNK{02}GET_SETTINGS{02}LOCAL_TIME{03}{02}\n"
          "expect-prefix FUNK{02}GET_SETTINGS{02}\n"
          "send FUNK{02}CLIPBOARD{02}FALSCH{03}{02}\n"
          "expect FUNK{02}CLIPBOARD{02}ClipBoard-Funktion 'FALSCH' unbekannt.{02}\n"
          // The line breaks while the answer waits for its reply: the client resumes
          // the session and repeats the answer.
          "send FUNK{02}SET_SETTINGS{02}ZQ_TESTUMGEBUNG{03}E2E{03}{02}\n"
          "expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
          "cut\n"
          "expect REPEAT{02}FUNK{02}SET_SETTINGS{02}OK{02}\n"
          "send *{02}0{02}\n"
          "expect-prefix *{02}\n"
          // The server ends the session; nothing is answered.
          "send FUNK{02}RELEASE{02}{02}\n"_s);

    ASSERT_TRUE(FServer.WaitForEvent(u"scenario-done"_s, 60000))
        << QString::fromLocal8Bit(FClient.readAll()).toStdString() << FServer.RawTranscript().join(u'\n').toStdString();
    ASSERT_TRUE(waitForClientExit(30000)) << FServer.RawTranscript().join(u'\n').toStdString();
    EXPECT_EQ(FClient.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(FClient.exitCode(), 0);

    EXPECT_TRUE(events(u"scenario-fail"_s).empty()) << FServer.RawTranscript().join(u'\n').toStdString();
    ASSERT_EQ(events(u"resume"_s).size(), 1u);
    EXPECT_EQ(events(u"repeat"_s).size(), 1u);

    // Polls carry the idle seconds and come about once a second.
    const QList<qint64> polls = receivedAt(u"*{02}"_s);
    ASSERT_GE(polls.size(), 3);
    for (qsizetype i = 1; i < 3; ++i) {
        EXPECT_GE(polls.at(i) - polls.at(i - 1), 500);
        EXPECT_LE(polls.at(i) - polls.at(i - 1), 3000);
    }
    // The resume request names the session the server gave.
    const QList<qint64> resumes = receivedAt(u"KORVELAPP_RECONNECT{8A}DEMO-"_s);
    EXPECT_EQ(resumes.size(), 1);
    // Nothing answers the release.
    EXPECT_TRUE(receivedAt(u"FUNK{02}RELEASE"_s).isEmpty());
}

} // namespace

namespace {

TEST_F(SessionEndToEndTest, SessionEndedByTheClientIsReleasedOnTheServer)
{
    // An unknown setting is an error report, which ends the session while resumption is
    // on: the answer is not sent, and the server hears "RELEASE" instead of a silent
    // close that would keep the session resumable until its own time-out.
    start(u"expect INIT{02}pelmora{02}\n"
          "settings\n"
          "send *{02}0{02}\n"
          "expect-prefix *{02}\n"
          "send FUNK{02}SET_SETTINGS{02}GIBT_ES_NICHT{03}x{03}{02}\n"_s);

    ASSERT_TRUE(FServer.WaitForEvent(u"release"_s, 60000))
        << QString::fromLocal8Bit(FClient.readAll()).toStdString() << FServer.RawTranscript().join(u'\n').toStdString();
    EXPECT_TRUE(events(u"scenario-fail"_s).empty()) << FServer.RawTranscript().join(u'\n').toStdString();
    EXPECT_TRUE(receivedAt(u"FUNK{02}SET_SETTINGS{02}!FEHLER!"_s).isEmpty());
    ASSERT_EQ(receivedAt(u"RELEASE"_s).size(), 1);
    // The release was a message of its own and the session ended as released.
    const QStringList ends = FServer.Events(u"session-end"_s);
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends.first().contains(u"released"_s)) << ends.first().toStdString();
}

} // namespace
