/*
 * Walks one session through a shared, read-only script, keeping its place in FPos. OnRequest
 * checks a request against the expectation at FPos, then run carries out the steps that need no
 * request until it meets the next expectation, a settings step or the end. A settings step spans
 * several requests: run sends the first packet, and each answer that starts with "FUNK" {02}
 * "SET_SETTINGS" {02} gets the next one. reach records each step through the host once, when it is
 * first reached.
 */
#include "server/scenariorunner.h"

#include "protocol/wire.h"
#include "server/packets.h"
#include "server/transcript.h"

using namespace Qt::Literals::StringLiterals;

namespace demo {

ScenarioRunner::ScenarioRunner(std::shared_ptr<const Scenario> script) : FScript(std::move(script)) {}

std::optional<ScenarioRunner::Expectation> ScenarioRunner::expectation() const
{
    if (Finished())
        return std::nullopt;
    const ScenarioStep& step = FScript->steps[FPos];
    switch (step.kind) {
    case ScenarioStep::Kind::Expect:
        return Expectation{step.text, false};
    case ScenarioStep::Kind::ExpectPrefix:
        return Expectation{step.text, true};
    case ScenarioStep::Kind::Settings:
        // Before run has sent the first settings packet there is nothing to answer. After that,
        // each request must be the client's answer to a SET_SETTINGS command.
        if (FSettingsSent > 0)
            return Expectation{u"FUNK"_s + wire::FieldSep + u"SET_SETTINGS"_s + wire::FieldSep, true};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool ScenarioRunner::Expectation::MetBy(const QString& request) const
{
    return prefix ? request.startsWith(text) : request == text;
}

ScenarioRunner::Result ScenarioRunner::OnRequest(const QString& message, const QString& request, IScenarioHost& host)
{
    if (Finished())
        return Result::Done;
    // Records the step the request meets, in case run has not reached and recorded it yet.
    reach(host);
    const std::optional<Expectation> expected = expectation();
    // The client polls about once a second whatever the script does; only a script that
    // waits for a poll gets to see one. A script that waits for a particular poll (a size
    // announcement) lets the plain idle ones pass.
    const bool poll = IsPoll(request);
    // Suppose the script expects exactly "*" {02} "RESIZE_800" {02}. A plain idle poll neither
    // meets it nor is a resize poll, so it gets the idle reply. A resize poll with another size is
    // checked against the expectation and fails.
    const bool waitsForIt = expected && IsPoll(expected->text) && (expected->MetBy(request) || IsResizePoll(request));
    // The poll does not move FPos, so the expectation stays in place for the next request.
    if (poll && !waitsForIt) {
        host.Send(FIdleReply);
        return Result::Waiting;
    }
    // With no expectation, for example a script that starts with "send", the request only sets off
    // run.
    if (expected) {
        // A script may insist on the repeat ("REPEAT" {02} ...) or take it for the original.
        if (!expected->MetBy(message) && !expected->MetBy(request)) {
            const ScenarioStep& step = FScript->steps[FPos];
            host.Note(u"scenario-fail"_s, u"step "_s + QString::number(step.number) + u" (line "_s +
                                              QString::number(step.line) + u"): expected "_s +
                                              (expected->prefix ? u"prefix "_s : QString()) + expected->text +
                                              u" got "_s + Transcript::Abbreviated(message));
            return Result::Failed;
        }
        // Say FSettings holds four packets. run sent the first (sent = 1), and answers one to
        // three send packets two to four. The fourth answer finds sent equal to the size, so the
        // step is done.
        if (FScript->steps[FPos].kind == ScenarioStep::Kind::Settings && FSettingsSent < FSettings.size()) {
            host.Send(FSettings.at(FSettingsSent++));
            return Result::Waiting;
        }
        // Reset so that a later settings step starts counting from zero.
        FSettingsSent = 0;
        ++FPos;
    }
    return run(host);
}

ScenarioRunner::Result ScenarioRunner::run(IScenarioHost& host)
{
    while (!Finished()) {
        reach(host);
        const ScenarioStep& step = FScript->steps[FPos];
        switch (step.kind) {
        case ScenarioStep::Kind::Expect:
        case ScenarioStep::Kind::ExpectPrefix:
            return Result::Waiting;
        case ScenarioStep::Kind::Settings: {
            // Each settings step gets a fresh identity from the host.
            const auto [sessionId, secureId] = host.NewIdentity();
            FSettings = SessionSettings(sessionId, secureId);
            host.Send(FSettings.at(0));
            FSettingsSent = 1;
            return Result::Waiting;
        }
        case ScenarioStep::Kind::Send:
            host.Send(step.text);
            break;
        case ScenarioStep::Kind::IdleReply:
            FIdleReply = step.text;
            break;
        case ScenarioStep::Kind::HoldResume:
            FResumeHold = step.ms;
            break;
        case ScenarioStep::Kind::Cut:
            // Moves past the cut before returning, so the connection that resumes the session
            // picks up after it.
            ++FPos;
            return Result::Cut;
        case ScenarioStep::Kind::Wait:
            // A pause cut short by the server stopping still uses up its step.
            if (!host.Pause(step.ms)) {
                ++FPos;
                return Result::Stopped;
            }
            break;
        }
        ++FPos;
    }
    // Noted only when run reaches the end. OnRequest on a finished runner returns Done without a
    // note.
    host.Note(u"scenario-done"_s, FScript->path);
    return Result::Done;
}

void ScenarioRunner::reach(IScenarioHost& host)
{
    if (Finished())
        return;
    const ScenarioStep& step = FScript->steps[FPos];
    // FReported starts at 0 and step numbers start at 1, so the first step is always recorded.
    if (step.number == FReported)
        return;
    FReported = step.number;
    host.Note(u"scenario-step"_s, QString::number(step.number) + u" (line "_s + QString::number(step.line) + u") "_s +
                                      ScenarioStepText(step));
}

} // namespace demo
