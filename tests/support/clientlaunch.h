#pragma once

// The real pelmora program against vantor-demo running a script, each test in a home of
// its own. Needs the compile definitions PELMORA_BINARY and VANTOR_DEMO_BINARY.

#include "tests/support/demoserverprocess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace clientlaunch {

using namespace Qt::Literals::StringLiterals;

inline const QString kClientBinary = QStringLiteral(PELMORA_BINARY);

inline bool writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Writes the script, starts the server on it and the client with a deployment that
// points at the server; platform holds the client's display settings (QT_QPA_PLATFORM,
// DISPLAY). Empty on success, else what failed.
inline QString start(const QTemporaryDir& home, demoserver::ServerProcess& server, QProcess& client,
                     const QString& script, const QProcessEnvironment& platform)
{
    const QString scriptFile = home.filePath(u"scenario.txt"_s);
    if (!writeFile(scriptFile, script))
        return u"cannot write "_s + scriptFile;
    QString failure;
    if (!server.StartOnFreeBase({u"--scenario"_s, scriptFile}, &failure))
        return failure;
    const QString deployment = home.filePath(u"deployment.ini"_s);
    if (!writeFile(deployment, server.ClientDeployment()))
        return u"cannot write "_s + deployment;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"PELMORA_CENTRAL_DIR"_s, home.filePath(u"central"_s));
    env.insert(u"PELMORA_DEPLOYMENT"_s, deployment);
    env.insert(u"LANG"_s, u"de_DE.UTF-8"_s);
    env.insert(platform);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(kClientBinary, {});
    if (!client.waitForStarted(10000))
        return u"cannot start "_s + kClientBinary;
    return {};
}

} // namespace clientlaunch
