#include "net/sendevorgang.h"

#include "core/base/appinfo.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/diagnostics/language.h"
#include "core/files/fileops.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "core/threading/clock.h"
#include "net/pingtimer.h"
#include "net/tcpclient.h"
#include "protocol/logmask.h"

#include <QDateTime>
#include <QDir>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCategory = u"TCP"_s;
const QString kCaller = u"CTCP_vantor_SendeVorgang"_s;
const QString kSessionEndTitel = u"Verbindung zum Server getrennt(OnSend)"_s;
const QString kSessionEndText = u"Aus Sicherheitsgründen wurde Ihre Sitzung automatisch beendet!"_s +
                                appinfo::LineMarker + u"Letzter Kommunikationsfehler:"_s + appinfo::LineMarker;
constexpr int kLoggedReplyLength = 300;
const QString kMaskiert = u"*****"_s;

using Typ = CTCP_vantor_Send_Typ;

bool isPingType(Typ t)
{
    return t == Typ::tstPing || t == Typ::tstPingAntwort;
}

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

QString exceptionClass(const std::exception_ptr& error)
{
    const QList<ZQExceptionLevel> chain = ZQExceptionChain(error);
    return chain.isEmpty() ? QString() : chain.first().className;
}

QString exceptionMessage(const std::exception_ptr& error)
{
    const QList<ZQExceptionLevel> chain = ZQExceptionChain(error);
    return chain.isEmpty() ? QString() : chain.first().message;
}

// Rounding half to even, as everywhere in the program.
qint64 rounded(double value)
{
    return static_cast<qint64>(std::nearbyint(value));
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
        slotFreigeben();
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

QString CTCP_vantor_SendeVorgang::logDaten(const QString& daten) const
{
    if (FDatenGeheim)
        return kMaskiert;
    return ZQLog_MaskSecureId(ZQLog_MaskAnswerRequest(ZQLog_MaskForLog(daten), FAntwortGeheim),
                              FSession.GetReconnectSecID());
}

bool CTCP_vantor_SendeVorgang::istStatusBefehl(const QString& packet)
{
    return wire::CommandName(packet) == u"STATUS"_s;
}

void CTCP_vantor_SendeVorgang::verwaisteDatenVerwerfen()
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

void CTCP_vantor_SendeVorgang::releaseAntwortAbwarten()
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
            if (const std::optional<QString> packet = naechstesPaket(rest, ReadPiece, timedOut)) {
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

void CTCP_vantor_SendeVorgang::fehlerSetzen(const QString& meldung)
{
    fehler = true;
    fehler_meld = meldung;
}

void CTCP_vantor_SendeVorgang::sitzungBeenden(const QString& meldung)
{
    ZQMain_Beende_Session(kSessionEndTitel, kSessionEndText + meldung, true);
}

void CTCP_vantor_SendeVorgang::slotFreigeben()
{
    if (FSession.GetActiveVorgang() == this)
        FSession.SetActiveVorgang(this, false);
}

bool CTCP_vantor_SendeVorgang::warteAufSlot(bool ohneWarten)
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

bool CTCP_vantor_SendeVorgang::zertifikatPruefen()
{
    const CTCP_SSL_Info info = FSession.Connection().SSLInfo();
    const QString serial = ZQCert_Normalised(info.x509_serial);
    const QString fingerprint = ZQCert_Normalised(info.x509_fingerprint);
    if (ZQCert_PinAccepted(serial, fingerprint, FSession.Connection().PeerHost()) || !connected())
        return true;
    const QChar lm = appinfo::LineMarker;
    log(u"Serverzertifikat ungültig! serial="_s + lm + info.x509_serial + lm + u"->"_s + lm + serial + lm +
        u" fingerpint="_s + lm + info.x509_fingerprint + lm + u"->"_s + lm + fingerprint + lm);
    slotFreigeben();
    fehlerSetzen(u"Serverzertifikat ungültig!"_s);
    sitzungBeenden(fehler_meld);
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
        ok = sendeRunde(wiederholung);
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
        fehlerSetzen(exceptionMessage(error));
        log(DebugBez() + u" "_s + verbunden + exceptionMessage(error) + u" (C:"_s + exceptionClass(error) + u")"_s);
        ok = false;
    }

    try {
        slotFreigeben();
        if (!ok && !ZQMain_Beenden() && send_type != Typ::tstClusterSelect && send_type != Typ::tstReconnect)
            sitzungBeenden(fehler_meld);
    } catch (...) {
        // Nothing leaves Sende: the end of a session is the shell's matter from here on.
    }
    return ok;
}

// Steps 2 to 9 of an exchange: certificate, slot, send, and after a failure the wait for
// a resumed session and the repeat. Returns the result; the caller releases the slot.
bool CTCP_vantor_SendeVorgang::sendeRunde(bool& wiederholung)
{
    const bool release = send_type == Typ::tstRelease;
    for (;;) {
        if (send_type != Typ::tstRelease && send_type != Typ::tstPing && !zertifikatPruefen())
            return false;

        // A poll finds out at once whether the line is free; anything else waits its turn.
        const bool erhalten = warteAufSlot(send_type == Typ::tstPing && !wiederholung);
        if ((ZQMain_Beenden() && !release) || !erhalten)
            return send_type == Typ::tstPing;

        log(u" Sende Daten (nochmal?"_s + boolText(wiederholung) + u")..."_s);
        CTCP_vantor_PingTimer* timer = FSession.PingTimer();
        if (!isPingType(send_type) && timer)
            timer->ResetTimer();

        const bool ok = tcp_send();
        if (wiederholung && ok && timer)
            ZQTask_QueueToMain(kCaller + u".Sende|PingStart"_s, [timer] { timer->Start(); });
        slotFreigeben();

        if (ZQMain_Beenden() && !release) {
            fehlerSetzen(u"Session-Ende"_s);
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
        if (connected(Typ::tstConnect))
            FSession.Disconnect();
        if (!FSession.GetTryReconnect())
            return false;
        while (!connected() && !ZQMain_Beenden())
            sleepMillis(WaitStepMillis);
        log(u" >> Connected again >> Send REPEAT"_s);
        if (!connected())
            return false;
        sleepMillis(PauseBeforeRepeatMillis);
        send_data = wire::RepeatText(send_data);
        wiederholung = true;
        ++FWiederholungen;
    }
}

bool CTCP_vantor_SendeVorgang::tcp_send()
{
    ZQJumpScope scope(kCaller + u".tcp_send"_s, true);
    if (send_type == Typ::tstRelease)
        verwaisteDatenVerwerfen();
    for (;;) {
        if (!tcp_write())
            return false;
        if (send_type == Typ::tstRelease) {
            releaseAntwortAbwarten();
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
            if (Funktion_Antwort != wire::EndOfMessage + u"*READ_TCP_AGAIN*"_s + wire::EndOfMessage)
                break;
            Funktion_Antwort.clear();
            // The server goes on with this exchange, so the rest of it must be read by us
            // even for a poll: another reader would take our packets.
            if (!warteAufSlot(false))
                return false;
        }

        if (Funktion_Antwort.isEmpty()) {
            slotFreigeben();
            return true;
        }
        send_data = wire::CommandAnswerText(Funktion, Funktion_Antwort);
        FDatenGeheim = false;
        send_type = isPingType(send_type) ? Typ::tstPingAntwort : Typ::tstFunkAntwort;
        send_state = u"SendV_sendAntwort"_s;
        Funktion_Antwort.clear();
        warteAufSlot(false);
    }
}

bool CTCP_vantor_SendeVorgang::tcp_write()
{
    IZQWireConnection& client = FSession.Connection();
    send_was_stream = false;
    send_state = u"SendV_send"_s;
    fehler = false;
    log(DebugBez() + u"C-->S "_s + logDaten(send_data));
    if (!connected()) {
        fehlerSetzen(u"Keine Verbindung"_s);
        return false;
    }

    const bool upload = wire::IsUploadRequest(send_data);
    if (upload && (file_stream_type != CTCP_vantor_FileStream_Typ::tfstUpload || !file_stream)) {
        log(u"FILESTREAM, aber kein oder falscher Stream geöffnet"_s);
        fehlerSetzen(u"FILESTREAM, aber kein oder falscher Stream geöffnet"_s);
        return false;
    }
    const Typ typVorUpload = send_type;
    qint64 size = 0;
    if (upload) {
        send_type = Typ::tstStream;
        if (!file_stream->isOpen() && !file_stream->open(QIODevice::ReadOnly))
            throw EZQException(file_stream->errorString());
        file_stream->seek(0);
        size = file_stream->size();
    } else {
        size = send_data.size();
    }

    qint64 p = 1;
    int b = FirstBlock;
    int m = LargestBlock;
    int c = 0;
    double start = ZQUtils_Laufzeit();
    qint64 sum = 0;
    bool progress = false;
    bool progressShown = false;
    double threshold = progressThreshold();
    bool ok = false;
    bool startWritten = false;
    // Part of the message is on the wire without its end mark. A text message is then
    // finished even when the program ends meanwhile (only a lost line stops it), so the
    // next message, RELEASE above all, never becomes the tail of this one.
    bool begonnen = false;
    const auto leitungFrei = [&] { return begonnen && !upload ? connected(Typ::tstRelease) : connected(); };
    // An upload hands its messages to the line in batches: each message keeps its
    // framing and its block size, but one write (and one pass through TLS) carries many
    // of them. The block-size rules then judge the time of the batch's write.
    QByteArray batch;
    try {
        for (;;) {
            if (!leitungFrei())
                break;
            QString chunk;
            qint64 chunkLen = 0;
            if (upload) {
                if (!startWritten) {
                    begonnen = true;
                    batch = wire::Encode(wire::UploadStartMessage());
                    startWritten = true;
                }
                if (p > size) {
                    batch += wire::Encode(wire::UploadEndMessages(send_data));
                    client.WriteBytes(batch);
                    ok = true;
                    break;
                }
                const QByteArray block = file_stream->read(std::min<qint64>(b, size - p + 1));
                if (block.isEmpty())
                    throw EZQException(u"Lesefehler: "_s + file_stream->errorString());
                wire::AppendUploadDataMessage(batch, block);
                chunkLen = block.size();
            } else {
                if (p > size) {
                    ok = true;
                    break;
                }
                const qint64 remaining = size - p + 1;
                if (remaining > b) {
                    chunk = send_data.mid(p - 1, b);
                } else {
                    chunk = send_data.mid(p - 1);
                    chunk += wire::EndOfMessage;
                }
                chunkLen = std::min<qint64>(remaining, b);
            }
            if (!leitungFrei())
                break;
            p += chunkLen;
            sum += chunkLen;
            begonnen = true;
            if (upload && batch.size() < UploadBatchChars && p <= size)
                continue;
            const double t0 = ZQUtils_Laufzeit();
            if (upload)
                client.WriteBytes(std::exchange(batch, QByteArray()));
            else
                client.Write(chunk);
            const double dauer = ZQUtils_Laufzeit() - t0;

            if (isPingType(send_type))
                continue;
            const double zeit = ZQUtils_Laufzeit() - start;
            if (zeit >= threshold)
                progress = true;
            if (!progress || zeit <= 0)
                continue;
            const qint64 rate = rounded(static_cast<double>(sum) / zeit);
            if (dauer < SlowWrite) {
                if (m < LargestBlock)
                    ++c;
                b = std::min(b + BlockStep, m);
                log(u"Block-Upgrade: "_s + QString::number(b) + u" (max:"_s + QString::number(m) + u" - Try: "_s +
                    QString::number(c) + u")"_s);
                start = ZQUtils_Laufzeit();
                sum = 0;
                progress = false;
                if (c >= RaisesBeforeCeilingRestored) {
                    m = LargestBlock;
                    c = 0;
                }
            } else {
                c = 0;
                b = std::max(b - BlockStep, SmallestBlock);
                log(u"Block-Downgrade: "_s + QString::number(b) + u" (max:"_s + QString::number(m) + u")"_s);
                m = b;
            }
            QString text;
            if (ZQMain_GetStatus().text.isEmpty())
                text += u"Sende Daten..."_s + appinfo::LineMarker;
            if (rate != 0)
                text += u"Restzeit: "_s + DurationText((size - (p - 1)) / rate, false) + u" (@ "_s +
                        ZQFile_GroesseText(rate) + u"/s)"_s + appinfo::LineMarker;
            text += ZQFile_GroesseText(p - 1) + u"/"_s + ZQFile_GroesseText(size + 1);
            ZQMain_SetStatusZusatz(text);
            progressShown = true;
            threshold = ProgressInterval;
        }
    } catch (const EZQAbort&) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        fehlerSetzen(exceptionMessage(error));
        log(DebugBez() + exceptionMessage(error));
        ok = false;
    }

    if (upload) {
        send_type = typVorUpload;
        send_was_stream = true;
        // An upload cut off by the program's end cannot be closed in order: the line is
        // given up rather than handed to the release in the middle of a file.
        if (!ok && begonnen && ZQMain_Beenden()) {
            log(u"Upload bei Programmende abgebrochen: Verbindung wird getrennt"_s);
            FSession.Disconnect();
        }
    }
    if (progressShown && !ZQMain_Beenden())
        ZQMain_SetStatusZusatz(u"*"_s);
    return ok;
}

std::optional<QString> CTCP_vantor_SendeVorgang::naechstesPaket(double timeout, int maxLen, bool& timedOut)
{
    timedOut = false;
    if (std::optional<QString> packet = FAssembler.Next())
        return packet;
    try {
        const QByteArray piece = FSession.Connection().ReadSome(timeout, maxLen);
        FEmpfangen += piece.size();
        FAssembler.Feed(piece);
    } catch (const EZQReadTimeout&) {
        timedOut = true;
        return std::nullopt;
    }
    return FAssembler.Next();
}

bool CTCP_vantor_SendeVorgang::downloadOffen() const
{
    return file_stream_type == CTCP_vantor_FileStream_Typ::tfstDownload && file_stream && file_stream->isOpen();
}

std::unique_ptr<QFile> CTCP_vantor_SendeVorgang::tempDateiAnlegen(QString& name) const
{
    QString folder = knownfolders::tmpFolder();
    if (folder.isEmpty())
        folder = QDir::tempPath() + u"/"_s;
    const QString sub = knownfolders::sessionSubFolder();
    if (!sub.isEmpty())
        folder += sub + u"/"_s;
    QDir().mkpath(folder);
    const QString stamp = u"TCP_TMP_"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmm_sszzz"_s);
    // Created new, owner only and never through a link: whoever can write the folder
    // must not get the server's data into a file of their choosing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + stamp + (attempt == 0 ? QString() : u"_"_s + QString::number(attempt));
        const int fd =
            ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw EZQException(u"Temporäre Datei "_s + name + u" konnte nicht angelegt werden: "_s +
                               QString::fromLocal8Bit(std::strerror(errno)));
        }
        auto file = std::make_unique<QFile>(name);
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw EZQException(u"Temporäre Datei "_s + name + u" konnte nicht angelegt werden: "_s +
                               file->errorString());
        }
        return file;
    }
    throw EZQException(u"Temporäre Datei "_s + name + u" konnte nicht angelegt werden: existiert bereits"_s);
}

bool CTCP_vantor_SendeVorgang::downloadPaket(const QString& packet, wire::PacketKind kind, qint64& empfangen)
{
    const bool offen = downloadOffen();
    auto ungueltig = [&](const QString& grund) {
        log(u"**R FILESEND !Ungültige Daten erhalten!"_s + appinfo::LineMarker + grund + appinfo::LineMarker +
            packet.left(kLoggedReplyLength));
        fehlerSetzen(u"Ungültige TCP-Daten beim Vorgang 'FILESEND..' erhalten!!!"_s);
        return false;
    };

    if (kind == wire::PacketKind::DownloadStart && !offen) {
        file_stream_type = CTCP_vantor_FileStream_Typ::tfstDownload;
        // Sizes come from the server: anything but plain numbers in range is refused
        // before it reaches any arithmetic.
        const std::optional<wire::DownloadStart> start = wire::ParseDownloadStart(packet);
        if (!start)
            return ungueltig(u"Größenangabe"_s);
        // 0 announces nothing: the size is unknown and not checked.
        read_Paket_Size = start->totalSize;
        FDownloadGesamt = start->totalSize > 0 ? start->totalSize : -1;
        empfangen = 0;
        FBlockLesen = true;
        try {
            QString name;
            file_stream = tempDateiAnlegen(name);
            file_stream_datei = name;
        } catch (const EZQException& e) {
            log(e.message());
            return ungueltig(e.message());
        }
        log(u"**R FILESEND gestartet: "_s + QString::number(read_Paket_Size));
        return true;
    }
    if (offen && kind == wire::PacketKind::DownloadData) {
        if (file_stream_datei.isEmpty()) {
            fehlerSetzen(u"TCP-Befehl 'FILESEND..' erhalten, aber keine TCP-STREAM-Datei definiert!!!"_s);
            return false;
        }
        const QByteArray data = ZQBase64_DecodeBytes(wire::DownloadData(packet).value_or(QString()).toLatin1());
        if (FDownloadGesamt >= 0 && data.size() > FDownloadGesamt - empfangen)
            return ungueltig(u"mehr Daten als angekündigt"_s);
        if (file_stream->write(data) != data.size())
            throw EZQException(u"Schreibfehler: "_s + file_stream->errorString());
        empfangen += data.size();
        return true;
    }
    if (offen && kind == wire::PacketKind::DownloadEnd) {
        // A full disk often shows only when the data leaves the buffers.
        const bool flushed = file_stream->flush();
        file_stream->close();
        if (!flushed || file_stream->error() != QFileDevice::NoError)
            throw EZQException(u"Schreibfehler: "_s + file_stream->errorString());
        if (FDownloadGesamt >= 0 && empfangen != FDownloadGesamt)
            return ungueltig(u"unvollständig: "_s + QString::number(empfangen) + u"/"_s +
                             QString::number(FDownloadGesamt));
        empfangen = 0;
        FDownloadGesamt = 0;
        read_Paket_Size = 0;
        log(u"**R FILESEND gestoppt"_s);
        return true;
    }
    return ungueltig(QString());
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
                send_data = secureId.isEmpty() ? u"<NO_SEC_ID>"_s : secureId;
                FDatenGeheim = !secureId.isEmpty();
                if (!tcp_write())
                    return false;
                continue;
            }
            case wire::ResumeReplyKind::Ok:
                slotFreigeben();
                ZQMain_SetStatus(ZQSprache_GetText(u"RECOVERED"_s, u"SESSION"_s));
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
        if (!istStatusBefehl(*packet))
            slotFreigeben();
        if (!ZQMain_Beenden()) {
            if (uploadOffen)
                stream_reset();
            tcp_process(*packet);
        }
        return true;
    }
}

QString CTCP_vantor_SendeVorgang::readFehlerText(const std::exception_ptr& error)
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

std::optional<QString> CTCP_vantor_SendeVorgang::tcp_read_paket()
{
    fehler = false;
    send_state = u"SendV_read"_s;
    const QChar lm = appinfo::LineMarker;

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
            fehlerSetzen(u"Session-Ende"_s);
            break;
        }
        // As long as bytes keep coming the packet is on its way: the time-out counts the
        // silence since the last bytes (start moves with every read that brought some).
        if (timedOut && ZQUtils_Laufzeit() - start > timeoutSeconds) {
            log(DebugBez() + u"**R READ_TIMEOUT"_s);
            fehlerSetzen(u"Zeitüberschreitung beim Empfangen der Daten"_s);
            break;
        }

        const double now = ZQUtils_Laufzeit();
        const bool download = downloadOffen();
        const qint64 received = download ? downloadEmpfangen : FEmpfangen - empfangenAmAnfang;
        if (now >= nextUpdate) {
            interval = ProgressInterval;
            nextUpdate = now + interval;
            const double elapsed = now - readStart;
            const qint64 rate = elapsed > 0 ? rounded(static_cast<double>(received) / elapsed) : 0;
            const bool nichtsNeues = received == receivedAtUpdate;
            QString text;
            if (received > 1024 && rate > 0) {
                text = u"Empfange Daten @ "_s + ZQFile_GroesseText(rate) + u"/s"_s + lm + ZQFile_GroesseText(received) +
                       sizeSuffix;
            } else if (send_was_stream || ZQMain_GetStatus().text.isEmpty() || (nichtsNeues && elapsed > 5)) {
                text = ZQSprache_GetText(u"WAIT_FOR_SERVER"_s);
            }
            if (nichtsNeues && elapsed > 10)
                text +=
                    lm + u"Timeout in "_s + QString::number(rounded(timeoutSeconds - (now - start))) + u" Sekunden"_s;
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
            packet = naechstesPaket(readTimeout, maxLen, timedOut);
            if (FEmpfangen != vorher)
                start = ZQUtils_Laufzeit();
            if (timedOut && blockweise) {
                log(u"**R BLOCKLESEN BEENDEN @ "_s + QString::number(received));
                FBlockLesen = false;
            }
            if (!packet)
                continue;
        } catch (const EZQAbort&) {
            throw;
        } catch (...) {
            fehlerSetzen(readFehlerText(std::current_exception()));
            packet.reset();
            break;
        }

        const wire::PacketKind kind = wire::Classify(*packet);
        const bool downloadArt = kind == wire::PacketKind::DownloadStart || kind == wire::PacketKind::DownloadData ||
                                 kind == wire::PacketKind::DownloadEnd || kind == wire::PacketKind::DownloadOther;
        if (downloadArt || downloadOffen()) {
            start = ZQUtils_Laufzeit();
            bool weiter = false;
            try {
                weiter = downloadPaket(*packet, kind, downloadEmpfangen);
            } catch (const EZQAbort&) {
                throw;
            } catch (...) {
                fehlerSetzen(readFehlerText(std::current_exception()));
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
        fehlerSetzen(u"Keine Daten erhalten..."_s);
    if (fehler)
        return std::nullopt;
    return packet;
}

void CTCP_vantor_SendeVorgang::tcp_process(const QString& packet)
{
    FSession.Process(*this, packet);
}
