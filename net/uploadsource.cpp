// Writing an operation's message to the line. A text message and an upload (the file
// read in blocks and sent as FILESEND_DATEN messages between the start and end marks)
// share one loop, whose block size follows how fast the line takes the writes, and
// which shows the send progress.

#include "net/sendevorgang.h"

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
using sendevorgang_detail::rounded;
using sendevorgang_detail::Typ;

bool CTCP_vantor_SendeVorgang::tcp_write()
{
    IZQWireConnection& client = FSession.Connection();
    send_was_stream = false;
    send_state = u"SendV_send"_s;
    fehler = false;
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
            if (upload) {
                client.WriteBytes(batch);
                // Emptied, not released: the next batch fills the same buffer.
                batch.resize(0);
            } else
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
