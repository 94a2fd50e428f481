// The exchange of one send operation: the request goes out, the reply is read packet by
// packet and each command is handed to the session, answers go back, and a broken line
// is waited out and the request repeated. Writing a request (and an upload) is in
// uploadsource.cpp, storing a download in downloadsink.cpp.

#include "net/sendevorgang.h"

#include "core/base/appinfo.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/language.h"
#include "core/files/fileops.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/threading/clock.h"
#include "net/pingtimer.h"
#include "net/sendevorgang_internal.h"
#include "net/tcpclient.h"
#include "protocol/logmask.h"

#include <QFile>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using sendevorgang_detail::exceptionMessage;
using sendevorgang_detail::isPingType;
using sendevorgang_detail::kLoggedReplyLength;
using sendevorgang_detail::rounded;
using sendevorgang_detail::Typ;

namespace {

const QString kCategory = u"TCP"_s;
const QString kCaller = u"CTCP_vantor_SendeVorgang"_s;
const QString kSessionEndTitel = u"Verbindung zum Server getrennt(OnSend)"_s;
const QString kSessionEndText = u"Aus Sicherheitsgründen wurde Ihre Sitzung automatisch beendet!"_s +
                                appinfo::LineMarker + u"Letzter Kommunikationsfehler:"_s + appinfo::LineMarker;
const QString kMaskiert = u"*****"_s;

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

QString exceptionClass(const std::exception_ptr& error)
{
    const QList<ZQExceptionLevel> chain = ZQExceptionChain(error);
    return chain.isEmpty() ? QString() : chain.first().className;
}

void sleepMillis(int millis)
{
    ZQClock_Sleep(millis);
}

} // namespace

QString ZQSendTypName(CTCP_vantor_Send_Typ type)
{
    switch (type) {
    case Typ::tstClusterSelect:
        return u"tstClusterSelect"_s;
    case Typ::tstConnect:
        return u"tstConnect"_s;
    case Typ::tstReconnect:
        return u"tstReconnect"_s;
    case Typ::tstOCDaten:
        return u"tstOCDaten"_s;
    case Typ::tstFunkAntwort:
        return u"tstFunkAntwort"_s;
    case Typ::tstRelease:
        return u"tstRelease"_s;
    case Typ::tstPing:
        return u"tstPing"_s;
    case Typ::tstPingAntwort:
        return u"tstPingAntwort"_s;
    case Typ::tstStream:
        return u"tstStream"_s;
    }
    return QString::number(static_cast<int>(type));
}

CTCP_vantor_SendeVorgang::CTCP_vantor_SendeVorgang(IZQSendSession& session, const QString& daten,
                                                   CTCP_vantor_Send_Typ stype, bool directSend)
    : send_type(stype), FSession(session)
{
    if (daten.isEmpty())
        throw EZQException(u"Keine Daten für Übertragung angegeben!"_s);
    send_lfd = FSession.GetNewCommID();
    send_data = daten;
    send_state = u"Create"_s;
    log(u"SendeVorgang erstellt: "_s + DebugBez());
    if (directSend)
        FErgebnis = Sende();
}

CTCP_vantor_SendeVorgang::~CTCP_vantor_SendeVorgang()
{
    try {
        stream_reset();
        releaseSlot();
    } catch (...) {
        // A destructor must not throw; the slot is the session's and it survives us.
    }
}

void CTCP_vantor_SendeVorgang::SetStreamData(CTCP_vantor_FileStream_Typ fstype, std::unique_ptr<QFile> fs,
                                             const QString& fsDatei)
{
    stream_reset();
    file_stream_type = fstype;
    file_stream = std::move(fs);
    file_stream_datei = fsDatei;
}

void CTCP_vantor_SendeVorgang::stream_reset()
{
    file_stream_type = CTCP_vantor_FileStream_Typ::tfstNone;
    file_stream.reset();
    if (!file_stream_datei.isEmpty()) {
        QFile::remove(file_stream_datei);
        file_stream_datei.clear();
    }
}

QString CTCP_vantor_SendeVorgang::DebugBez() const
{
    QString text;
    try {
        text = QString::number(send_lfd) + u"-"_s + ZQSendTypName(send_type);
        if (!Funktion.isEmpty())
            text += u"F("_s + Funktion + u"):"_s + QString::number(Funktion_Antwort.size());
        else
            text += u"/D:"_s + QString::number(send_data.size());
        text += u"/S:"_s + send_state + u"**"_s;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        text += u"/Exc("_s + exceptionClass(error) + u"):"_s + exceptionMessage(error);
    }
    return text;
}

void CTCP_vantor_SendeVorgang::log(const QString& text) const
{
    ZQDebug_Write(kCategory, kCaller, text);
}

QString CTCP_vantor_SendeVorgang::maskedForLog(const QString& daten) const
{
    if (FDatenGeheim)
        return kMaskiert;
    return ZQLog_MaskSecureId(ZQLog_MaskAnswerRequest(ZQLog_MaskForLog(daten), FAntwortGeheim),
                              FSession.GetReconnectSecID());
}

bool CTCP_vantor_SendeVorgang::isStatusCommand(const QString& packet)
{
    return wire::CommandName(packet) == u"STATUS"_s;
}

void CTCP_vantor_SendeVorgang::discardOrphanedData()
{
    // What an exchange given up at the program's end left unread must not pass for the
    // release's reply.
    FAssembler.Clear();
    IZQWireConnection& client = FSession.Connection();
    try {
        for (int piece = 0; piece < 1024; ++piece)
            client.ReadSome(0.0, ReadPiece);
    } catch (...) {
        // Nothing more has arrived (or the line is gone, which the write will tell).
    }
}

void CTCP_vantor_SendeVorgang::awaitReleaseAnswer()
{
    // The server confirms the release with one packet; it is read (not dispatched: the
    // session is over) so that the server sees its reply taken before the line closes.
    const double ende = ZQUtils_Laufzeit() + ReleaseReplyWait;
    try {
        for (;;) {
            const double rest = ende - ZQUtils_Laufzeit();
            if (rest <= 0) {
                log(u"RELEASE: keine Antwort"_s);
                return;
            }
            bool timedOut = false;
            if (const std::optional<QString> packet = nextPacket(rest, ReadPiece, timedOut)) {
                log(u"C<--S (RELEASE) "_s + ZQLog_MaskForLog(*packet).left(kLoggedReplyLength));
                FSession.Connection().Unread(FAssembler.TakeRemainder());
                return;
            }
        }
    } catch (const EZQAbort&) {
        throw;
    } catch (...) {
        // A server that closes the line at once has released the session too.
        log(u"RELEASE: "_s + exceptionMessage(std::current_exception()));
    }
}

bool CTCP_vantor_SendeVorgang::connected(CTCP_vantor_Send_Typ type)
{
    return FSession.GetTcpConnected(type);
}

bool CTCP_vantor_SendeVorgang::connected()
{
    return connected(send_type);
}

void CTCP_vantor_SendeVorgang::setError(const QString& meldung)
{
    fehler = true;
    fehler_meld = meldung;
}

void CTCP_vantor_SendeVorgang::endSession(const QString& meldung)
{
    ZQMain_Beende_Session(kSessionEndTitel, kSessionEndText + meldung, true);
}

void CTCP_vantor_SendeVorgang::releaseSlot()
{
    if (FSession.GetActiveVorgang() == this)
        FSession.SetActiveVorgang(this, false);
}

bool CTCP_vantor_SendeVorgang::waitForSlot(bool ohneWarten)
{
    const bool release = send_type == Typ::tstRelease;
    if (FSession.GetActiveVorgang() == this)
        return true;
    for (;;) {
        if (FSession.SetActiveVorgang(this, true))
            return true;
        if (ohneWarten || (ZQMain_Beenden() && !release))
            return false;
        sleepMillis(WaitStepMillis);
    }
}

double CTCP_vantor_SendeVorgang::progressThreshold() const
{
    return ZQMain_GetStatus().text.isEmpty() ? ProgressAfterEmptyStatus : ProgressAfterStatus;
}

bool CTCP_vantor_SendeVorgang::checkCertificate()
{
    const CTCP_SSL_Info info = FSession.Connection().SSLInfo();
    const QString serial = ZQCert_Normalised(info.x509_serial);
    const QString fingerprint = ZQCert_Normalised(info.x509_fingerprint);
    if (ZQCert_PinAccepted(serial, fingerprint, FSession.Connection().PeerHost()) || !connected())
        return true;
    const QChar lm = appinfo::LineMarker;
    log(u"Serverzertifikat ungültig! serial="_s + lm + info.x509_serial + lm + u"->"_s + lm + serial + lm +
        u" fingerpint="_s + lm + info.x509_fingerprint + lm + u"->"_s + lm + fingerprint + lm);
    releaseSlot();
    setError(u"Serverzertifikat ungültig!"_s);
    endSession(fehler_meld);
    return false;
}

bool CTCP_vantor_SendeVorgang::Sende()
{
    ZQJumpScope scope(kCaller + u".Sende"_s);
    send_state = u"SendV"_s;
    if (ZQMain_Beenden() && send_type != Typ::tstRelease)
        return false;

    bool ok = false;
    bool wiederholung = false;
    try {
        ok = sendRound(wiederholung);
    } catch (const EZQAbort&) {
        ok = false;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        QString verbunden;
        try {
            verbunden = u"TCP-Verbunden?: "_s + boolText(connected()) + u" TCP-Verbunden(Rec)?: "_s +
                        boolText(connected(Typ::tstConnect)) + u" "_s;
        } catch (...) {
            // The session may be what failed; the message still gets logged.
        }
        setError(exceptionMessage(error));
        log(DebugBez() + u" "_s + verbunden + exceptionMessage(error) + u" (C:"_s + exceptionClass(error) + u")"_s);
        ok = false;
    }

    try {
        releaseSlot();
        if (!ok && !ZQMain_Beenden() && send_type != Typ::tstClusterSelect && send_type != Typ::tstReconnect)
            endSession(fehler_meld);
    } catch (...) {
        // Nothing leaves Sende: the end of a session is the shell's matter from here on.
    }
    return ok;
}

// Steps 2 to 9 of an exchange: certificate, slot, send, and after a failure the wait for
// a resumed session and the repeat. Returns the result; the caller releases the slot.
bool CTCP_vantor_SendeVorgang::sendRound(bool& wiederholung)
{
    const bool release = send_type == Typ::tstRelease;
    for (;;) {
        if (send_type != Typ::tstRelease && send_type != Typ::tstPing && !checkCertificate())
            return false;

        // A poll finds out at once whether the line is free; anything else waits its turn.
        const bool erhalten = waitForSlot(send_type == Typ::tstPing && !wiederholung);
        if ((ZQMain_Beenden() && !release) || !erhalten)
            return send_type == Typ::tstPing;

        log(u" Sende Daten (nochmal?"_s + boolText(wiederholung) + u")..."_s);
        CTCP_vantor_PingTimer* timer = FSession.PingTimer();
        if (!isPingType(send_type) && timer)
            timer->ResetTimer();

        const bool ok = tcp_send();
        if (wiederholung && ok && timer)
            ZQTask_QueueToMain(kCaller + u".Sende|PingStart"_s, [timer] { timer->Start(); });
        releaseSlot();

        if (ZQMain_Beenden() && !release) {
            setError(u"Session-Ende"_s);
            return false;
        }
        if (ok)
            return true;
        if (send_type == Typ::tstClusterSelect || send_type == Typ::tstConnect || send_type == Typ::tstReconnect ||
            release)
            return false;

        // What the broken line left behind belongs to no later packet: a partial download
        // is dropped (the repeat brings it whole) and unread bytes are forgotten. An
        // upload keeps its file, which the repeat sends from the start.
        if (file_stream_type == CTCP_vantor_FileStream_Typ::tfstDownload)
            stream_reset();
        FAssembler.Clear();
        if (FWiederholungen >= MaxRepeats) {
            log(u" >> Fehler >> keine weitere Wiederholung nach "_s + QString::number(FWiederholungen));
            return false;
        }

        send_state = u"SendV_Wait4Rec"_s;
        log(u" >> Fehler >> Wait4Reconnect..."_s);
        if (timer)
            ZQTask_QueueToMain(kCaller + u".Sende|PingStop"_s, [timer] { timer->Stop(); });
        sleepMillis(WaitStepMillis);
        // A request that found the line down never touched it: the line is already being
        // resumed, and closing it now would break the resume's own new connection.
        const bool mayHaveReached = FMayHaveReached;
        if (mayHaveReached && connected(Typ::tstConnect))
            FSession.Disconnect();
        if (!FSession.GetTryReconnect())
            return false;
        while (!connected() && !ZQMain_Beenden())
            sleepMillis(WaitStepMillis);
        log(mayHaveReached ? u" >> Connected again >> Send REPEAT"_s : u" >> Connected again >> Send"_s);
        if (!connected())
            return false;
        // Only what the server may have seen goes as a repeat: the server answers that
        // from what it did, and takes anything else as new.
        if (mayHaveReached) {
            sleepMillis(PauseBeforeRepeatMillis);
            send_data = wire::RepeatText(send_data);
        }
        wiederholung = true;
        ++FWiederholungen;
    }
}

bool CTCP_vantor_SendeVorgang::tcp_send()
{
    ZQJumpScope scope(kCaller + u".tcp_send"_s, true);
    if (send_type == Typ::tstRelease)
        discardOrphanedData();
    for (;;) {
        if (!tcp_write())
            return false;
        if (send_type == Typ::tstRelease) {
            awaitReleaseAnswer();
            return true;
        }
        if (ZQMain_Beenden())
            return true;

        for (;;) {
            read_Paket_Size = 0;
            if (!tcp_read())
                return false;
            if (ZQMain_Beenden())
                return true;
            if (Funktion_Antwort != wire::ReadAgainMark)
                break;
            Funktion_Antwort.clear();
            // The server goes on with this exchange, so the rest of it must be read by us
            // even for a poll: another reader would take our packets.
            if (!waitForSlot(false))
                return false;
        }

        if (Funktion_Antwort.isEmpty()) {
            releaseSlot();
            return true;
        }
        send_data = wire::CommandAnswerText(Funktion, Funktion_Antwort);
        FDatenGeheim = false;
        send_type = isPingType(send_type) ? Typ::tstPingAntwort : Typ::tstFunkAntwort;
        send_state = u"SendV_sendAntwort"_s;
        Funktion_Antwort.clear();
        // Without the slot another exchange may own the line; only an ending program
        // lets the wait give up, and then the answer is not wanted any more.
        if (!waitForSlot(false))
            return false;
    }
}

std::optional<QString> CTCP_vantor_SendeVorgang::nextPacket(double timeout, int maxLen, bool& timedOut)
{
    if (const std::optional<QByteArrayView> raw = nextMessage(timeout, maxLen, timedOut))
        return wire::Decode(*raw);
    return std::nullopt;
}

std::optional<QByteArrayView> CTCP_vantor_SendeVorgang::nextMessage(double timeout, int maxLen, bool& timedOut)
{
    timedOut = false;
    if (std::optional<QByteArrayView> raw = FAssembler.NextRaw())
        return raw;
    try {
        const QByteArray piece = FSession.Connection().ReadSome(timeout, maxLen);
        FEmpfangen += piece.size();
        FAssembler.Feed(piece);
    } catch (const EZQReadTimeout&) {
        timedOut = true;
        return std::nullopt;
    }
    return FAssembler.NextRaw();
}

bool CTCP_vantor_SendeVorgang::tcp_read()
{
    ZQJumpScope scope(kCaller + u".tcp_read"_s, true);
    // Keep-alives, size announcements and resume status texts are followed by another
    // read; a loop instead of recursion, since a busy server may send any number of them.
    for (;;) {
        std::optional<QString> packet = tcp_read_paket();
        if (!packet)
            return false;

        if (wire::IsAlivePing(*packet)) {
            log(u"C<--S * (Alive-Ping vom Server)"_s);
            continue;
        }
        if (const std::optional<qint64> size = wire::SizeAnnouncement(*packet)) {
            log(u"C<--S @ TCP_Paket ("_s + QString::number(*size) + u")"_s);
            read_Paket_Size = *size;
            continue;
        }

        if (send_type == Typ::tstReconnect) {
            const wire::ResumeReply reply = wire::ParseResumeReply(*packet);
            // The new secure id opens the session once more: it never reaches a log.
            log(u"<-S (REC) "_s + (reply.kind == wire::ResumeReplyKind::Ok
                                       ? packet->left(packet->size() - reply.text.size()) + kMaskiert
                                       : *packet));
            switch (reply.kind) {
            case wire::ResumeReplyKind::Status:
                ZQMain_SetStatusZusatz(ZQSprache_GetText(u"WAITING_FOR"_s, reply.text));
                continue;
            case wire::ResumeReplyKind::GetSecureId: {
                // Answered on this same read loop: a server that asks again and again is
                // answered again, without the stack growing.
                const QString secureId = FSession.GetReconnectSecID();
                send_data = wire::SecureIdText(secureId);
                FDatenGeheim = !secureId.isEmpty();
                if (!tcp_write())
                    return false;
                continue;
            }
            case wire::ResumeReplyKind::Ok:
                releaseSlot();
                ZQMain_SetStatusBanner(ZQSprache_GetText(u"RECOVERED"_s, u"SESSION"_s), RecoveredShownMillis);
                FSession.SetReconnect(reply.text);
                return true;
            case wire::ResumeReplyKind::Release:
                break;
            case wire::ResumeReplyKind::Failed:
                return false;
            }
        }

        if (ZQDebug_Enabled(kCategory)) {
            // Masked whole, then cut: a cut packet hides where its fields end.
            const QString shown = ZQLog_MaskForLog(*packet);
            log(u"C<--S "_s + (shown.size() > kLoggedReplyLength ? shown.left(kLoggedReplyLength) + u"..."_s : shown));
        }
        const bool uploadOffen = file_stream_type == CTCP_vantor_FileStream_Typ::tfstUpload;
        // A status command is followed by more packets of this exchange: no other
        // operation may take the line and read them.
        if (!isStatusCommand(*packet))
            releaseSlot();
        if (!ZQMain_Beenden()) {
            if (uploadOffen)
                stream_reset();
            tcp_process(*packet);
        }
        return true;
    }
}

QString CTCP_vantor_SendeVorgang::readErrorText(const std::exception_ptr& error)
{
    const QChar lm = appinfo::LineMarker;
    const bool connect = send_type == Typ::tstConnect;
    QString meldung = (connect ? u"Unerwarteter Fehler bei Verbindungsanfrage."_s
                               : u"Unerwarteter Fehler beim Empfangen der Daten."_s) +
                      lm + u"Fehler: "_s + exceptionMessage(error) + u"(C:"_s + exceptionClass(error) + u")"_s;
    if (connect)
        meldung += lm + lm + u"Verbindungsaufbau-Protokoll:"_s + lm + FSession.Connection().ConnProt();
    return meldung;
}

QString CTCP_vantor_SendeVorgang::receiveProgressText(qint64 received, double elapsed, bool nothingNew,
                                                      const QString& sizeSuffix, double secondsLeft) const
{
    const qint64 rate = elapsed > 0 ? rounded(static_cast<double>(received) / elapsed) : 0;
    QString text;
    if (received > 1024 && rate > 0) {
        text = u"Empfange Daten @ "_s + ZQFile_GroesseText(rate) + u"/s"_s + appinfo::LineMarker +
               ZQFile_GroesseText(received) + sizeSuffix;
    } else if (send_was_stream || ZQMain_GetStatus().text.isEmpty() || (nothingNew && elapsed > 5)) {
        text = ZQSprache_GetText(u"WAIT_FOR_SERVER"_s);
    }
    if (nothingNew && elapsed > 10)
        text += appinfo::LineMarker + u"Timeout in "_s + QString::number(rounded(secondsLeft)) + u" Sekunden"_s;
    return text;
}

std::optional<QString> CTCP_vantor_SendeVorgang::tcp_read_paket()
{
    fehler = false;
    send_state = u"SendV_read"_s;

    const double readStart = ZQUtils_Laufzeit();
    QString sizeSuffix;
    double nextUpdate = readStart + progressThreshold();
    if (read_Paket_Size > 0) {
        sizeSuffix = u"/"_s + ZQFile_GroesseText(read_Paket_Size);
        nextUpdate = readStart;
    }
    const int timeoutSeconds = send_type == Typ::tstReconnect ? ReadTimeoutResume
                               : send_was_stream              ? ReadTimeoutAfterUpload
                                                              : ReadTimeout;
    double start = readStart;
    double interval = nextUpdate - readStart;
    const qint64 empfangenAmAnfang = FEmpfangen;
    qint64 receivedAtUpdate = 0;
    qint64 downloadEmpfangen = 0;
    bool progressShown = false;
    bool timedOut = true; // the first round checks the end and the time-out too
    std::optional<QString> packet;
    IZQWireConnection& client = FSession.Connection();
    FBlockLesen = true;

    for (;;) {
        if (ZQMain_Beenden()) {
            setError(u"Session-Ende"_s);
            break;
        }
        // As long as bytes keep coming the packet is on its way: the time-out counts the
        // silence since the last bytes (start moves with every read that brought some).
        if (timedOut && ZQUtils_Laufzeit() - start > timeoutSeconds) {
            log(DebugBez() + u"**R READ_TIMEOUT"_s);
            setError(u"Zeitüberschreitung beim Empfangen der Daten"_s);
            break;
        }

        const double now = ZQUtils_Laufzeit();
        const bool download = downloadOpen();
        const qint64 received = download ? downloadEmpfangen : FEmpfangen - empfangenAmAnfang;
        if (now >= nextUpdate) {
            interval = ProgressInterval;
            nextUpdate = now + interval;
            const QString text = receiveProgressText(received, now - readStart, received == receivedAtUpdate,
                                                     sizeSuffix, timeoutSeconds - (now - start));
            receivedAtUpdate = received;
            if (!text.isEmpty()) {
                ZQMain_SetStatusZusatz(text);
                progressShown = true;
            }
        }

        try {
            const bool blockweise = download && read_Paket_Size > 0 && FBlockLesen;
            // Large blocks whatever is left of the file: what a block brings beyond the
            // download's packets stays with the assembler for the next packet.
            const int maxLen = blockweise ? DownloadBlockRead : ReadPiece;
            const double readTimeout =
                blockweise ? DownloadBlockTimeout : std::clamp(nextUpdate - ZQUtils_Laufzeit(), 0.01, interval);
            const qint64 vorher = FEmpfangen;
            const std::optional<QByteArrayView> raw = nextMessage(readTimeout, maxLen, timedOut);
            if (FEmpfangen != vorher)
                start = ZQUtils_Laufzeit();
            if (timedOut && blockweise) {
                log(u"**R BLOCKLESEN BEENDEN @ "_s + QString::number(received));
                FBlockLesen = false;
            }
            if (!raw)
                continue;
            // A download's data goes from the line to the file without becoming text.
            if (download) {
                if (const std::optional<QByteArrayView> data = wire::DownloadDataBytes(*raw)) {
                    start = ZQUtils_Laufzeit();
                    if (!writeDownloadData(*raw, *data, downloadEmpfangen))
                        break;
                    continue;
                }
            }
            packet = wire::Decode(*raw);
        } catch (const EZQAbort&) {
            throw;
        } catch (...) {
            setError(readErrorText(std::current_exception()));
            packet.reset();
            break;
        }

        const wire::PacketKind kind = wire::Classify(*packet);
        const bool downloadArt = kind == wire::PacketKind::DownloadStart || kind == wire::PacketKind::DownloadData ||
                                 kind == wire::PacketKind::DownloadEnd || kind == wire::PacketKind::DownloadOther;
        if (downloadArt || downloadOpen()) {
            start = ZQUtils_Laufzeit();
            bool weiter = false;
            try {
                weiter = handleDownloadPacket(*packet, kind, downloadEmpfangen);
            } catch (const EZQAbort&) {
                throw;
            } catch (...) {
                setError(readErrorText(std::current_exception()));
            }
            packet.reset();
            if (!weiter)
                break;
            continue;
        }
        break;
    }

    // Whatever arrived behind the packet belongs to the next read on this connection.
    client.Unread(FAssembler.TakeRemainder());
    read_Paket_Size = 0;
    if (progressShown && !ZQMain_Beenden())
        ZQMain_SetStatusZusatz(u"*"_s);
    if (!packet && !fehler)
        setError(u"Keine Daten erhalten..."_s);
    if (fehler)
        return std::nullopt;
    return packet;
}

void CTCP_vantor_SendeVorgang::tcp_process(const QString& packet)
{
    FSession.Process(*this, packet);
}
