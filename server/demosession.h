#pragma once

#include "protocol/wire.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace demo {

class Connection;

// What the server does with the messages of one connection. The listener answers a
// leading cluster request itself; every other message reaches the session in the order
// of arrival, on the connection's thread, which is also where the session may answer
// (Connection::SendMessage) or end the connection (Connection::Close).
class IDemoSession {
public:
    virtual ~IDemoSession() = default;
    virtual void OnMessage(const QString& message, Connection& connection) = 0;
    // The message in its bytes, as it arrived. Sessions that take large messages without
    // making text of them override it.
    virtual void OnMessageBytes(QByteArrayView message, Connection& connection)
    {
        OnMessage(wire::Decode(message), connection);
    }
};

// Creates the session of a freshly accepted connection.
using SessionFactory = std::function<std::unique_ptr<IDemoSession>(Connection&)>;

// No sessions (--idle): a session start gets an idle reply, so the client's first
// exchange ends without a command; everything else only appears in the transcript.
class IdleSession : public IDemoSession {
public:
    void OnMessage(const QString& message, Connection& connection) override;
};

} // namespace demo
