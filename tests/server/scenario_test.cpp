/*
 * Runs the demo server with a --scenario script and checks, through TLS test clients and the
 * server's recorded events, how each session replays that script. startWithScript writes the
 * script through a ServerProcess and starts it on a free port base. The tests then send spelled
 * requests, cut and resume connections with resume(), and compare the replies and the event log:
 * scenario-step numbers, scenario-done, scenario-fail, resume, repeat and close. The script-file
 * tests run the binary directly with QProcess, so that they can read exit code 2 and the error
 * text on stderr. Each test owns its own server process, so no server state is shared between
 * tests.
 */
#include "tests/server/tlstestclient.h"
#include "tests/support/demoserverprocess.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// vantor-demo --scenario: every session replays a script, a cut connection is resumed by
// the server's own handshake and the script goes on there, polls do not disturb it, and
// a request the script did not expect ends the session on record.

namespace {

using namespace demoserver;

// The reply to a plain poll when no script step answers it; the scripts also send this same text
// with "send *{02}0{02}", so an equal reply does not tell which of the two produced it.
const QString kIdle = u"*{02}0{02}"_s;
// The exact reply a resume gets when the server no longer holds the session; the tests compare
// against it after a failed session and after resumption was switched off.
const QString kRelease =
    u"FUNK{02}RELEASE{02}Sitzung unbekannt{03}Die Sitzung ist auf dem Server nicht mehr vorhanden.{03}{02}"_s;

// A server replaying script (UTF-8, one step per line).
std::unique_ptr<ServerProcess> startWithScript(const QString& script)
{
    // WriteFile is a member of the process holder, so the holder has to exist before the script
    // can be written; the path it returns is what --scenario receives.
    auto server = std::make_unique<ServerProcess>();
    const QString path = server->WriteFile(u"scenario.txt"_s, script.toUtf8());
    // An empty path means the write failed. ADD_FAILURE marks the test as failed but does not
    // leave it, so the null return lets the caller's ASSERT_TRUE(server) stop the test.
    if (path.isEmpty()) {
        ADD_FAILURE() << "cannot write the script";
        return nullptr;
    }
    QString failure;
    // On a false return, StartOnFreeBase has filled in failure, and that text becomes the reported
    // failure.
    if (!server->StartOnFreeBase({u"--scenario"_s, path}, &failure)) {
        ADD_FAILURE() << failure.toStdString();
        return nullptr;
    }
    return server;
}

bool accepted(const QString& reply)
{
    // Only the prefix is checked, because the secure id the server hands out follows it; the
    // held-resume test reads that id with mid().
    return reply.startsWith(u"RECONNECT{02}OK{02}"_s);
}

// The step numbers of the "scenario-step" lines, in order.
QList<int> stepsReached(const ServerProcess& server)
{
    // Each event text starts with the step number followed by a space, and section() keeps that
    // first field. For example, "7 ..." gives 7; a field that is not a number would turn into 0
    // through toInt.
    QList<int> numbers;
    for (const QString& text : server.Events(u"scenario-step"_s))
        numbers.append(text.section(u' ', 0, 0).toInt());
    return numbers;
}

QString capture(const QString& pattern, const QString& text)
{
    // The pattern is anchored with ^ and $ so that the whole reply must match, not just part of
    // it; group 1 is returned.
    const QRegularExpressionMatch match = QRegularExpression(u'^' + pattern + u'$').match(text);
    // EXPECT rather than ASSERT, so on a mismatch the test goes on with an empty capture and its
    // later comparisons fail as well.
    EXPECT_TRUE(match.hasMatch()) << text.toStdString() << " does not match " << pattern.toStdString();
    return match.captured(1);
}

// --- replaying ------------------------------------------------------------------------

const QString kCutScript = uR"(# The client starts; the script sets its identity by hand.
expect INIT{02}pelmora{02}
send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-1{03}{02}
expect FUNK{02}SET_SETTINGS{02}OK{02}
send FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SECRET-1{03}{02}

expect-prefix FUNK{02}SET_SETTINGS{02}
wait 20
send *{02}0{02}
# A click whose answer never comes: the connection breaks.
expect OC{02}go{02}
cut
send FUNK{02}MELDUNG{02}A{7B}B{03}{02}
expect FUNK{02}MELDUNG{02}OK{02}
send *{02}0{02}
)"_s;

// kCutScript has 12 steps, because comment and blank lines are not counted: expect, send, expect,
// send, expect-prefix, wait, send, expect, cut, send, expect, send. Steps 1–9 run on the first
// connection and steps 10–12 on the resumed one.
TEST(DemoScenario, ReplaysTheScriptAndGoesOnAfterACutOnTheResumedConnection)
{
    auto server = startWithScript(kCutScript);
    ASSERT_TRUE(server);
    {
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        ASSERT_TRUE(client.SendSpelled(u"INIT{02}pelmora{02}"_s));
        EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-1{03}{02}"_s);
        // Polls are answered without the script noticing.
        ASSERT_TRUE(client.SendSpelled(u"*{02}0{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
        ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
        EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SECRET-1{03}{02}"_s);
        // The size-announcing poll does not start with FUNK{02}SET_SETTINGS{02}, so step 5's
        // prefix does not take it and it gets the idle reply.
        ASSERT_TRUE(client.SendSpelled(u"*{02}RESIZE_1{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
        ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}!FEHLER!{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
        // This matches step 8, and step 9 then closes the line without replying, so nothing is
        // left pending for the client.
        ASSERT_TRUE(client.SendSpelled(u"OC{02}go{02}"_s));
        EXPECT_TRUE(client.ClosedByPeer());
        EXPECT_TRUE(client.Pending().isEmpty());
    }
    TlsClient client;
    // The resumed connection goes to Port(3), not Port(0), and the session is still found there
    // under the id and secure id that script steps 2 and 4 set.
    ASSERT_TRUE(client.Connect(server->Port(3)));
    EXPECT_TRUE(accepted(resume(client, u"S-1"_s, u"SECRET-1"_s)));
    // The lost click comes back wrapped in REPEAT. Step 8 already took the original, and the next
    // step is a send, so step 10's text is the reply.
    ASSERT_TRUE(client.SendSpelled(u"REPEAT{02}OC{02}go{02}"_s));
    EXPECT_EQ(client.NextSpelled(), u"FUNK{02}MELDUNG{02}A{7B}B{03}{02}"_s);
    ASSERT_TRUE(client.SendSpelled(u"FUNK{02}MELDUNG{02}OK{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);

    // The script is over: the session serves like a standard one.
    ASSERT_TRUE(client.SendSpelled(u"*{02}3{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    ASSERT_TRUE(client.SendSpelled(u"OC{02}BENCH_CMD{02}"_s));
    EXPECT_EQ(client.NextSpelled(), u"FUNK{02}GET_SETTINGS{02}LOCAL_TIME{03}{02}"_s);
    ASSERT_TRUE(client.SendSpelled(u"FUNK{02}GET_SETTINGS{02}x{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    ASSERT_TRUE(client.SendMessage(wire::ReleaseText()));
    EXPECT_EQ(client.NextSpelled(), kIdle);

    // Every step is reported once and in order, even though the steps ran over two connections.
    EXPECT_EQ(stepsReached(*server), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(server->Events(u"scenario-done"_s).size(), 1);
    EXPECT_TRUE(server->Events(u"scenario-fail"_s).isEmpty());
    EXPECT_EQ(server->Events(u"resume"_s), QStringList{u"S-1"_s});
    EXPECT_EQ(server->Events(u"repeat"_s), QStringList{u"OC{02}go{02}"_s});
    // The close event is waited for because it may be recorded after the client has already seen
    // the cut; only one close is on record, and it carries the cut's reason.
    ASSERT_TRUE(server->WaitForEvent(u"close"_s));
    EXPECT_EQ(server->Events(u"close"_s), QStringList{u"cut by the scenario"_s});

    // Each session runs the script from its first step.
    TlsClient another;
    // A fresh session on Port(0) gets step 2's reply again, which shows the script position
    // belongs to the session and not to the server.
    ASSERT_TRUE(another.Connect(server->Port(0)));
    ASSERT_TRUE(another.SendSpelled(u"INIT{02}pelmora{02}"_s));
    EXPECT_EQ(another.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-1{03}{02}"_s);
}

// The steps are: 1 expect INIT, 2 send secure id, 3 expect OK, 4 send session id, 5 expect OK, 6
// hold-resume 300, 7 send poll reply, 8 expect, 9 cut, 10 expect, 11 cut, 12 expect, 13 send.
// Steps 8, 10 and 12 are each met by one connection in turn.
TEST(DemoScenario, AHeldResumeIsAcceptedLaterAndOnlyOnce)
{
    auto server = startWithScript(u"expect INIT{02}pelmora{02}\n"
                                  u"send FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SECRET-1{03}{02}\n"
                                  u"expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                                  u"send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-1{03}{02}\n"
                                  u"expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                                  u"hold-resume 300\n"
                                  u"send *{02}0{02}\n"
                                  u"expect OC{02}go{02}\n"
                                  u"cut\n"
                                  u"expect OC{02}go{02}\n"
                                  u"cut\n"
                                  u"expect OC{02}go{02}\n"
                                  u"send *{02}0{02}\n"_s);
    ASSERT_TRUE(server);
    // The secure id is replaced after every accepted resume, so the second resume has to present
    // the id that the first one returned.
    QString secureId = u"SECRET-1"_s;
    {
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        ASSERT_TRUE(client.SendSpelled(u"INIT{02}pelmora{02}"_s));
        // These replies (step 2 and step 4) are only drained and not checked.
        client.NextSpelled();
        ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
        client.NextSpelled();
        ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
        ASSERT_TRUE(client.SendSpelled(u"OC{02}go{02}"_s));
        EXPECT_TRUE(client.ClosedByPeer());
    }
    // Two cuts: the first resume is held, the second is not.
    for (const QString& held : {u"300"_s, QString()}) {
        SCOPED_TRACE(held.toStdString());
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        const QString reply = resume(client, u"S-1"_s, secureId);
        ASSERT_TRUE(accepted(reply)) << reply.toStdString();
        secureId = reply.mid(u"RECONNECT{02}OK{02}"_s.size());
        EXPECT_EQ(server->Events(u"resume-held"_s), QStringList{u"300"_s});
        ASSERT_TRUE(client.SendSpelled(u"REPEAT{02}OC{02}go{02}"_s));
        if (held.isEmpty())
            EXPECT_EQ(client.NextSpelled(), kIdle);
        else
            EXPECT_TRUE(client.ClosedByPeer());
    }
    ASSERT_TRUE(server->WaitForEvent(u"scenario-done"_s));
    EXPECT_TRUE(server->Events(u"scenario-fail"_s).isEmpty());
}

// The script is: expect INIT (1), settings (2), the optional two "between" steps, then send,
// expect, cut, send. The server, not the script, produces the id and secure id, so they are
// captured by pattern.
TEST(DemoScenario, SettingsStepGivesTheSessionAnIdentityTheResumeChecks)
{
    struct Case {
        const char* name;
        QString between; // steps after the settings
        bool resumable;
    };
    const Case cases[] = {
        {"resumption left on", QString(), true},
        {"resumption switched off afterwards",
         u"send FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}INAKTIV{03}{02}\n"
         u"expect FUNK{02}SET_SETTINGS{02}OK{02}\n"_s,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = startWithScript(u"expect INIT{02}pelmora{02}\nsettings\n"_s + c.between +
                                      u"send *{02}0{02}\nexpect OC{02}x{02}\ncut\nsend *{02}0{02}\n"_s);
        ASSERT_TRUE(server);
        QString id;
        QString secureId;
        {
            TlsClient client;
            ASSERT_TRUE(client.Connect(server->Port(0)));
            ASSERT_TRUE(client.SendSpelled(u"INIT{02}pelmora{02}"_s));
            // The session id must be DEMO- followed by digits, and the secure id exactly 32
            // uppercase hex digits.
            id = capture(u"FUNK\\{02\\}SET_SETTINGS\\{02\\}ZQ_SESSION_ID\\{03\\}(DEMO-\\d+)\\{03\\}\\{02\\}"_s,
                         client.NextSpelled());
            // Polls while the settings are under way change nothing.
            ASSERT_TRUE(client.SendSpelled(u"*{02}0{02}"_s));
            EXPECT_EQ(client.NextSpelled(), kIdle);
            ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
            secureId = capture(u"FUNK\\{02\\}SET_SETTINGS\\{02\\}TCP_RECONNECT\\{03\\}AKTIV\\{03\\}\\{03\\}"
                               u"([0-9A-F]{32})\\{03\\}\\{02\\}"_s,
                               client.NextSpelled());
            ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
            // The settings step sends its messages in a fixed order (session id, resumption with
            // secure id, timeout 600, login). Each OK brings out the next message, and after the
            // last OK the following step runs.
            EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}ZQ_SESSION_TIMEOUT{03}600{03}{02}"_s);
            ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
            EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}LOGIN{03}demo{03}{02}"_s);
            ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
            // Only the second case has the INAKTIV message and its OK before the scripted poll
            // reply.
            if (!c.resumable) {
                EXPECT_EQ(client.NextSpelled(), u"FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}INAKTIV{03}{02}"_s);
                ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
            }
            EXPECT_EQ(client.NextSpelled(), kIdle);
            ASSERT_TRUE(client.SendSpelled(u"OC{02}x{02}"_s));
            EXPECT_TRUE(client.ClosedByPeer());
        }
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        const QString reply = resume(client, id, secureId);
        // Once resumed, the repeated OC{02}x{02} is answered by the final send step. When
        // resumption was switched off, the correct id and secure id still get kRelease.
        if (c.resumable) {
            EXPECT_TRUE(accepted(reply)) << reply.toStdString();
            ASSERT_TRUE(client.SendSpelled(u"REPEAT{02}OC{02}x{02}"_s));
            EXPECT_EQ(client.NextSpelled(), kIdle);
            ASSERT_TRUE(server->WaitForEvent(u"scenario-done"_s));
        } else {
            EXPECT_EQ(reply, kRelease);
        }
        // The settings are one step however many messages they take.
        EXPECT_EQ(stepsReached(*server).mid(0, 3), (QList<int>{1, 2, 3}));
    }
}

// The client always repeats with the REPEAT form. An exact REPEAT expectation, the bare original
// and a REPEAT prefix must all accept it; prefix is true only for the third, which ends in
// FUNK{02}.
TEST(DemoScenario, AnExpectationMayInsistOnTheRepeatOrTakeItForTheOriginal)
{
    for (const QString& expectation : {u"REPEAT{02}FUNK{02}SET_SETTINGS{02}OK{02}"_s,
                                       u"FUNK{02}SET_SETTINGS{02}OK{02}"_s, u"REPEAT{02}FUNK{02}"_s}) {
        SCOPED_TRACE(expectation.toStdString());
        const bool prefix = expectation.endsWith(u"FUNK{02}"_s);
        auto server =
            startWithScript(u"expect INIT{02}pelmora{02}\n"
                            u"send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-2{03}{02}\n"
                            u"expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                            u"send FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SEC-2{03}{02}\n"
                            u"expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                            // The answer arrived; its reply is lost with the line.
                            u"cut\n"_s +
                            (prefix ? u"expect-prefix "_s : u"expect "_s) + expectation + u"\nsend *{02}0{02}\n"_s);
        ASSERT_TRUE(server);
        {
            TlsClient client;
            ASSERT_TRUE(client.Connect(server->Port(0)));
            for (const QString& request : {u"INIT{02}pelmora{02}"_s, u"FUNK{02}SET_SETTINGS{02}OK{02}"_s}) {
                ASSERT_TRUE(client.SendSpelled(request));
                // Each request must get some reply rather than the "<nothing>" text; these are
                // step 2 and step 4.
                ASSERT_NE(client.NextSpelled(), u"<nothing>"_s);
            }
            // This meets step 5, and the cut step then closes the line before any reply, so the
            // client cannot tell whether its answer arrived and has to repeat it.
            ASSERT_TRUE(client.SendSpelled(u"FUNK{02}SET_SETTINGS{02}OK{02}"_s));
            EXPECT_TRUE(client.ClosedByPeer());
        }
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        ASSERT_TRUE(accepted(resume(client, u"S-2"_s, u"SEC-2"_s)));
        ASSERT_TRUE(client.SendSpelled(u"REPEAT{02}FUNK{02}SET_SETTINGS{02}OK{02}"_s));
        EXPECT_EQ(client.NextSpelled(), kIdle);
        ASSERT_TRUE(server->WaitForEvent(u"scenario-done"_s));
        EXPECT_TRUE(server->Events(u"scenario-fail"_s).isEmpty());
    }
}

// The first request is a size announcement, and step 1's prefix receives it, so the script's send
// is the reply instead of kIdle.
TEST(DemoScenario, AnExpectationOfAPollReceivesThePollInsteadOfTheIdleReply)
{
    auto server = startWithScript(u"expect-prefix *{02}RESIZE_\n"
                                  u"send FUNK{02}GET_SETTINGS{02}RESIZE_INFOS{03}{02}\n"
                                  u"expect-prefix FUNK{02}GET_SETTINGS{02}\n"
                                  u"send *{02}0{02}\n"_s);
    ASSERT_TRUE(server);
    TlsClient client;
    ASSERT_TRUE(client.Connect(server->Port(0)));
    // Any first request starts a scripted session, a poll too.
    ASSERT_TRUE(client.SendSpelled(u"*{02}RESIZE_1{02}"_s));
    EXPECT_EQ(client.NextSpelled(), u"FUNK{02}GET_SETTINGS{02}RESIZE_INFOS{03}{02}"_s);
    ASSERT_TRUE(client.SendSpelled(u"FUNK{02}GET_SETTINGS{02}800|600{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    ASSERT_TRUE(server->WaitForEvent(u"scenario-done"_s));
}

// Steps: expect INIT, send poll reply, idle-reply, expect OC a, send, expect OC b. From step 3
// onward, polls get Ign{02}0{02} instead of kIdle.
TEST(DemoScenario, AnIdleReplyStepChangesWhatThePollsThatFollowReceive)
{
    auto server = startWithScript(u"expect INIT{02}pelmora{02}\n"
                                  u"send *{02}0{02}\n"
                                  u"idle-reply Ign{02}0{02}\n"
                                  u"expect OC{02}a{02}\n"
                                  u"send Ign{02}0{02}\n"
                                  u"expect OC{02}b{02}\n"_s);
    ASSERT_TRUE(server);
    TlsClient client;
    ASSERT_TRUE(client.Connect(server->Port(0)));
    ASSERT_TRUE(client.SendSpelled(u"INIT{02}pelmora{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(client.SendSpelled(u"*{02}0{02}"_s));
        EXPECT_EQ(client.NextSpelled(), u"Ign{02}0{02}"_s);
    }
    ASSERT_TRUE(client.SendSpelled(u"OC{02}a{02}"_s));
    // This is step 5's send; it equals the new idle reply, and the poll after it gets the same
    // text from the changed idle reply.
    EXPECT_EQ(client.NextSpelled(), u"Ign{02}0{02}"_s);
    ASSERT_TRUE(client.SendSpelled(u"*{02}0{02}"_s));
    EXPECT_EQ(client.NextSpelled(), u"Ign{02}0{02}"_s);
    // Past the script the session serves like any other.
    ASSERT_TRUE(client.SendSpelled(u"OC{02}b{02}"_s));
    ASSERT_TRUE(server->WaitForEvent(u"scenario-done"_s));
    // After scenario-done, polls get kIdle again, so the changed idle reply lasts only as long as
    // the script.
    ASSERT_TRUE(client.SendSpelled(u"*{02}0{02}"_s));
    EXPECT_EQ(client.NextSpelled(), kIdle);
    EXPECT_TRUE(server->Events(u"scenario-fail"_s).isEmpty());
}

TEST(DemoScenario, ARequestTheScriptDidNotExpectEndsConnectionAndSessionOnRecord)
{
    // requests are sent in order, and every one but the last must get a reply; failure is compared
    // with the whole list of scenario-fail events.
    struct Case {
        const char* name;
        QString script;
        QStringList requests; // the last one misses
        QString failure;      // the start of the "scenario-fail" text
    };
    const Case cases[] = {
        {"other text",
         u"expect INIT{02}pelmora{02}\nsend *{02}0{02}\n"_s,
         {u"INIT{02}other{02}"_s},
         u"step 1 (line 1): expected INIT{02}pelmora{02} got INIT{02}other{02}"_s},
        {"exact text with more after it",
         u"expect OC{02}a{02}\nsend *{02}0{02}\n"_s,
         {u"OC{02}a{02}b{02}"_s},
         u"step 1 (line 1): expected OC{02}a{02} got OC{02}a{02}b{02}"_s},
        {"prefix after comments and blank lines",
         u"# start\n\nexpect INIT{02}pelmora{02}\n  # answer\nsend *{02}0{02}\n\nexpect-prefix OC{02}CLICK{02}\n"_s,
         {u"INIT{02}pelmora{02}"_s, u"OC{02}KEY{02}"_s},
         u"step 3 (line 7): expected prefix OC{02}CLICK{02} got OC{02}KEY{02}"_s},
        // Plain idle polls pass while a script waits for a size announcement; anything
        // else is unexpected.
        {"request where the script waits for a size announcement",
         u"expect-prefix *{02}RESIZE_\nsend *{02}0{02}\n"_s,
         {u"*{02}1{02}"_s, u"OC{02}a{02}"_s},
         u"step 1 (line 1): expected prefix *{02}RESIZE_ got OC{02}a{02}"_s},
        {"size announcement where the script waits for a plain poll",
         u"expect *{02}1{02}\nsend *{02}0{02}\n"_s,
         {u"*{02}RESIZE_2{02}"_s},
         u"step 1 (line 1): expected *{02}1{02} got *{02}RESIZE_2{02}"_s},
        {"original where the script insists on the repeat",
         u"expect REPEAT{02}OC{02}a{02}\n"_s,
         {u"OC{02}a{02}"_s},
         u"step 1 (line 1): expected REPEAT{02}OC{02}a{02} got OC{02}a{02}"_s},
        {"answer to another command during the settings",
         u"expect INIT{02}pelmora{02}\nsettings\nsend *{02}0{02}\n"_s,
         {u"INIT{02}pelmora{02}"_s, u"FUNK{02}GET_SETTINGS{02}OK{02}"_s},
         u"step 2 (line 2): expected prefix FUNK{02}SET_SETTINGS{02} got FUNK{02}GET_SETTINGS{02}OK{02}"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = startWithScript(c.script);
        ASSERT_TRUE(server);
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        // The condition i + 1 < size leaves out the last request, which is sent on its own below
        // and must close the line without a reply.
        for (qsizetype i = 0; i + 1 < c.requests.size(); ++i) {
            ASSERT_TRUE(client.SendSpelled(c.requests.at(i)));
            ASSERT_NE(client.NextSpelled(), u"<nothing>"_s);
        }
        ASSERT_TRUE(client.SendSpelled(c.requests.last()));
        EXPECT_TRUE(client.ClosedByPeer());
        EXPECT_TRUE(client.Pending().isEmpty());
        // The failure is on record exactly once, the script is not marked done, and the close
        // reason names the failure.
        ASSERT_TRUE(server->WaitForEvent(u"scenario-fail"_s));
        EXPECT_EQ(server->Events(u"scenario-fail"_s), QStringList{c.failure});
        EXPECT_TRUE(server->Events(u"scenario-done"_s).isEmpty());
        ASSERT_TRUE(server->WaitForEvent(u"close"_s));
        EXPECT_EQ(server->Events(u"close"_s), QStringList{u"scenario failed"_s});
    }
}

// The session sets id S-9 and secure id SECRET-9 and then fails at step 7 on OC{02}wrong{02}.
TEST(DemoScenario, AFailedSessionCannotBeResumed)
{
    auto server = startWithScript(u"expect INIT{02}pelmora{02}\n"
                                  u"send FUNK{02}SET_SETTINGS{02}ZQ_SESSION_ID{03}S-9{03}{02}\n"
                                  u"expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                                  u"send FUNK{02}SET_SETTINGS{02}TCP_RECONNECT{03}AKTIV{03}{03}SECRET-9{03}{02}\n"
                                  u"expect FUNK{02}SET_SETTINGS{02}OK{02}\n"
                                  u"send *{02}0{02}\n"
                                  u"expect OC{02}fine{02}\n"_s);
    ASSERT_TRUE(server);
    {
        TlsClient client;
        ASSERT_TRUE(client.Connect(server->Port(0)));
        for (const QString& request :
             {u"INIT{02}pelmora{02}"_s, u"FUNK{02}SET_SETTINGS{02}OK{02}"_s, u"FUNK{02}SET_SETTINGS{02}OK{02}"_s}) {
            ASSERT_TRUE(client.SendSpelled(request));
            ASSERT_NE(client.NextSpelled(), u"<nothing>"_s);
        }
        ASSERT_TRUE(client.SendSpelled(u"OC{02}wrong{02}"_s));
        EXPECT_TRUE(client.ClosedByPeer());
    }
    TlsClient client;
    ASSERT_TRUE(client.Connect(server->Port(0)));
    // Even with the correct id and secure id, the failed session is gone and the resume gets
    // kRelease.
    EXPECT_EQ(resume(client, u"S-9"_s, u"SECRET-9"_s), kRelease);
}

// --- the script file --------------------------------------------------------------------

TEST(DemoScenarioFile, AScriptThatCannotRunIsACommandLineErrorNamingTheLine)
{
    // reason is expected on stderr right after the script path and a space; "no steps" carries no
    // line number because no line is at fault.
    struct Case {
        const char* name;
        QByteArray script;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown step", "expect INIT{02}pelmora{02}\nfrobnicate now\n", "line 2: unknown step \"frobnicate\""},
        {"line counted across comments", "# one\n\n  # three\nsend x\nsnd y\n", "line 5: unknown step \"snd\""},
        {"brace without hex digits", "send A{G1}\n", "line 1: send: \"{\" must start {XX}"},
        {"brace at the end", "expect A{4\n", "line 1: expect: \"{\" must start {XX}"},
        {"wait without a number", "wait soon\n", "line 1: wait needs milliseconds"},
        {"negative wait", "send x\nwait -5\n", "line 2: wait needs milliseconds"},
        {"held resume without a number", "hold-resume long\n", "line 1: hold-resume needs milliseconds"},
        {"cut with an argument", "cut now\n", "line 1: cut takes nothing after it"},
        {"settings with an argument", "settings 3\n", "line 1: settings takes nothing after it"},
        {"expect without text", "expect\n", "line 1: expect: needs a text"},
        {"idle reply without text", "idle-reply\n", "line 1: idle-reply: needs a text"},
        {"expectation holding the end mark", "expect A{01}B\n",
         "line 1: expect: an expected request never contains {01}"},
        {"character beyond one byte", "send \xE2\x82\xAC 5\n", "line 1: send: U+20AC cannot travel on the wire"},
        {"nothing but comments", "# nothing\n\n", "no steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The holder is never started; it only provides WriteFile. The binary is run directly so
        // that its exit code and stderr can be read.
        ServerProcess holder;
        const QString path = holder.WriteFile(u"bad.txt"_s, c.script);
        ASSERT_FALSE(path.isEmpty());
        QProcess process;
        process.start(kServerBinary, {u"--scenario"_s, path, u"--port-base"_s, u"30000"_s});
        ASSERT_TRUE(process.waitForFinished(5000));
        // Every rejected script must exit with code 2, and the ready line must be missing from
        // stdout, which shows the server never began serving.
        EXPECT_EQ(process.exitCode(), 2);
        const QByteArray error = process.readAllStandardError();
        EXPECT_TRUE(error.contains(QByteArray(path.toLocal8Bit() + ' ' + c.reason))) << error.toStdString();
        EXPECT_FALSE(process.readAllStandardOutput().contains(kReadyLine));
    }

    struct Other {
        const char* name;
        QStringList arguments;
        const char* reason;
    };
    // "send x" is a valid one-step script, so any error in these cases comes from the command line
    // alone.
    ServerProcess holder;
    const QString good = holder.WriteFile(u"good.txt"_s, "send x\n");
    const Other others[] = {
        {"missing file", {u"--scenario"_s, good + u".missing"_s}, "good.txt.missing: "},
        {"with --idle", {u"--idle"_s, u"--scenario"_s, good}, "--idle and --scenario exclude each other"},
        {"no file named", {u"--scenario"_s}, "--scenario needs a value"},
    };
    for (const Other& c : others) {
        SCOPED_TRACE(c.name);
        QProcess process;
        // The port base is placed first, so in the last case --scenario is the final argument and
        // has no value after it.
        process.start(kServerBinary, QStringList{u"--port-base"_s, u"30000"_s} + c.arguments);
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 2);
        const QByteArray error = process.readAllStandardError();
        // For the missing file only the path and ": " are checked, since the text after them is
        // not fixed by this test.
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
}

} // namespace
