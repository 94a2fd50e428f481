/*
 * Tests the AES helpers, the stored-password reader, Base64 and hashing. Each failure check
 * compares the exact German message carried by the thrown EZQException, so these texts are part of
 * the contract.
 */
#include "core/crypto/crypto.h"
#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs f and returns the message of the EZQException it throws, or a marker text if nothing is
// thrown. Any other exception type escapes and fails the test.
QString thrownMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZQException& e) {
        return e.message();
    }
    return u"<nothing thrown>"_s;
}

TEST(Aes, EncryptionIsDeterministicAndRoundTrips)
{
    const QString key = u"0123456789abcdef0123456789abcdef"_s;
    const QString secret = u"Geheim: Grüße"_s;
    const QString encrypted = ZQAES_Verschluesseln(secret, key);
    // The 13-character secret pads to one 16-byte block, so a size of 16 means the result holds
    // one character per cipher byte.
    EXPECT_EQ(encrypted.size(), 16);
    // Equal output for equal input means no random IV or salt is mixed in.
    EXPECT_EQ(encrypted, ZQAES_Verschluesseln(secret, key));
    EXPECT_EQ(ZQAES_Entschluesseln(encrypted, key), secret);
}

TEST(Aes, KnownVectorPinsKeyFillingAndZeroIv)
{
    // AES-256-CBC, key "key" + 29 zero bytes, zero IV, PKCS#7: computed independently
    // with `openssl enc -aes-256-cbc -K 6b6579000... -iv 00...`.
    const QByteArray out = ZQAES_Bytes(true, u"aes-256-cbc"_s, QByteArray("pelmora"), u"key"_s);
    EXPECT_EQ(out.toHex(), QByteArray("90eb0b4870e98c998d08cd0940f16390"));
}

TEST(Aes, KeysAreCutAndFilledTo32Bytes)
{
    const QByteArray data("block of data");
    const QString exact = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"_s;
    // Anything after the 32nd character plays no part.
    EXPECT_EQ(ZQAES_Bytes(true, u"aes-256-cbc"_s, data, exact),
              ZQAES_Bytes(true, u"aes-256-cbc"_s, data, exact + u"more"_s));
    // A short key is filled with zero bytes, not repeated or hashed.
    EXPECT_EQ(ZQAES_Bytes(true, u"aes-256-ecb"_s, data, u"short"_s),
              ZQAES_Bytes(true, u"aes-256-ecb"_s, data, u"short"_s + QString(27, QChar(0))));
    // Changing the case of one letter changes the output, so the key is not case-folded.
    EXPECT_NE(ZQAES_Bytes(true, u"aes-256-ecb"_s, data, u"short"_s),
              ZQAES_Bytes(true, u"aes-256-ecb"_s, data, u"shorT"_s));
}

TEST(Aes, EmptyInputEncryptsToOneBlockThatDecryptsToAFailure)
{
    const QByteArray block = ZQAES_Bytes(true, u"aes-256-cbc"_s, {}, u"k"_s);
    // With no data, PKCS#7 padding alone fills one block. Decrypting that block still throws
    // rather than returning empty bytes.
    EXPECT_EQ(block.size(), 16);
    EXPECT_EQ(thrownMessage([&] { ZQAES_Bytes(false, u"aes-256-cbc"_s, block, u"k"_s); }),
              u"Ver-/Entschlüsselung fehlgeschlagen"_s);
    // A multiple of 16 gains a whole block of padding.
    EXPECT_EQ(ZQAES_Bytes(true, u"aes-256-cbc"_s, QByteArray(16, 'x'), u"k"_s).size(), 32);
}

TEST(Aes, WrongKeyOrGarbageFailsInsteadOfReturningBytes)
{
    const QByteArray block = ZQAES_Bytes(true, u"aes-256-cbc"_s, QByteArray("secret"), u"right"_s);
    EXPECT_EQ(thrownMessage([&] { ZQAES_Bytes(false, u"aes-256-cbc"_s, block, u"wrong"_s); }),
              u"Ver-/Entschlüsselung fehlgeschlagen"_s);
    EXPECT_EQ(thrownMessage([&] { ZQAES_Bytes(false, u"aes-256-cbc"_s, QByteArray("not a block"), u"k"_s); }),
              u"Ver-/Entschlüsselung fehlgeschlagen"_s);
}

TEST(Aes, UnknownCipherIsRefused)
{
    // The cipher name is checked first, and the refusal quotes it.
    EXPECT_EQ(thrownMessage([] { ZQAES_Bytes(true, u"des"_s, QByteArray("x"), u"k"_s); }),
              u"CipherArt 'des' unzulässig"_s);
}

// The title becomes the test-name suffix, so it may hold only identifier characters.
struct StoredCase {
    const char* title;
    QString stored;
    bool isBase64;
};

class KennwortLesenTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(KennwortLesenTest, PlainValuesAreTakenAsTheyStandAndStoredFormsReadBack)
{
    const QString key = u"proxy-key"_s;
    const StoredCase& c = GetParam();
    // A value that is not a stored form comes back unchanged as plain, together with a new stored
    // form to save.
    const ZQStoredPassword first = ZQCrypt_KennwortLesen(key, c.stored, c.isBase64);
    EXPECT_EQ(first.plain, c.stored);
    EXPECT_NE(first.storedForm, c.stored);
    EXPECT_FALSE(first.storedForm.isEmpty());
    // Reading the stored form gives the same plain text and the same stored form, so saving it
    // again changes nothing.
    const ZQStoredPassword again = ZQCrypt_KennwortLesen(key, first.storedForm, c.isBase64);
    EXPECT_EQ(again.plain, c.stored);
    EXPECT_EQ(again.storedForm, first.storedForm);
}

INSTANTIATE_TEST_SUITE_P(
    Values, KennwortLesenTest,
    ::testing::Values(StoredCase{"plain_not_base64", u"Sommer2024!"_s, true},
                      // Valid Base64 of 16 bytes, but no encryption of ours: the padding
                      // check fails and the text stays the password.
                      StoredCase{"plain_that_is_base64_of_a_block", u"QUJDREVGR0hJSktMTU5PUA=="_s, true},
                      StoredCase{"plain_without_base64", u"kennwort"_s, false},
                      // The empty password's stored form is a block of pure padding.
                      StoredCase{"empty", QString(), true}, StoredCase{"empty_without_base64", QString(), false}),
    [](const auto& info) { return std::string(info.param.title); });

// Base64 works on 8-bit text, one byte per character; "Grüße" is 5 bytes, which encode to 8
// characters.
TEST(Base64, EncodesEightBitTextAndRejectsNonBase64)
{
    EXPECT_EQ(ZQBase64_Encode(u"Grüße"_s), u"R3L832U="_s);
    EXPECT_EQ(ZQBase64_Decode(u"R3L832U="_s), u"Grüße"_s);
    EXPECT_EQ(ZQBase64(true, u"ab"_s), u"YWI="_s);
    EXPECT_EQ(ZQBase64(false, u"YWI="_s), u"ab"_s);
    // Empty input decodes to empty without throwing.
    EXPECT_TRUE(ZQBase64_Decode(QString()).isEmpty());
    EXPECT_EQ(thrownMessage([] { ZQBase64_Decode(u"!!!!"_s); }), u"Übergabe ist kein Base64-Code"_s);
    // A lone padding character is rejected like any other non-Base64 text.
    EXPECT_EQ(thrownMessage([] { ZQBase64_Decode(u"="_s); }), u"Übergabe ist kein Base64-Code"_s);
    // Characters above U+00FF keep their low byte (the euro sign U+20AC becomes 0xAC).
    EXPECT_EQ(ZQBase64_Encode(QString(QChar(0x20AC))), u"rA=="_s);
}

TEST(Hash, Sha256OnlyWithTheExactErrorTexts)
{
    const QString digest = ZQHash(u"SHA256"_s, u"abc"_s);
    // The digest comes back as 32 characters, one per byte; ZQ8Bit_Bytes turns it back into bytes
    // for the hex check.
    ASSERT_EQ(digest.size(), 32);
    EXPECT_EQ(ZQ8Bit_Bytes(digest).toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(thrownMessage([] { ZQHash(u"SHA1"_s, u"x"_s); }), u"Hash-Art 'SHA1' nicht definiert!"_s);
    EXPECT_EQ(thrownMessage([] { ZQHash(u"MD5"_s, u"x"_s); }), u"Hash-Art 'MD5' nicht definiert!"_s);
    // For a name whose text after "SHA" is not a number, the message shows SHA0 rather than the
    // name that was given.
    EXPECT_EQ(thrownMessage([] { ZQHash(u"SHAxyz"_s, u"x"_s); }), u"Hash-Art 'SHA0' nicht definiert!"_s);
}

} // namespace
