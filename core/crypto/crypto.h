#pragma once

#include <QByteArray>
#include <QString>

#include "core/base/exceptions.h"
#include "protocol/base64.h"

// AES-256 text encryption, the stored-password form and SHA-256 on 8-bit text
// (characters U+0000..U+00FF; text becomes bytes by the low 8 bits of each character).
// Stateless; any thread.

PELMORA_DECLARE_EXCEPTION(EZQCryptError, EZQException);

// The system's TLS library needs no unpacking; kept so that start-up reads as it always
// did. Never fails.
void ZQOpenSSL_Auslagern();
// Initialises the TLS and crypto library once. A failure is reported to the user and
// abandons the calling operation (EZQAbort).
// The system's own name for it, leading underscore included.
void _ZQOpenSSL_Init(); // NOLINT(bugprone-reserved-identifier)

// cipherName "aes-256-cbc" or "aes-256-ecb"; the key is cut or zero-filled to 32 bytes,
// the IV is zero. Throws EZQCryptError when data is not empty and nothing comes out,
// and when decrypted data fails its padding check.
QByteArray ZQAES_Bytes(bool encrypt, const QString& cipherName, const QByteArray& data, const QString& key);
QString ZQAES_Verschluesseln(const QString& text, const QString& key);
QString ZQAES_Entschluesseln(const QString& text, const QString& key);

struct ZQStoredPassword {
    QString storedForm; // what belongs in the settings file
    QString plain;      // the password itself
};
// Reads a stored password; a value that is not an encryption of ours is taken as the
// plain password, and its stored form is returned for writing back.
ZQStoredPassword ZQCrypt_KennwortLesen(const QString& key, const QString& stored, bool isBase64);

// name "SHA256" only; the digest as 32 characters of 8-bit text.
QString ZQHash(const QString& name, const QString& text);
