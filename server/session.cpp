#include "server/session.h"

#include "protocol/wire.h"
#include "server/connection.h"
#include "server/demoapp.h"
#include "server/packets.h"
#include "server/sessionregistry.h"

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

const QString kSetSettings = u"FUNK"_s + wire::FieldSep + u"SET_SETTINGS"_s + wire::FieldSep;

// Sets the session's connection for the length of one call.
class Using {
public:
    Using(Connection*& slot, Connection& connection) : FSlot(slot) { FSlot = &connection; }
    ~Using() { FSlot = nullptr; }
    Using(const Using&) = delete;
    Using& operator=(const Using&) = delete;

private:
    Connection*& FSlot;
};

} // namespace

Session::Session(std::shared_ptr<SessionRegistry> registry, std::shared_ptr<const Scenario> script)
    : FRegistry(std::move(registry)), FRunner(script ? std::make_unique<ScenarioRunner>(std::move(script)) : nullptr)
{
}

Session::~Session() = default;

Session::Outcome Session::Begin(const QString& message, Connection& connection)
{
    const std::lock_guard lock(FMutex);
    const Using use(FConnection, connection);
    FOwner = connection.Id();
    if (FRunner) {
        Note(u"session-start"_s, u"scenario"_s);
        return dispatch(message);
    }
    const QString id = FRegistry->NewSessionId();
    Note(u"session-start"_s, id);
    // The session settings, then the demo application's windows.
    startCommands(SessionSettings(id, SessionRegistry::NewSecureId()) + DemoApplication());
    return Outcome::Handled;
}

Session::Outcome Session::serve(Connection& connection, const std::function<Outcome()>& body)
{
    const std::lock_guard lock(FMutex);
    if (FEnded)
        return Outcome::Ended;
    if (FOwner != connection.Id())
        return Outcome::Moved;
    const Using use(FConnection, connection);
    return body();
}

Session::Outcome Session::Handle(const QString& message, Connection& connection)
{
    return serve(connection, [&] { return dispatch(message); });
}

Session::Outcome Session::HandleUploadBlock(QByteArrayView base64, Connection& connection)
{
    return serve(connection, [&] {
        // A running scenario sees every message, upload blocks included.
        if (FRunner && !FRunner->Finished())
            return dispatch(u"FILESEND_DATEN:"_s + wire::Decode(base64));
        addUploadBlock(base64);
        return Outcome::Handled;
    });
}

void Session::addUploadBlock(QByteArrayView base64)
{
    // Blocks carry no reply; the closing request after "FILESEND_ENDE" gets one.
    if (!FUpload.Open())
        Note(u"unexpected"_s, u"upload block outside an upload"_s);
    else if (!FUpload.Add(base64))
        Note(u"upload-error"_s, u"block is no Base64"_s);
}

bool Session::Resume(const QString& offeredSecureId, Connection& connection)
{
    const std::lock_guard lock(FMutex);
    if (FEnded || FSecureId.isEmpty() || offeredSecureId != FSecureId)
        return false;
    const Using use(FConnection, connection);
    // A script may keep the client waiting for the acceptance, as a busy server does.
    if (const int hold = FRunner ? FRunner->TakeResumeHold() : 0; hold > 0) {
        Note(u"resume-held"_s, QString::number(hold));
        Pause(hold);
    }
    // A secure id opens the session once: whoever saw it cannot take the session later.
    FSecureId = SessionRegistry::NewSecureId();
    FOwner = connection.Id();
    Note(u"resume"_s, FId);
    send(wire::JoinFields({u"RECONNECT"_s, u"OK"_s}, wire::FieldSep) + FSecureId);
    return true;
}

void Session::Detach(quint64 connectionId)
{
    const std::lock_guard lock(FMutex);
    if (FOwner == connectionId)
        FOwner = 0;
}

void Session::End(const QString& reason, Connection& connection)
{
    const std::lock_guard lock(FMutex);
    const Using use(FConnection, connection);
    end(reason);
}

void Session::end(const QString& reason)
{
    if (FEnded)
        return;
    FEnded = true;
    FOwner = 0;
    if (!FId.isEmpty())
        FRegistry->Forget(FId, this);
    Note(u"session-end"_s, (FId.isEmpty() ? QString() : FId + u": "_s) + reason);
}

Session::Outcome Session::dispatch(const QString& message)
{
    const QString request = WithoutRepeat(message, nullptr);
    if (!FRunner || FRunner->Finished())
        return serveStandard(request);
    switch (FRunner->OnRequest(message, request, *this)) {
    case ScenarioRunner::Result::Waiting:
    case ScenarioRunner::Result::Done:
        return Outcome::Handled;
    case ScenarioRunner::Result::Cut:
        FOwner = 0;
        if (FId.isEmpty() || FSecureId.isEmpty())
            Note(u"note"_s, u"the session has not sent an id and a secure id: it cannot be resumed"_s);
        FConnection->Close(u"cut by the scenario"_s);
        return Outcome::Handled;
    case ScenarioRunner::Result::Failed:
        end(u"scenario failed"_s);
        FConnection->Close(u"scenario failed"_s);
        return Outcome::Ended;
    case ScenarioRunner::Result::Stopped:
        FConnection->Close(u"server stopping"_s);
        return Outcome::Handled;
    }
    return Outcome::Handled;
}

Session::Outcome Session::serveStandard(const QString& request)
{
    if (IsPoll(request)) {
        send(IdleReply());
    } else if (request == wire::ReleaseText()) {
        // The client waits for exactly one packet before it closes the connection.
        send(IdleReply());
        Note(u"release"_s, FId);
        end(u"released"_s);
        return Outcome::Ended;
    } else if (wire::IsUploadRequest(request)) {
        Note(u"upload"_s, FUpload.Finish());
        send(IdleReply());
    } else if (const QByteArray bytes = wire::Encode(request); wire::UploadDataBytes(bytes)) {
        addUploadBlock(*wire::UploadDataBytes(bytes));
    } else if (request == u"FILESEND_START"_s) {
        FUpload.Start();
    } else if (request == u"FILESEND_ENDE"_s) {
        // The closing request follows as a message of its own.
    } else if (request.startsWith(u"FUNK"_s + wire::FieldSep)) {
        commandAnswer(request);
    } else if (request.startsWith(u"OC"_s + wire::FieldSep)) {
        userEvent(request);
    } else {
        // Every request waits for a reply; an idle one lets the client go on.
        Note(u"unexpected"_s, request);
        send(IdleReply());
    }
    return Outcome::Handled;
}

void Session::commandAnswer(const QString& request)
{
    if (!FAwaiting.isEmpty() && CommandName(request) == FAwaiting) {
        FCommands = DemoFollowUp(FAwaiting, wire::SplitFields(request).value(2)) + FCommands;
        sendNextCommand();
        return;
    }
    Note(u"unexpected"_s, request);
    send(IdleReply());
}

void Session::userEvent(const QString& request)
{
    const QStringList fields = wire::SplitFields(request);
    const QString name = fields.value(1);
    if (!FAwaiting.isEmpty()) {
        // A second command must not take the place of the one whose answer is coming.
        Note(u"busy"_s, u"awaiting the answer to "_s + FAwaiting);
        send(IdleReply());
        return;
    }
    if (name != u"BENCH_CMD"_s && name != u"BENCH_DOWNLOAD"_s) {
        // An ordinary user event: the demo answers it with what it changes, if anything.
        startCommands(DemoEvent(request.mid(3).chopped(1)));
        return;
    }
    if (name == u"BENCH_CMD"_s) {
        startCommands({CommandPacket(u"GET_SETTINGS"_s, {u"LOCAL_TIME"_s})});
        return;
    }
    bool ok = false;
    const qint64 size = fields.value(2).toLongLong(&ok);
    if (!ok || size < 0) {
        Note(u"unexpected"_s, u"download size is no byte count: "_s + fields.value(2));
        send(IdleReply());
        return;
    }
    const QString sent = StreamDownload(size, [this](QByteArray message) {
        return !FConnection->CloseRequested() && FConnection->SendMessageBytes(std::move(message));
    });
    if (sent.isEmpty())
        return;
    Note(u"download"_s, sent);
    startCommands({CommandPacket(u"FILE_DOWNLOAD"_s, {u"bench.bin"_s})});
}

void Session::startCommands(const QStringList& packets)
{
    FCommands = packets;
    sendNextCommand();
}

void Session::sendNextCommand()
{
    // "STATUS" gets no answer: the client reads on, so the next command follows at once.
    // A pause holds the next command back while the client shows the status.
    while (!FCommands.isEmpty()) {
        const QString packet = FCommands.takeFirst();
        if (const std::optional<int> ms = PauseOf(packet)) {
            if (!Pause(*ms))
                return;
            continue;
        }
        if (CommandName(packet) == u"STATUS"_s) {
            send(packet);
            continue;
        }
        FAwaiting = CommandName(packet);
        send(packet);
        return;
    }
    // Nothing left to ask: the exchange ends with the idle reply.
    FAwaiting.clear();
    send(IdleReply());
}

bool Session::send(const QString& text)
{
    if (FConnection->CloseRequested())
        return false;
    learn(text);
    return FConnection->SendMessage(text);
}

void Session::learn(const QString& packet)
{
    if (!packet.startsWith(kSetSettings))
        return;
    std::optional<wire::CommandPacket> command;
    try {
        command = wire::ParseCommand(packet);
    } catch (const EZQException&) {
        return; // a parameter block the client cannot read changes nothing there either
    }
    if (!command)
        return;
    const QStringList& params = command->params;
    if (params.value(0) == u"ZQ_SESSION_ID"_s) {
        setId(params.value(1));
    } else if (params.value(0) == u"TCP_RECONNECT"_s) {
        // As the client takes it: "AKTIV" needs the fourth parameter, an empty one turns
        // resumption off like "INAKTIV".
        if (params.value(1) == u"AKTIV"_s && params.size() >= 4)
            FSecureId = params.at(3);
        else if (params.value(1) == u"INAKTIV"_s)
            FSecureId.clear();
    }
}

void Session::setId(const QString& id)
{
    if (id == FId)
        return;
    if (!FId.isEmpty())
        FRegistry->Forget(FId, this);
    FId = id;
    if (!FId.isEmpty()) {
        FRegistry->Register(FId, shared_from_this());
        Note(u"session-id"_s, FId);
    }
}

void Session::Send(const QString& text)
{
    send(text);
}

bool Session::Pause(int ms)
{
    return FConnection->Pause(ms);
}

void Session::Note(const QString& event, const QString& text)
{
    FConnection->Note(event, text);
}

std::pair<QString, QString> Session::NewIdentity()
{
    return {FRegistry->NewSessionId(), SessionRegistry::NewSecureId()};
}

} // namespace demo
