#pragma once

#include "server/clustermode.h"
#include "server/porttable.h"

#include <QString>
#include <QStringList>

#include <variant>

// The command line of vantor-demo. Any thread.

namespace demo {

struct DemoOptions {
    PortTable ports = PortTableFromBase(kDefaultPortBase);
    QString certFile;
    QString keyFile;
    QString transcriptFile; // empty: no transcript
    ClusterMode cluster;
    bool listenIPv6 = false;
};

struct HelpRequested {};

// The options, a help request, or the reason why the arguments make no sense.
// Arguments exclude the program name.
std::variant<DemoOptions, HelpRequested, QString> ParseDemoOptions(const QStringList& arguments,
                                                                   const QString& defaultCertDir);

QString UsageText();

} // namespace demo
