/*
 * Routes every message of one connection. A pending resume takes the next message as its secure
 * id. A resume request drops the current session and looks up the named one in the shared
 * registry. A bare "ECHO" is sent straight back while no session runs. Everything else goes by
 * mode to the idle handler, to a new session or to the current one, and the session's outcome then
 * decides whether the link keeps the session, drops it, or closes the connection.
 */
#include "server/sessionlink.h"

#include "protocol/wire.h"
#include "server/connection.h"
#include "server/packets.h"
#include "server/session.h"
#include "server/sessionregistry.h"
#include "server/transcript.h"

using namespace Qt::Literals::StringLiterals;

namespace demo {

SessionLink::SessionLink(std::shared_ptr<SessionRegistry> registry, SessionMode mode,
                         std::shared_ptr<const Scenario> script, const Connection& connection)
    : FRegistry(std::move(registry)), FMode(mode), FScript(std::move(script)), FConnectionId(connection.Id())
{
}

SessionLink::~SessionLink()
{
    // The connection is not at hand in the destructor, so the id taken at construction tells the
    // session which connection to let go.
    if (FSession)
        FSession->Detach(FConnectionId);
}

void SessionLink::OnMessage(const QString& message, Connection& connection)
{
    // While a resume is pending, the very next message, whatever it says, is taken as the secure
    // id.
    if (FResuming) {
        finishResume(message, connection);
        return;
    }
    if (IsResumeRequest(message)) {
        // The old session is detached rather than ended, so the resume request does not close it
        // for other connections.
        if (FSession)
            FSession->Detach(connection.Id());
        FSession.reset();
        beginResume(message, connection);
        return;
    }
    // The round trip of the bare connection, for benchmarks to compare sessions against.
    if (!FSession && message.startsWith(u"ECHO"_s + wire::FieldSep)) {
        connection.SendMessage(message);
        return;
    }

    int repeats = 0;
    // The stripped request serves matching and notes, while the session gets the original message,
    // marker included.
    const QString request = WithoutRepeat(message, &repeats);
    if (repeats > 0)
        connection.Note(u"repeat"_s, request);

    switch (FMode) {
    case SessionMode::Idle:
        FIdle.OnMessage(request, connection);
        return;
    case SessionMode::Sessions:
        if (IsSessionStart(request)) {
            // In Sessions mode a start request always replaces the running session, ending it with
            // a reason first.
            if (FSession)
                FSession->End(u"a new session started on its connection"_s, connection);
            FSession.reset();
            startSession(message, connection);
            return;
        }
        if (!FSession) {
            // Without a session every request except a start gets the idle reply.
            connection.Note(u"no-session"_s, request);
            connection.SendMessage(IdleReply());
            return;
        }
        break;
    case SessionMode::Scenario:
        // In Scenario mode the first message starts the session, whatever it is.
        if (!FSession) {
            startSession(message, connection);
            return;
        }
        break;
    }

    settle(FSession->Handle(message, connection), request, connection);
}

void SessionLink::OnMessageBytes(QByteArrayView message, Connection& connection)
{
    const std::optional<QByteArrayView> base64 = wire::UploadDataBytes(message);
    // Only an upload block for a live session skips text decoding; every other byte message, and
    // any message during a resume, is decoded and takes the text path.
    if (FResuming || !FSession || !base64) {
        OnMessage(wire::Decode(message), connection);
        return;
    }
    // The abbreviated form keeps a large block from turning into a full string just for a note.
    settle(FSession->HandleUploadBlock(*base64, connection), Transcript::Abbreviated(message), connection);
}

void SessionLink::settle(Session::Outcome outcome, const QString& request, Connection& connection)
{
    switch (outcome) {
    case Session::Outcome::Handled:
        break;
    case Session::Outcome::Ended:
        FSession.reset();
        break;
    case Session::Outcome::Moved:
        // Moved means another connection now serves this session, so this one is closed and
        // forgets it.
        connection.Note(u"session-moved"_s, request);
        connection.Close(u"session resumed on another connection"_s);
        FSession.reset();
        break;
    }
}

void SessionLink::startSession(const QString& message, Connection& connection)
{
    // The script is handed over only in Scenario mode; Sessions mode starts sessions with none.
    auto session = std::make_shared<Session>(FRegistry, FMode == SessionMode::Scenario ? FScript : nullptr);
    // The session is kept only when Begin did not end it at once.
    if (session->Begin(message, connection) != Session::Outcome::Ended)
        FSession = std::move(session);
}

void SessionLink::beginResume(const QString& request, Connection& connection)
{
    // "KORVELAPP_RECONNECT" {8A} session id {8A} client version {8A}
    const QString id = wire::SplitFields(request).value(1);
    std::shared_ptr<Session> session = FRegistry->Find(id);
    if (!session) {
        refuseResume(u"unknown session "_s + id, connection);
        return;
    }
    connection.SendMessage(wire::JoinFields({u"RECONNECT"_s, u"STATUS"_s}, wire::FieldSep) +
                           u"Sitzung wird wiederhergestellt"_s);
    connection.SendMessage(wire::JoinFields({u"RECONNECT"_s, u"GET_SECURE_ID"_s}, wire::FieldSep));
    // Holding the session here makes the next message go to finishResume.
    FResuming = std::move(session);
    FResumingId = id;
}

void SessionLink::finishResume(const QString& secureId, Connection& connection)
{
    // Taking the pending session out first means any outcome leaves no resume pending.
    const std::shared_ptr<Session> session = std::move(FResuming);
    FResuming.reset();
    if (session->Resume(secureId, connection)) {
        FSession = session;
        return;
    }
    // Whoever knows the id but not the secret gets nothing, and the session is closed
    // to further guesses.
    session->End(u"refused to resume"_s, connection);
    refuseResume(u"wrong secure id for "_s + FResumingId, connection);
}

void SessionLink::refuseResume(const QString& reason, Connection& connection)
{
    connection.Note(u"resume-refused"_s, reason);
    // The client gets the release for an unknown session whether the id or the secret was wrong.
    connection.SendMessage(UnknownSessionRelease());
    connection.Close(u"session not resumed"_s);
}

SessionFactory SessionsFor(const DemoOptions& options)
{
    // One registry per factory, shared through the lambda's capture by every link it creates.
    auto registry = std::make_shared<SessionRegistry>();
    return [registry, mode = options.sessionMode, script = options.scenario](Connection& connection) {
        return std::make_unique<SessionLink>(registry, mode, script, connection);
    };
}

} // namespace demo
