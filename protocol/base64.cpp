#include "protocol/base64.h"

#include <array>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kBase64Error = u"Übergabe ist kein Base64-Code"_s;

} // namespace

QByteArray ZQ8Bit_Bytes(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    const QChar* in = text.constData();
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(in[i].unicode() & 0xFF);
    return bytes;
}

QString ZQ8Bit_Text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QString ZQBase64_EncodeBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QString ZQBase64_Encode(const QString& text)
{
    return ZQBase64_EncodeBytes(ZQ8Bit_Bytes(text));
}

namespace {

// Value of each Base64 character; 64 marks "=", 255 anything outside the alphabet.
constexpr std::array<quint8, 256> kBase64Values = [] {
    std::array<quint8, 256> t{};
    t.fill(255);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<quint8>(alphabet[i])] = static_cast<quint8>(i);
    t[static_cast<quint8>('=')] = 64;
    return t;
}();

// Strict decoding, a quantum at a time (file transfers push tens of megabytes through
// here): only the standard alphabet, "=" only at the end, trailing padding optional.
// Empty result on any error.
std::optional<QByteArray> decodeBase64Strict(QByteArrayView in)
{
    qsizetype n = in.size();
    while (n > 0 && in[n - 1] == '=' && in.size() - n < 2)
        --n;
    if (n % 4 == 1)
        return std::nullopt;
    QByteArray out(n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const quint8*>(in.data());
    auto* dst = reinterpret_cast<quint8*>(out.data());
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const quint32 a = kBase64Values[src[i]], b = kBase64Values[src[i + 1]], c = kBase64Values[src[i + 2]],
                      d = kBase64Values[src[i + 3]];
        if ((a | b | c | d) >= 64)
            return std::nullopt;
        const quint32 v = (a << 18) | (b << 12) | (c << 6) | d;
        *dst++ = static_cast<quint8>(v >> 16);
        *dst++ = static_cast<quint8>(v >> 8);
        *dst++ = static_cast<quint8>(v);
    }
    if (const qsizetype rest = n - i; rest > 0) {
        quint32 v = 0;
        for (qsizetype k = 0; k < rest; ++k) {
            const quint32 x = kBase64Values[src[i + k]];
            if (x >= 64)
                return std::nullopt;
            v |= x << (18 - 6 * k);
        }
        *dst++ = static_cast<quint8>(v >> 16);
        if (rest == 3)
            *dst++ = static_cast<quint8>(v >> 8);
    }
    return out;
}

} // namespace

QByteArray ZQBase64_DecodeBytes(QByteArrayView base64)
{
    if (base64.isEmpty())
        return {};
    std::optional<QByteArray> decoded = decodeBase64Strict(base64);
    if (!decoded || decoded->isEmpty())
        throw EZQBase64Error(kBase64Error);
    return std::move(*decoded);
}

QString ZQBase64_Decode(const QString& text)
{
    return ZQ8Bit_Text(ZQBase64_DecodeBytes(ZQ8Bit_Bytes(text)));
}

QString ZQBase64(bool encode, const QString& text)
{
    return encode ? ZQBase64_Encode(text) : ZQBase64_Decode(text);
}
