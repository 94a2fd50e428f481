/*
 * Wraps OpenSSL for AES-256 text encryption, the stored-password form and SHA-256 over 8-bit text.
 * Each cipher run first passes _ZQOpenSSL_Init, which initialises the library once. aesRun signals
 * failure with nullopt; ZQAES_Bytes turns that into EZQCryptError, while ZQCrypt_KennwortLesen
 * reads it as a value that is not an encryption of ours.
 */
#include "core/crypto/crypto.h"

#include "core/base/appinfo.h"
#include "core/diagnostics/errorreport.h"
#include "core/threading/projectlock.h"

#include <array>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

std::atomic<bool> sslInitialised{false};
ZQMutex sslInitMutex;

// Drains this thread's OpenSSL error queue, joining the entries with the line marker so that each
// shows on its own line.
QString openSslErrors()
{
    QString text;
    while (const unsigned long code = ERR_get_error()) {
        char buf[256] = {};
        ERR_error_string_n(code, buf, sizeof buf);
        if (!text.isEmpty())
            text += appinfo::LineMarker;
        text += QString::fromLatin1(buf);
    }
    return text;
}

} // namespace

void ZQOpenSSL_Auslagern()
{
    // The program uses the system's OpenSSL; there is no archive to unpack.
}

void _ZQOpenSSL_Init() // NOLINT(bugprone-reserved-identifier)
{
    if (sslInitialised.load())
        return;
    QString failure;
    {
        std::lock_guard lock(sslInitMutex);
        // Checked again under the lock: another thread may have finished initialising while this
        // one waited.
        if (sslInitialised.load())
            return;
        if (OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr) == 1)
            sslInitialised.store(true);
        else
            failure = openSslErrors();
    }
    // A failure leaves the flag false, so the next call tries again and reports again.
    if (sslInitialised.load())
        return;
    // Reported outside the lock: the report may need the main thread, which might be
    // waiting for this very lock.
    ZQFehlerbehandlung(u"_ZQOpenSSL_Init"_s, u"OpenSSL-Init-Fehler"_s,
                       u"Fehler beim Laden der notwendigen Komponenten"_s + appinfo::LineMarker + failure);
    // EZQAbort because the failure is already reported, and the error envelopes let it pass
    // silently.
    throw EZQAbort();
}

namespace {

// The cipher run itself; nullopt when the library fails or, on decryption, when the
// final block's padding does not check out (the input was no encryption under this key).
std::optional<QByteArray> aesRun(bool encrypt, const QString& cipherName, const QByteArray& data, const QString& key)
{
    _ZQOpenSSL_Init();
    const EVP_CIPHER* cipher = nullptr;
    // An unknown name throws at once rather than through nullopt, so its message names the cipher.
    if (cipherName == u"aes-256-cbc"_s)
        cipher = EVP_aes_256_cbc();
    else if (cipherName == u"aes-256-ecb"_s)
        cipher = EVP_aes_256_ecb();
    else
        throw EZQCryptError(u"CipherArt '"_s + cipherName + u"' unzulässig"_s);

    // Example: the key "abc" gives 3 bytes followed by 29 zero bytes; a 40-character key keeps its
    // first 32.
    QByteArray keyBytes = ZQ8Bit_Bytes(key).left(EVP_CIPHER_get_key_length(cipher));
    keyBytes.append(EVP_CIPHER_get_key_length(cipher) - keyBytes.size(), '\0');
    const QByteArray iv(EVP_CIPHER_get_iv_length(cipher), '\0');

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(keyBytes.constData());
    const auto* v = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData());
    // One block of headroom covers the padding: encrypting 16 bytes yields 32.
    QByteArray out(data.size() + EVP_CIPHER_get_block_size(cipher), Qt::Uninitialized);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
    int updateLen = 0;
    int finalLen = 0;
    // A null context or any failed step short-circuits the rest and counts as failure.
    const bool ok = ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), o, &updateLen, in, static_cast<int>(data.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), o + updateLen, &finalLen) == 1;
    // Leaves no error of a failed step on this thread's queue, where it would turn up in a later
    // openSslErrors text.
    ERR_clear_error();
    if (!ok)
        return std::nullopt;
    out.truncate(updateLen + finalLen);
    return out;
}

} // namespace

QByteArray ZQAES_Bytes(bool encrypt, const QString& cipherName, const QByteArray& data, const QString& key)
{
    const std::optional<QByteArray> out = aesRun(encrypt, cipherName, data, key);
    // Empty output from non-empty input, such as a block of pure padding, counts as failure here.
    if (!out || (!data.isEmpty() && out->isEmpty()))
        throw EZQCryptError(u"Ver-/Entschlüsselung fehlgeschlagen"_s);
    return *out;
}

QString ZQAES_Verschluesseln(const QString& text, const QString& key)
{
    // The text's characters become bytes, and the cipher bytes come back one character each.
    return ZQ8Bit_Text(ZQAES_Bytes(true, u"aes-256-cbc"_s, ZQ8Bit_Bytes(text), key));
}

QString ZQAES_Entschluesseln(const QString& text, const QString& key)
{
    return ZQ8Bit_Text(ZQAES_Bytes(false, u"aes-256-cbc"_s, ZQ8Bit_Bytes(text), key));
}

ZQStoredPassword ZQCrypt_KennwortLesen(const QString& key, const QString& stored, bool isBase64)
{
    ZQStoredPassword result;
    result.plain = stored;
    // aesRun is used directly because ZQAES_Bytes would throw on the empty result of a
    // padding-only block.
    try {
        const QString data = isBase64 ? ZQBase64_Decode(stored) : stored;
        // An empty password encrypts to one block of padding; it must read back as
        // empty rather than as the stored text.
        if (const auto decrypted = aesRun(false, u"aes-256-cbc"_s, ZQ8Bit_Bytes(data), key);
            decrypted && !data.isEmpty())
            result.plain = ZQ8Bit_Text(*decrypted);
    } catch (const EZQAbort&) {
        // An initialisation failure still abandons the caller instead of being taken for a plain
        // password.
        throw;
    } catch (const std::exception&) {
        result.plain = stored;
    }
    // With a zero IV the encryption is deterministic: a value already encrypted under this key
    // yields the same cipher text again, and a plain one comes back encrypted.
    const QString encrypted = ZQAES_Verschluesseln(result.plain, key);
    result.storedForm = isBase64 ? ZQBase64_Encode(encrypted) : encrypted;
    return result;
}

QString ZQHash(const QString& name, const QString& text)
{
    // Example: "SHA256" passes; "SHA1" throws naming SHA1, and "SHAx" fails the number test and
    // throws naming SHA0.
    if (!name.startsWith(u"SHA"_s))
        throw EZQCryptError(u"Hash-Art '"_s + name + u"' nicht definiert!"_s);
    bool isNumber = false;
    int size = name.mid(3).toInt(&isNumber);
    if (!isNumber)
        size = 0;
    if (size != 256)
        throw EZQCryptError(u"Hash-Art 'SHA"_s + QString::number(size) + u"' nicht definiert!"_s);
    const QByteArray bytes = ZQ8Bit_Bytes(text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A library failure returns empty text rather than throwing.
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_sha256(), nullptr) != 1 ||
        length != 32)
        return {};
    return ZQ8Bit_Text(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)));
}
