#pragma once

#include "core/base/exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Base64 and 8-bit text (characters U+0000..U+00FF; text becomes bytes by the low 8 bits
// of each character), as the wire and the file transfers use them. Stateless; any thread.

PELMORA_DECLARE_EXCEPTION(EZQBase64Error, EZQException);

// Text ↔ bytes by the low 8 bits of each character / one character per byte.
QByteArray ZQ8Bit_Bytes(const QString& text);
QString ZQ8Bit_Text(const QByteArray& bytes);

QString ZQBase64_EncodeBytes(const QByteArray& bytes);
QString ZQBase64_Encode(const QString& text);
// Empty input gives empty text; anything that is not Base64 throws EZQBase64Error
// ("Übergabe ist kein Base64-Code").
QString ZQBase64_Decode(const QString& text);
QByteArray ZQBase64_DecodeBytes(QByteArrayView base64);
// Standard Base64 with padding, as QByteArray::toBase64 gives it, written to out, which
// must hold (bytes.size() + 2) / 3 * 4 characters.
void ZQBase64_EncodeInto(QByteArrayView bytes, char* out);
QString ZQBase64(bool encode, const QString& text);
