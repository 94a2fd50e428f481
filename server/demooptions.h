#pragma once

#include "server/clustermode.h"
#include "server/porttable.h"
#include "server/scenario.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

// The command line of vantor-demo. Any thread.

namespace demo {

enum class SessionMode {
    Sessions, // sessions with settings, resumption and the benchmark hooks
    Idle,     // no sessions: a session start gets the idle reply, nothing else an answer
    Scenario, // every session replays the script
};

struct DemoOptions {
    PortTable ports = PortTableFromBase(kDefaultPortBase);
    QString certFile;
    QString keyFile;
    QString transcriptFile; // empty: no transcript
    ClusterMode cluster;
    bool listenIPv6 = false;
    SessionMode sessionMode = SessionMode::Sessions;
    std::shared_ptr<const Scenario> scenario; // Scenario
};

// "sessions", "idle" or "scenario FILE", for the start line.
QString SessionModeName(const DemoOptions& options);

struct HelpRequested {};

// The options, a help request, or the reason why the arguments make no sense.
// Arguments exclude the program name.
std::variant<DemoOptions, HelpRequested, QString> ParseDemoOptions(const QStringList& arguments,
                                                                   const QString& defaultCertDir);

QString UsageText();

} // namespace demo
