#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/types.h>

#include <functional>

// The file streams of the benchmark hooks: counting and hashing an upload, producing a
// download. The hash lets a benchmark prove that every byte arrived, not only how fast.
// One object per session, used under the session's lock.

namespace demo {

// SHA-256 over bytes that arrive in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(QByteArrayView bytes);
    // Lower-case hex of everything added since the last result; starts over.
    QString TakeHex();

private:
    EVP_MD_CTX* FContext;
};

// The upload of one "FILESEND_START" .. closing request.
class UploadCounter {
public:
    void Start();
    // The Base64 text of one block; false when it is no Base64.
    bool Add(QStringView base64);
    bool Add(QByteArrayView base64);
    bool Open() const { return FOpen; }
    // "<bytes> <sha256>" of what arrived since Start; the counter is closed afterwards.
    QString Finish();

private:
    Sha256 FHash;
    qint64 FBytes = 0;
    bool FOpen = false;
};

inline constexpr qint64 kDownloadBlock = 48 * 1024;

// Streams size pseudo-random bytes as "FILESEND_START", one "FILESEND_DATEN" per block
// and "FILESEND_ENDE", each through send as the message's bytes without its end mark
// (send returns false once the connection failed). Returns "<bytes> <sha256>" of what was sent, or an empty text when
// sending stopped early.
QString StreamDownload(qint64 size, const std::function<bool(QByteArray message)>& send);

} // namespace demo
