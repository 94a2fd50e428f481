/*
 * Supports the benchmark transfers. Sha256 wraps an OpenSSL digest context that starts over after
 * each result. UploadCounter decodes Base64 blocks into it and counts bytes between Start and
 * Finish. StreamDownload makes pseudo-random blocks, hashes them, and sends the start, data and
 * end messages through a callback, stopping at the first failed send.
 */
#include "server/transfer.h"

#include "protocol/base64.h"

#include "protocol/wire.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace demo {

Sha256::Sha256() : FContext(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(FContext, EVP_sha256(), nullptr);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(FContext);
}

void Sha256::Add(QByteArrayView bytes)
{
    EVP_DigestUpdate(FContext, bytes.data(), static_cast<size_t>(bytes.size()));
}

QString Sha256::TakeHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(FContext, digest, &length);
    // Reinitialising right after the result lets the next Add begin a fresh digest, which is how
    // Start discards an earlier stream.
    EVP_DigestInit_ex(FContext, EVP_sha256(), nullptr);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

void UploadCounter::Start()
{
    // A repeated upload streams again from its first block: only the new stream counts.
    FHash.TakeHex();
    FBytes = 0;
    FOpen = true;
}

bool UploadCounter::Add(QStringView base64)
{
    // The Base64 text becomes bytes before decoding, so both overloads share one path.
    return Add(QByteArrayView(base64.toLatin1()));
}

bool UploadCounter::Add(QByteArrayView base64)
{
    QByteArray decoded;
    try {
        decoded = ZQBase64_DecodeBytes(base64);
    } catch (const EZQException&) {
        return false;
    }
    FHash.Add(decoded);
    FBytes += decoded.size();
    return true;
}

QString UploadCounter::Finish()
{
    QString summary = QString::number(FBytes) + u' ' + FHash.TakeHex();
    FBytes = 0;
    FOpen = false;
    return summary;
}

QString StreamDownload(qint64 size, const std::function<bool(QByteArray message)>& send)
{
    const QChar sep = wire::FieldSep;
    if (!send(wire::Encode(
            wire::JoinFields({u"FILESEND_START"_s, QString::number(size), QString::number(kDownloadBlock)}, sep))))
        return {};
    // splitmix64: fast, and good enough to defeat any compression on the way; not for
    // secrets.
    quint64 state = QRandomGenerator::global()->generate64();
    const auto next = [&state] {
        quint64 z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    Sha256 hash;
    QByteArray block;
    // The separator is passed as the first byte of its encoding, the form
    // AppendDownloadDataMessage takes.
    const char separator = wire::Encode(QString(sep)).at(0);
    for (qint64 sent = 0; sent < size;) {
        // For size 100005 and 49152-byte blocks, the lengths are 49152, 49152 and 1701.
        const qint64 length = std::min(kDownloadBlock, size - sent);
        block.resize(length);
        for (qint64 at = 0; at < length; at += 8) {
            const quint64 word = next();
            // In that last block the final word fills only 5 of its 8 bytes.
            std::memcpy(block.data() + at, &word, static_cast<size_t>(std::min<qint64>(8, length - at)));
        }
        hash.Add(block);
        QByteArray message;
        wire::AppendDownloadDataMessage(message, block, separator);
        if (!send(std::move(message)))
            return {};
        sent += length;
    }
    if (!send(wire::Encode(u"FILESEND_ENDE"_s + sep)))
        return {};
    // The hash covers exactly the bytes of the data blocks, for comparison with what the client
    // reports.
    return QString::number(size) + u' ' + hash.TakeHex();
}

} // namespace demo
