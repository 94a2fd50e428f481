#include "server/transfer.h"

#include "protocol/base64.h"

#include "protocol/wire.h"

#include <QRandomGenerator>

#include <openssl/evp.h>

#include <cstring>
#include <random>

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
    QByteArray decoded;
    try {
        decoded = ZQBase64_DecodeBytes(base64.toLatin1());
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

QString StreamDownload(qint64 size, const std::function<bool(const QString&)>& send)
{
    const QChar sep = wire::FieldSep;
    if (!send(wire::JoinFields({u"FILESEND_START"_s, QString::number(size), QString::number(kDownloadBlock)}, sep)))
        return {};
    // Fast and good enough to defeat any compression on the way; not for secrets.
    std::mt19937_64 random(QRandomGenerator::global()->generate64());
    Sha256 hash;
    QByteArray block;
    const QString head = u"FILESEND_DATEN"_s + sep;
    for (qint64 sent = 0; sent < size;) {
        const qint64 length = std::min(kDownloadBlock, size - sent);
        block.resize(length);
        for (qint64 at = 0; at < length; at += 8) {
            const quint64 word = random();
            std::memcpy(block.data() + at, &word, static_cast<size_t>(std::min<qint64>(8, length - at)));
        }
        hash.Add(block);
        const QByteArray base64 = block.toBase64();
        QString packet;
        packet.reserve(head.size() + base64.size() + 1);
        packet += head;
        packet += QLatin1StringView(base64);
        packet += sep;
        if (!send(packet))
            return {};
        sent += length;
    }
    if (!send(u"FILESEND_ENDE"_s + sep))
        return {};
    return QString::number(size) + u' ' + hash.TakeHex();
}

} // namespace demo
