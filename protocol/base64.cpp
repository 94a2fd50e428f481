/*
 * Converts between text, 8-bit bytes and Base64. Text becomes bytes by the low byte of each
 * character, and bytes become one character each, so characters up to U+00FF survive a round trip.
 * Encoding writes two output characters per 12-bit table lookup. Decoding reads two input
 * characters per lookup in a 65536-entry table built on first use, and throws EZQBase64Error on
 * input that is not strict Base64.
 */
#include "protocol/base64.h"

#include <array>
#include <cstring>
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
    // Each group of 3 bytes gives 4 characters, with a partial group rounded up: 4 bytes give (6 /
    // 3) * 4 = 8.
    QByteArray out((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    ZQBase64_EncodeInto(bytes, out.data());
    return QString::fromLatin1(out);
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

// The 12-bit value of each pair of Base64 characters, indexed by the two bytes as they
// lie in memory; 0xFFFF for a pair with anything outside the alphabet (padding
// included, which only the tail may hold).
const std::array<quint16, 65536>& pairValues()
{
    // Built on the first call (128 KiB); the static local is initialized only once, even with
    // several threads.
    static const std::array<quint16, 65536> table = [] {
        std::array<quint16, 65536> t{};
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const quint8 a = kBase64Values[first];
                const quint8 b = kBase64Values[second];
                const unsigned char pair[2] = {static_cast<unsigned char>(first), static_cast<unsigned char>(second)};
                quint16 index = 0;
                // The index is taken in native byte order, the way the decode loop copies two
                // input bytes, so the lookup is right on any endianness.
                std::memcpy(&index, pair, 2);
                // Valid values are 0 to 63, so the OR reaches 64 or more exactly when either
                // character is "=" (64) or outside the alphabet (255).
                t[index] = (a | b) >= 64 ? quint16(0xFFFF) : quint16((a << 6) | b);
            }
        }
        return t;
    }();
    return table;
}

// Strict decoding, a quantum at a time (file transfers push tens of megabytes through
// here): only the standard alphabet, "=" only at the end, trailing padding optional.
// Empty result on any error.
std::optional<QByteArray> decodeBase64Strict(QByteArrayView in)
{
    qsizetype n = in.size();
    // At most two trailing "=" are removed: "QQ==" leaves n = 2.
    while (n > 0 && in[n - 1] == '=' && in.size() - n < 2)
        --n;
    // A single leftover character holds only 6 bits, not enough for a byte.
    if (n % 4 == 1)
        return std::nullopt;
    // 3 bytes per full quantum, plus one byte less than the leftover count: n = 6 gives 3 + 1 = 4
    // bytes.
    QByteArray out(n / 4 * 3 + (n % 4 == 0 ? 0 : n % 4 - 1), Qt::Uninitialized);
    const auto* src = reinterpret_cast<const quint8*>(in.data());
    auto* dst = reinterpret_cast<quint8*>(out.data());
    const std::array<quint16, 65536>& pairs = pairValues();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint16 hi = 0;
        quint16 lo = 0;
        std::memcpy(&hi, src + i, 2);
        std::memcpy(&lo, src + i + 2, 2);
        const quint32 h = pairs[hi];
        const quint32 l = pairs[lo];
        // A result above 0xFFF can only be 0xFFFF, so an "=" or a foreign character inside the
        // data fails here.
        if ((h | l) > 0xFFF)
            return std::nullopt;
        const quint32 v = (h << 12) | l;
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
            // Leftover characters fill bits 18, 12 and 6; two of them yield one byte and three
            // yield two.
            v |= x << (18 - 6 * k);
        }
        *dst++ = static_cast<quint8>(v >> 16);
        if (rest == 3)
            *dst++ = static_cast<quint8>(v >> 8);
    }
    return out;
}

} // namespace

void ZQBase64_EncodeInto(QByteArrayView bytes, char* out)
{
    // Two characters per table entry: one lookup for each 12 bits.
    static constexpr std::array<char, 2 * 4096> kPairs = [] {
        constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::array<char, 2 * 4096> t{};
        for (int i = 0; i < 4096; ++i) {
            t[2 * i] = alphabet[i >> 6];
            t[2 * i + 1] = alphabet[i & 63];
        }
        return t;
    }();
    constexpr const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const quint8*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const quint32 v = (quint32(in[i]) << 16) | (quint32(in[i + 1]) << 8) | in[i + 2];
        std::memcpy(out, &kPairs[2 * (v >> 12)], 2);
        std::memcpy(out + 2, &kPairs[2 * (v & 0xFFF)], 2);
        out += 4;
    }
    if (const qsizetype rest = n - i; rest > 0) {
        // One leftover byte gives two characters and "==", two give three characters and "=": byte
        // 0x41 gives "QQ==".
        const quint32 v = (quint32(in[i]) << 16) | (rest == 2 ? quint32(in[i + 1]) << 8 : 0);
        out[0] = alphabet[v >> 18];
        out[1] = alphabet[(v >> 12) & 63];
        out[2] = rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
}

QByteArray ZQBase64_DecodeBytes(QByteArrayView base64)
{
    if (base64.isEmpty())
        return {};
    std::optional<QByteArray> decoded = decodeBase64Strict(base64);
    // A non-empty input that decodes to nothing, such as "==", is refused as well; only empty
    // input gives empty bytes.
    if (!decoded || decoded->isEmpty())
        throw EZQBase64Error(kBase64Error);
    return std::move(*decoded);
}

QString ZQBase64_Decode(const QString& text)
{
    // The decoded bytes become one character each, so decoding an encoded text within U+00FF gives
    // the text back.
    return ZQ8Bit_Text(ZQBase64_DecodeBytes(ZQ8Bit_Bytes(text)));
}

QString ZQBase64(bool encode, const QString& text)
{
    return encode ? ZQBase64_Encode(text) : ZQBase64_Decode(text);
}
