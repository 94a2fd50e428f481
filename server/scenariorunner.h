#pragma once

#include "server/packets.h"
#include "server/scenario.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace demo {

// What a script does to the session that runs it.
class IScenarioHost {
public:
    virtual ~IScenarioHost() = default;
    virtual void Send(const QString& text) = 0;
    // False when the server stops during the pause.
    virtual bool Pause(int ms) = 0;
    virtual void Note(const QString& event, const QString& text) = 0;
    // A fresh session id and secure id, for the settings step.
    virtual std::pair<QString, QString> NewIdentity() = 0;
};

// One session's run through a script. The steps run inside the handling of a request, on
// the thread of the connection the session is on at that moment: a request meets the
// expectation the script waits at, then the steps up to the next expectation run. A cut
// leaves the position after it, so the session picks the script up on whichever
// connection resumes it. Used under the session's lock.
class ScenarioRunner {
public:
    explicit ScenarioRunner(std::shared_ptr<const Scenario> script);

    enum class Result {
        Waiting, // at an expectation
        Cut,     // the connection is to end without a reply
        Failed,  // the request missed the expectation
        Stopped, // the server stopped during a pause
        Done,    // no steps left
    };
    // A request of the session as it arrived and without its "REPEAT" prefixes; an
    // expectation may be written either way.
    Result OnRequest(const QString& message, const QString& request, IScenarioHost& host);
    bool Finished() const { return FPos >= FScript->steps.size(); }
    // How long the resume that now comes is to be held (once), in milliseconds.
    int TakeResumeHold() { return std::exchange(FResumeHold, 0); }

private:
    struct Expectation {
        QString text;
        bool prefix = false;
        bool MetBy(const QString& request) const;
    };
    std::optional<Expectation> expectation() const;
    Result run(IScenarioHost& host);
    void reach(IScenarioHost& host);

    std::shared_ptr<const Scenario> FScript;
    size_t FPos = 0;
    // The commands of the settings step at FPos and how many of them went out.
    QStringList FSettings;
    qsizetype FSettingsSent = 0;
    int FReported = 0;                // the step number last recorded as reached
    QString FIdleReply = IdleReply(); // what a poll the script does not wait for receives
    int FResumeHold = 0;
};

} // namespace demo
