// Receiving a download: the FILESEND packets of a reply are checked against the
// announced size and written to a temporary file that only the owner can read.

#include "net/sendevorgang.h"

#include "core/base/appinfo.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/knownfolders.h"
#include "net/sendevorgang_internal.h"
#include "protocol/wire.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using sendevorgang_detail::kLoggedReplyLength;

// handleDownloadPacket uses this to tell a first start from a start that arrives while a download
// is already open.
bool CTCP_vantor_SendeVorgang::downloadOpen() const
{
    return file_stream_type == CTCP_vantor_FileStream_Typ::tfstDownload && file_stream && file_stream->isOpen();
}

std::unique_ptr<QFile> CTCP_vantor_SendeVorgang::createTempFile(QString& name) const
{
    // With no configured temp folder, the system temp path is used; a session subfolder, if there
    // is one, goes below it.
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
        // Example: attempt 0 uses the timestamp alone, and attempt 2 appends "_2".
        name = folder + stamp + (attempt == 0 ? QString() : u"_"_s + QString::number(attempt));
        const int fd =
            ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // An existing name only moves on to the next suffix; any other open failure ends the
            // search at once.
            if (errno == EEXIST)
                continue;
            throw EZQException(u"Temporäre Datei "_s + name + u" konnte nicht angelegt werden: "_s +
                               QString::fromLocal8Bit(std::strerror(errno)));
        }
        auto file = std::make_unique<QFile>(name);
        // With AutoCloseHandle the QFile owns the descriptor from here on; if the open fails, the
        // descriptor is closed here by hand.
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw EZQException(u"Temporäre Datei "_s + name + u" konnte nicht angelegt werden: "_s +
                               file->errorString());
        }
        return file;
    }
    // Reached only after all 100 names already existed.
    throw EZQException(u"Temporäre Datei "_s + name + u" konnte nicht angelegt werden: existiert bereits"_s);
}

bool CTCP_vantor_SendeVorgang::rejectDownloadData(const QString& grund, const QString& packetStart)
{
    log(u"**R FILESEND !Ungültige Daten erhalten!"_s + appinfo::LineMarker + grund + appinfo::LineMarker + packetStart);
    setError(u"Ungültige TCP-Daten beim Vorgang 'FILESEND..' erhalten!!!"_s);
    // The false result tells the caller that the packet was refused; the error has already been
    // set.
    return false;
}

bool CTCP_vantor_SendeVorgang::writeDownloadData(QByteArrayView message, QByteArrayView base64, qint64& empfangen)
{
    // An empty name means no start packet ever created a file.
    if (file_stream_datei.isEmpty()) {
        setError(u"TCP-Befehl 'FILESEND..' erhalten, aber keine TCP-STREAM-Datei definiert!!!"_s);
        return false;
    }
    const QByteArray data = ZQBase64_DecodeBytes(base64);
    // A total of -1 means the size is unknown and nothing is checked. Example: a total of 1000
    // with 900 received refuses a 150-byte packet (150 > 100), and nothing of it is written.
    if (FDownloadGesamt >= 0 && data.size() > FDownloadGesamt - empfangen)
        return rejectDownloadData(u"mehr Daten als angekündigt"_s,
                                  wire::Decode(message.first(std::min<qsizetype>(message.size(), kLoggedReplyLength))));
    // A short write throws instead of returning false, so a disk error is not reported as bad
    // server data.
    if (file_stream->write(data) != data.size())
        throw EZQException(u"Schreibfehler: "_s + file_stream->errorString());
    // empfangen belongs to the caller and carries the running count from one packet to the next.
    empfangen += data.size();
    return true;
}

bool CTCP_vantor_SendeVorgang::handleDownloadPacket(const QString& packet, wire::PacketKind kind, qint64& empfangen)
{
    const bool offen = downloadOpen();
    auto ungueltig = [&](const QString& grund) { return rejectDownloadData(grund, packet.left(kLoggedReplyLength)); };

    // A start while a download is already open skips this branch and is refused at the end.
    if (kind == wire::PacketKind::DownloadStart && !offen) {
        file_stream_type = CTCP_vantor_FileStream_Typ::tfstDownload;
        // Sizes come from the server: anything but plain numbers in range is refused
        // before it reaches any arithmetic.
        const std::optional<wire::DownloadStart> start = wire::ParseDownloadStart(packet);
        if (!start)
            return ungueltig(u"Größenangabe"_s);
        // 0 announces nothing: the size is unknown and not checked.
        read_Paket_Size = start->totalSize;
        // Setting -1 here turns off both the overflow check in writeDownloadData and the
        // completeness check at the end.
        FDownloadGesamt = start->totalSize > 0 ? start->totalSize : -1;
        empfangen = 0;
        FBlockLesen = true;
        try {
            QString name;
            // A failure to create the file is logged and then refused like bad data.
            file_stream = createTempFile(name);
            file_stream_datei = name;
        } catch (const EZQException& e) {
            log(e.message());
            return ungueltig(e.message());
        }
        log(u"**R FILESEND gestartet: "_s + QString::number(read_Paket_Size));
        return true;
    }
    if (offen && kind == wire::PacketKind::DownloadEnd) {
        // A full disk often shows only when the data leaves the buffers.
        const bool flushed = file_stream->flush();
        file_stream->close();
        // The error state is checked after close, so a failure that shows up when the last buffers
        // are written is still caught.
        if (!flushed || file_stream->error() != QFileDevice::NoError)
            throw EZQException(u"Schreibfehler: "_s + file_stream->errorString());
        // Example: 900 bytes received of 1000 announced logs "unvollständig: 900/1000".
        if (FDownloadGesamt >= 0 && empfangen != FDownloadGesamt)
            return ungueltig(u"unvollständig: "_s + QString::number(empfangen) + u"/"_s +
                             QString::number(FDownloadGesamt));
        // The counters are reset only after a complete download; a refused end leaves them as they
        // were.
        empfangen = 0;
        FDownloadGesamt = 0;
        read_Paket_Size = 0;
        log(u"**R FILESEND gestoppt"_s);
        return true;
    }
    // Anything else lands here: an end with no open download, a second start, or any other packet
    // kind.
    return ungueltig(QString());
}
