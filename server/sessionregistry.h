#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace demo {

class Session;

// The server's sessions by id, so that a new connection can resume one. A session is
// listed once it has told the client its id; sessions without an id end with their
// connection. Process-wide, thread-safe: connections come and go on their own threads.
// Lock order: a session's lock may be held while calling in here, never the reverse.
class SessionRegistry {
public:
    // "DEMO-1", "DEMO-2", ...
    QString NewSessionId();
    // 32 hex digits from the system's secure random source.
    static QString NewSecureId();

    // Lists session under id, in place of any session that had it before.
    void Register(const QString& id, std::shared_ptr<Session> session);
    // Removes id when it still belongs to session.
    void Forget(const QString& id, const Session* session);
    std::shared_ptr<Session> Find(const QString& id) const;

private:
    mutable std::mutex FMutex;
    QHash<QString, std::shared_ptr<Session>> FSessions;
    std::atomic<quint64> FLastId{0};
};

} // namespace demo
