#pragma once

#include "commands/boxes.h"
#include "commands/objectcommands.h"
#include "core/base/exceptions.h"
#include "core/threading/projectlock.h"
#include "protocol/logmask.h"
#include "protocol/wire.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

// The dispatch of server commands: turns a packet that ended a read of a send operation
// into the call of one handler and the answer that goes back as the next request.
// Every command name the client understands is a row of the one table in
// dispatcher.cpp.

// A parameter or list item that the server did not send. Handlers read parameters only
// through ZQParam, so a short list becomes this one error (and the preset answer stays)
// instead of an out-of-range read.
PELMORA_DECLARE_EXCEPTION(EZQParameterFehlt, EZQException);

// Any thread. Throws EZQParameterFehlt("Parameter nicht vorhanden") when index is outside
// the list.
QString ZQParam(const QStringList& params, int index);

namespace dispatch {
// Preset answer before any handler runs, and the answer of a handler that failed.
inline const QString Fehler = QStringLiteral("!FEHLER!");
// A command was dispatched but its handler answered nothing.
inline const QString FehlerNoResult = QStringLiteral("!FEHLER_NO_RESULT!");
// Tells the send operation to read the next packet without answering; never sent.
inline const QString& ReadTcpAgain = wire::ReadAgainMark;
inline const QString Caller = QStringLiteral("CTCP_vantor_SendeVorgang.tcp_process");
} // namespace dispatch

// What the dispatcher reaches in the session client, the keep-alive timer, the object
// controller, the boxes and the device services. An empty member is a service that is
// not there: a command routed to it keeps the preset answer "!FEHLER!", a query answers
// false, a notification is skipped.
struct ZQDispatchServices {
    using Handler = std::function<QString(const QStringList& params)>;
    using NamedHandler = std::function<QString(const QString& name, const QStringList& params)>;

    // Object controller; must outlive the dispatcher.
    IZQObjectCommands* Objects = nullptr;

    // Keep-alive timer.
    std::function<void()> ResetKeepAliveTimer;
    std::function<void()> SendResizeAgain;

    // Session client.
    std::function<void(bool)> SetIsTCPFunkProcessing;
    std::function<bool()> GetIsTCPFunkProcessing;
    // True while an operation holds the active slot.
    std::function<bool()> KommuniziertGerade;
    std::function<void(const QString& secureId)> SetReconnect;

    // The boxes that ask the user; must outlive the dispatcher.
    IZQBoxes* Boxes = nullptr;

    // Command handlers of the session client and the device services.
    Handler Get_Settings;
    Handler Set_Settings;
    Handler ClipBoard;
    Handler Pruefe_Resources;
    Handler Ordner_Pruefen;
    Handler Ordner_Loeschen;
    Handler Ordner_Inhalt;
    std::function<QString(const QString& p0)> File_Upload;
    Handler File_Download;
    Handler File_Auswahl;
    Handler File_Open;
    Handler Debug;
    NamedHandler BTTCPFunctions;
    Handler Testfunktionen;
    Handler Location;
    Handler Notification;

    // The pause before an idle reply is acted on; empty sleeps the calling thread.
    std::function<void(int millis)> Wait;
};

// The send operation a packet arrived in: what the dispatch tells it and asks of it.
struct ZQDispatchOperation {
    std::function<void(const QString& state)> SetSendState;
    std::function<void()> ResetStream;
    // A keep-alive poll (tstPing, tstPingAntwort): an idle reply to a poll must not
    // restart the poll's own timer.
    bool isPing = false;
};

struct ZQDispatchResult {
    // The packet was a command and its answer (Funktion_Antwort) goes back to the server.
    bool sendAnswer = false;
    QString Funktion;
    QString Funktion_Antwort;
    // The answer was the read-again mark: read the next packet without answering.
    bool readAgain = false;
    // The server released the session; nothing is sent any more.
    bool sessionEnded = false;
    // An idle reply ("*" or "Ign") ended the exchange.
    bool idleReply = false;
    // How the answer is secret (the stored credentials, a database value); logs show it
    // through ZQLog_MaskAnswerRequest.
    logmask::AnswerSecret answerSecret = logmask::AnswerSecret::None;
};

// One per session; Process runs on the worker task of the operation the packet arrived
// in and may block in a box, so several operations may dispatch at once. Extensions are
// registered at start-up, before the first Process; both are thread-safe.
class CZQCommandDispatcher {
public:
    explicit CZQCommandDispatcher(ZQDispatchServices services = {});

    // key is one of the extension names of the command table ("HAUPTMENUE",
    // "FINGERAUTH") or its prefix ("ZQFILE_"); false (and nothing registered) for any
    // other key.
    bool RegisterExtension(const QString& key, ZQDispatchServices::NamedHandler handler);

    ZQDispatchResult Process(const QString& packet, const ZQDispatchOperation& operation = {});

    const ZQDispatchServices& Services() const { return FServices; }
    // The registered handler for key, empty when there is none.
    ZQDispatchServices::NamedHandler Extension(const QString& key) const;

private:
    ZQDispatchServices FServices;
    mutable ZQMutex FExtensionsMutex;
    QHash<QString, ZQDispatchServices::NamedHandler> FExtensions;
};

// Registers the "ZQFILE_" file operations.
void ZQDispatch_RegisterFileFunctions(CZQCommandDispatcher& dispatcher);
