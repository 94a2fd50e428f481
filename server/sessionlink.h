#pragma once

#include "server/demooptions.h"
#include "server/demosession.h"
#include "server/session.h"

#include <QString>

#include <memory>

namespace demo {

class SessionRegistry;

// What one connection does before, around and between sessions: the echo for raw round
// trips, the resume handshake (always the server's own, whatever a script says), the
// start of a session and the hand-over of every other request to the session the
// connection serves. Connection thread.
class SessionLink : public IDemoSession {
public:
    SessionLink(std::shared_ptr<SessionRegistry> registry, SessionMode mode, std::shared_ptr<const Scenario> script,
                const Connection& connection);
    ~SessionLink() override;
    SessionLink(const SessionLink&) = delete;
    SessionLink& operator=(const SessionLink&) = delete;

    void OnMessage(const QString& message, Connection& connection) override;
    // Upload blocks of a session go to it without becoming text.
    void OnMessageBytes(QByteArrayView message, Connection& connection) override;

private:
    void settle(Session::Outcome outcome, const QString& request, Connection& connection);
    void startSession(const QString& message, Connection& connection);
    void beginResume(const QString& request, Connection& connection);
    void finishResume(const QString& secureId, Connection& connection);
    void refuseResume(const QString& reason, Connection& connection);

    std::shared_ptr<SessionRegistry> FRegistry;
    SessionMode FMode;
    std::shared_ptr<const Scenario> FScript;
    quint64 FConnectionId;
    IdleSession FIdle;
    std::shared_ptr<Session> FSession;
    // Between "GET_SECURE_ID" and the client's secure id.
    std::shared_ptr<Session> FResuming;
    QString FResumingId;
};

// The sessions of a server with these options: all connections share one registry.
SessionFactory SessionsFor(const DemoOptions& options);

} // namespace demo
