#include "server/sessionregistry.h"

#include "server/session.h"

#include <openssl/rand.h>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace demo {

QString SessionRegistry::NewSessionId()
{
    return u"DEMO-"_s + QString::number(++FLastId);
}

QString SessionRegistry::NewSecureId()
{
    unsigned char bytes[16];
    // The secure id is all that stands between a session and anyone who knows its id.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no secure random bytes for a secure id");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex().toUpper());
}

void SessionRegistry::Register(const QString& id, std::shared_ptr<Session> session)
{
    std::shared_ptr<Session> replaced;
    const std::lock_guard lock(FMutex);
    // A replaced session may end here; it does so after the lock is gone (declared first).
    replaced = std::exchange(FSessions[id], std::move(session));
}

void SessionRegistry::Forget(const QString& id, const Session* session)
{
    std::shared_ptr<Session> removed;
    const std::lock_guard lock(FMutex);
    const auto it = FSessions.find(id);
    if (it != FSessions.end() && it->get() == session) {
        removed = std::move(*it);
        FSessions.erase(it);
    }
}

std::shared_ptr<Session> SessionRegistry::Find(const QString& id) const
{
    const std::lock_guard lock(FMutex);
    return FSessions.value(id);
}

} // namespace demo
