#include "commands/autologin.h"

#include "commands/sessionclient.h"
#include "core/base/appinfo.h"
#include "core/crypto/secrets.h"
#include "core/diagnostics/jumphistory.h"
#include "core/storage/inifile.h"
#include "tests/support/filemode.h"
#include "tests/support/qtprint.h"
#include "tests/support/settingsenv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QChar LM = appinfo::LineMarker;

// The stored form as the other clients of the system write it, computed here with the
// TLS library itself: AES-256-CBC under the key's characters as bytes, a zero IV,
// PKCS#7 padding, each character of the password one byte, then Base64.
QString storedFormOf(const QString& password, const char* key = secrets::AutoLoginKey)
{
    const QByteArray plain = password.toLatin1();
    const unsigned char iv[16] = {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key), iv) !=
            1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1)
        return u"<encryption failed>"_s;
    out.truncate(written + last);
    return QString::fromLatin1(out.toBase64());
}

class AutoLoginTest : public SettingsEnvironment {
protected:
    void writeLocal(const QByteArray& bytes, mode_t mode = 0644)
    {
        QFile f(local());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(local()).constData(), mode), 0);
    }

    QString storedPassword() const
    {
        return IniDocument::fromBytes(readBytes(local()))
            .value(u"AutoLogin"_s, u"Password"_s)
            .value_or(u"<missing>"_s)
            .trimmed();
    }

    ino_t inode() const
    {
        struct stat st {};
        return ::stat(QFile::encodeName(local()).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // Neither the debug log nor the jump history (which goes into crash reports) may
    // show text.
    void expectNowhereLogged(const QString& text) const
    {
        for (const QString& line : FLog.lines())
            EXPECT_FALSE(line.contains(text)) << line.toStdString();
        EXPECT_FALSE(ZQJumpH_DumpAll().contains(text));
    }
};

TEST_F(AutoLoginTest, PlainPasswordIsReturnedAndStoredEncryptedAtTheFirstReadOnly)
{
    const QString password = u"Sommer-2024!"_s;
    writeLocal("[AutoLogin]\nUser=anna\nPassword=" + password.toUtf8() + "\n", 0644);

    EXPECT_EQ(ZQAutoLogin_Lesen(), u"anna"_s + LM + password);
    const QString stored = storedPassword();
    EXPECT_EQ(stored, storedFormOf(password));
    EXPECT_NE(stored, storedFormOf(password, secrets::ProxyKey));
    EXPECT_FALSE(readBytes(local()).contains(password.toUtf8()));
    EXPECT_EQ(FileMode(local()), mode_t(0600));

    const QByteArray before = readBytes(local());
    const ino_t inodeBefore = inode();
    EXPECT_EQ(ZQAutoLogin_Lesen(), u"anna"_s + LM + password);
    EXPECT_EQ(readBytes(local()), before);
    EXPECT_EQ(inode(), inodeBefore) << "the file was replaced although nothing changed";

    expectNowhereLogged(password);
    expectNowhereLogged(stored);
}

TEST_F(AutoLoginTest, StoredFormOfAnotherClientIsReadAndLeftAsItIs)
{
    const QByteArray file = "[AutoLogin]\nUser=anna\nPassword=" + storedFormOf(u"Grüße 7"_s).toUtf8() + "\n";
    writeLocal(file, 0644);
    EXPECT_EQ(ZQAutoLogin_Lesen(), u"anna"_s + LM + u"Grüße 7"_s);
    EXPECT_EQ(readBytes(local()), file);
    EXPECT_EQ(FileMode(local()), mode_t(0644)) << "a file that was not written keeps its mode";
}

TEST_F(AutoLoginTest, EmptyUserAndPasswordGiveTheLineMarkerAlone)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        QByteArray after;
    };
    const Case cases[] = {
        // Missing entries are written empty, so the file shows where they go.
        {"NoFile", std::nullopt, "[AutoLogin]\nUser=\nPassword=\n"},
        {"EmptyEntries", "[AutoLogin]\nUser=\nPassword=\n", "[AutoLogin]\nUser=\nPassword=\n"},
        {"Blanks", "[AutoLogin]\nUser=  \nPassword=   \n", "[AutoLogin]\nUser=  \nPassword=   \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(local());
        if (c.file)
            writeLocal(*c.file);
        EXPECT_EQ(ZQAutoLogin_Lesen(), QString(LM));
        EXPECT_EQ(readBytes(local()), c.after);
    }
}

TEST_F(AutoLoginTest, ValuesThatDoNotDecryptAreTakenAsPlainPasswords)
{
    struct Case {
        const char* name;
        QString stored;
    };
    const Case cases[] = {
        {"NotBase64", u"!geheim!"_s},
        {"NonAscii", u"Grüße-2024"_s},
        // Valid Base64 of one cipher block, but not an encryption under our key.
        {"Base64OfABlock", u"QUJDREVGR0hJSktMTU5PUA=="_s},
        {"ProxyKeyStoredForm", storedFormOf(u"geheim"_s, secrets::ProxyKey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLocal("[AutoLogin]\nUser=bert\nPassword=" + c.stored.toUtf8() + "\n", 0644);
        EXPECT_EQ(ZQAutoLogin_Lesen(), u"bert"_s + LM + c.stored);
        EXPECT_EQ(storedPassword(), storedFormOf(c.stored));
        EXPECT_EQ(FileMode(local()), mode_t(0600));
        EXPECT_EQ(ZQAutoLogin_Lesen(), u"bert"_s + LM + c.stored);
    }
}

TEST_F(AutoLoginTest, OnlyTheLocalFileCounts)
{
    const QByteArray centralFile = "[AutoLogin]\nUser=zentral\nPassword=zentral-pw\n";
    {
        QFile f(central());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(centralFile);
    }
    // Even a switch that hands the section to the central file changes nothing.
    writeLocal("[VERWENDE_ZENTRAL_INIS]\nAutoLogin=1\n[AutoLogin]\nUser=anna\nPassword=lokal\n");
    EXPECT_EQ(ZQAutoLogin_Lesen(), u"anna"_s + LM + u"lokal"_s);
    EXPECT_EQ(storedPassword(), storedFormOf(u"lokal"_s));
    EXPECT_EQ(readBytes(central()), centralFile);
}

TEST_F(AutoLoginTest, SessionAnswersTheServersAutoLoginQueryFromTheLocalFile)
{
    writeLocal("[AutoLogin]\nUser=anna\nPassword=" + storedFormOf(u"pw 1"_s).toUtf8() + "\n");
    CTCP_vantor_Client client;
    EXPECT_EQ(client.SettingsCommands().Befehl_Get_Settings({u"AutoLogin"_s}), u"anna"_s + LM + u"pw 1"_s);
}

} // namespace
