// Writing an operation's message to the line. A text message and an upload (the file
// read in blocks and sent as FILESEND_DATEN messages between the start and end marks)
// share one loop, whose block size follows how fast the line takes the writes, and
// which shows the send progress.

#include "net/sendevorgang.h"

#include "net/blockpacer.h"

#include "core/base/appinfo.h"
#include "core/files/fileops.h"
#include "core/tasks/shell.h"
#include "core/threading/clock.h"
#include "net/sendevorgang_internal.h"
#include "net/tcpclient.h"
#include "protocol/wire.h"

#include <QFile>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using sendevorgang_detail::exceptionMessage;
using sendevorgang_detail::isPingType;
using sendevorgang_detail::Typ;

namespace {

// The send progress: the time left at the rate so far (when there is one) and how much
// went out of size; a first line when no status shows above it.
QString sendProgressText(qint64 size, qint64 sent, qint64 rate)
{
    QString text;
    if (ZQMain_GetStatus().text.isEmpty())
        text += u"Sende Daten..."_s + appinfo::LineMarker;
    if (rate != 0)
        text += u"Restzeit: "_s + DurationText((size - sent) / rate, false) + u" (@ "_s + ZQFile_GroesseText(rate) +
                u"/s)"_s + appinfo::LineMarker;
    return text + ZQFile_GroesseText(sent) + u"/"_s + ZQFile_GroesseText(size + 1);
}

} // namespace

bool CTCP_vantor_SendeVorgang::tcp_write()
{
    IZQWireConnection& client = FSession.Connection();
    send_was_stream = false;
    send_state = u"SendV_send"_s;
    fehler = false;
    FMayHaveReached = false;
    log(DebugBez() + u"C-->S "_s + maskedForLog(send_data));
    if (!connected()) {
        setError(u"Keine Verbindung"_s);
        return false;
    }

    const bool upload = wire::IsUploadRequest(send_data);
    // Before anything is written: a refused text must not leave half a message behind.
    wire::CheckMessageText(send_data);
    if (upload && (file_stream_type != CTCP_vantor_FileStream_Typ::tfstUpload || !file_stream)) {
        log(u"FILESTREAM, aber kein oder falscher Stream geöffnet"_s);
        setError(u"FILESTREAM, aber kein oder falscher Stream geöffnet"_s);
        return false;
    }
    const Typ typVorUpload = send_type;
    qint64 size = 0;
    if (upload) {
        // Opened before the type changes: a file that cannot be read leaves the
        // operation as it was asked for.
        if (!file_stream->isOpen() && !file_stream->open(QIODevice::ReadOnly))
            throw EZQException(file_stream->errorString());
        send_type = Typ::tstStream;
        file_stream->seek(0);
        size = file_stream->size();
    } else {
        size = send_data.size();
    }

    qint64 p = 1;
    CZQBlockPacer pacer(ZQUtils_Laufzeit(), progressThreshold());
    bool progressShown = false;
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
            const int b = pacer.Block();
            QString chunk;
            qint64 chunkLen = 0;
            if (upload) {
                if (!startWritten) {
                    begonnen = FMayHaveReached = true;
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
            pacer.Count(chunkLen);
            begonnen = FMayHaveReached = true;
            if (upload && batch.size() < UploadBatchChars && p <= size)
                continue;
            const double t0 = ZQUtils_Laufzeit();
            if (upload) {
                client.WriteBytes(batch);
                // Emptied, not released: the next batch fills the same buffer.
                batch.resize(0);
            } else
                client.Write(chunk);
            const double dauer = ZQUtils_Laufzeit() - t0;

            if (isPingType(send_type))
                continue;
            const std::optional<CZQBlockPacer::Judgement> judged = pacer.Written(dauer, ZQUtils_Laufzeit());
            if (!judged)
                continue;
            log(judged->log);
            ZQMain_SetStatusZusatz(sendProgressText(size, p - 1, judged->rate));
            progressShown = true;
        }
    } catch (const EZQAbort&) {
        throw;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        setError(exceptionMessage(error));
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
