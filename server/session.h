#pragma once

#include "server/scenario.h"
#include "server/scenariorunner.h"
#include "server/transfer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace demo {

class Connection;
class SessionRegistry;

// One client session of the demo server. It outlives its connection: a broken connection
// leaves it waiting for the client to resume it on another one, which then owns it. The
// session learns its id and secure id from what it sends itself ("SET_SETTINGS" with
// "ZQ_SESSION_ID" and "TCP_RECONNECT"), so a script that sets them by hand can be
// resumed like a standard session.
//
// Without a script, a session starts by sending the four session settings, one per
// answer, then serves polls, the release and the benchmark hooks. With a script, the
// script answers until its last step; the session then serves like a standard one.
//
// Any thread: every public call takes the session's lock and acts only for the connection
// that owns the session, on that connection's thread (where its TLS object lives).
class Session : public std::enable_shared_from_this<Session>, private IScenarioHost {
public:
    // No script: the standard session.
    Session(std::shared_ptr<SessionRegistry> registry, std::shared_ptr<const Scenario> script);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    enum class Outcome {
        Handled,
        Ended, // the session is over; the connection may serve a new one
        Moved, // the session was resumed on another connection meanwhile
    };
    // Makes connection the owner and handles the session's first message.
    Outcome Begin(const QString& message, Connection& connection);
    // A later message. One with "REPEAT" prefixes is handled like the request it repeats.
    Outcome Handle(const QString& message, Connection& connection);
    // The Base64 of one upload block ("FILESEND_DATEN:" message), taken without text.
    Outcome HandleUploadBlock(QByteArrayView base64, Connection& connection);
    // The last step of resuming: true when offeredSecureId is the session's secure id; the
    // session then belongs to connection and has sent the acceptance with a new secure id.
    bool Resume(const QString& offeredSecureId, Connection& connection);
    // The connection has gone; the session waits to be resumed.
    void Detach(quint64 connectionId);
    // Nobody can resume the session any more.
    void End(const QString& reason, Connection& connection);

private:
    // Runs body for a request on connection, unless the session ended or moved on.
    Outcome serve(Connection& connection, const std::function<Outcome()>& body);
    void addUploadBlock(QByteArrayView base64);
    // IScenarioHost, with FConnection set.
    void Send(const QString& text) override;
    bool Pause(int ms) override;
    void Note(const QString& event, const QString& text) override;
    std::pair<QString, QString> NewIdentity() override;

    Outcome dispatch(const QString& message);
    Outcome serveStandard(const QString& request);
    void commandAnswer(const QString& request);
    void userEvent(const QString& request);
    void startCommands(const QStringList& packets);
    void sendNextCommand();
    bool send(const QString& text);
    void learn(const QString& packet);
    void setId(const QString& id);
    void end(const QString& reason);

    mutable std::mutex FMutex;
    std::shared_ptr<SessionRegistry> FRegistry;
    std::unique_ptr<ScenarioRunner> FRunner;
    QString FId;
    QString FSecureId;  // empty: the session cannot be resumed
    quint64 FOwner = 0; // connection id; 0 while detached
    bool FEnded = false;
    // The owner, while one of its requests is handled.
    Connection* FConnection = nullptr;

    // The command whose answer is awaited and the commands that follow it.
    QString FAwaiting;
    QStringList FCommands;
    UploadCounter FUpload;
};

} // namespace demo
