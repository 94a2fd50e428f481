#include "commands/devauth.h"

#include "commands/dispatcher.h"
#include "core/base/exceptions.h"
#include "core/crypto/secrets.h"
#include "core/diagnostics/language.h"
#include "core/tasks/shell.h"
#include "core/threading/threads.h"
#include "tests/support/fakeboxes.h"
#include "tests/support/shellfixture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <initializer_list>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the message box was shown with, and what the status line said meanwhile.
struct ShownBox {
    QString title;
    QString text;
    QString options;
    QString picture;
    QString statusZusatz;
    bool onMainThread = true;
};

// A platform whose answers the test chooses; remembers the reason it was shown.
class FakePlatform : public IZQDevAuthPlattform {
public:
    FakePlatform(QString availability, QString result)
        : FAvailability(std::move(availability)), FResult(std::move(result))
    {
    }
    QString Verfuegbarkeit() const override { return FAvailability; }
    QString Authentifiziere(const QString& reason) const override
    {
        FReason = reason;
        return FResult;
    }

    QString FAvailability;
    QString FResult;
    mutable std::optional<QString> FReason;
};

class DevAuthTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ZQSprache_Laden(u"de"_s);
        ZQMain_SetStatus(u"*"_s);
        FFakeBoxes.onMeldung = [this](const ZQMeldungRequest& r) {
            FBoxes.append({r.titel, r.text, r.buttons, r.bild, ZQMain_GetStatus().zusatz, ZQTask_IsMainThread()});
            return u"OK"_s;
        };
        FServices.boxes = &FFakeBoxes;
    }

    void TearDown() override
    {
        ZQMain_SetStatus(u"*"_s);
        ZQSprache_Freigeben();
        ShellFixture::TearDown();
    }

    // The server function as a command task runs it: on a worker thread.
    QString onTask(const QStringList& params)
    {
        return std::async(std::launch::async, [&] { return ZQDevAuth_ServerFunktion(params, FServices); }).get();
    }

    FakeBoxes FFakeBoxes;
    ZQDevAuthServices FServices;
    QList<ShownBox> FBoxes;
};

const QString kNichtVerfuegbar = u"<Error:nv_fuer_os>"_s;
const QString kBoxTitle = u"<Error:no_success#devauth>"_s;

// "*" and empty both mean that the status line has no addition.
bool noStatusZusatz()
{
    const QString zusatz = ZQMain_GetStatus().zusatz;
    return zusatz.isEmpty() || zusatz == u"*"_s;
}

// Computed here from the definition rather than through the client's hash helpers.
QString expectedProof(const QString& challenge)
{
    const QByteArray text = "*FA*" + QByteArray(secrets::DevAuthSecret1) + '*' + challenge.toLatin1() + '*' +
                            QByteArray(secrets::DevAuthSecret2) + "*FA*";
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toUpper());
}

TEST(DevAuthProof, IsTheUpperCaseSha256OfTheChallengeBetweenTheSecrets)
{
    // "ü" and "ß" count as one byte each, as every character of the hashed text does.
    for (const QString& challenge : {u"A7F3-20240517-0042"_s, u"Prüfung ß"_s, QString()}) {
        SCOPED_TRACE(challenge.toStdString());
        const QString proof = ZQDevAuth_Nachweis(challenge);
        EXPECT_EQ(proof, expectedProof(challenge));
        EXPECT_EQ(proof.size(), 64);
    }
    EXPECT_NE(ZQDevAuth_Nachweis(u"a"_s), ZQDevAuth_Nachweis(u"b"_s));
}

TEST_F(DevAuthTest, DesktopAnswersEachFunctionOfTheServer)
{
    struct Case {
        const char* name;
        QStringList params;
        QString reply;
        bool boxShown;
    };
    const Case cases[] = {
        {"FunctionCheck", {u"FunctionCheck"_s}, kNichtVerfuegbar, false},
        {"DoAuth", {u"DoAuth"_s, u"Bitte bestätigen Sie die Anmeldung"_s, u"C-17"_s}, u"USE_PASSWORD"_s, true},
        {"Unknown", {u"Enroll"_s, u"x"_s, u"y"_s}, u"Funktion 'Enroll' nicht definiert!"_s, false},
        {"Empty", {QString()}, u"Funktion '' nicht definiert!"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FBoxes.clear();
        EXPECT_EQ(onTask(c.params), c.reply);
        ASSERT_EQ(FBoxes.size(), c.boxShown ? 1 : 0);
        if (c.boxShown) {
            EXPECT_EQ(FBoxes.first().title, kBoxTitle);
            EXPECT_EQ(FBoxes.first().text, kNichtVerfuegbar);
            EXPECT_EQ(FBoxes.first().options, u"OK"_s);
            EXPECT_FALSE(FBoxes.first().onMainThread);
        }
    }
    EXPECT_EQ(ZQDevAuth_Plattform().Verfuegbarkeit(), kNichtVerfuegbar);
}

TEST_F(DevAuthTest, EveryOutcomeOfThePlatformEndsInTheProofOrThePassword)
{
    struct Case {
        const char* name;
        QString availability;
        QString result;
        QString reply;
        std::optional<QString> boxText;
        bool asked; // the platform was asked with the reason
    };
    const QString challenge = u"9F2C-ab"_s;
    const Case cases[] = {
        {"Confirmed", u"OK"_s, u"OK"_s, expectedProof(challenge), std::nullopt, true},
        {"Cancelled", u"OK"_s, u"CANCELED"_s, u"USE_PASSWORD"_s, std::nullopt, true},
        {"Failed", u"OK"_s, u"Sensor nicht bereit"_s, u"USE_PASSWORD"_s, u"Sensor nicht bereit"_s, true},
        {"NotSetUp", u"Kein Fingerabdruck hinterlegt"_s, u"OK"_s, u"USE_PASSWORD"_s, u"Kein Fingerabdruck hinterlegt"_s,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FBoxes.clear();
        const FakePlatform platform(c.availability, c.result);
        FServices.platform = &platform;
        EXPECT_EQ(onTask({u"DoAuth"_s, u"Anmeldung bestätigen"_s, challenge}), c.reply);
        EXPECT_EQ(platform.FReason, c.asked ? std::optional(u"Anmeldung bestätigen"_s) : std::nullopt);
        ASSERT_EQ(FBoxes.size(), c.boxText ? 1 : 0);
        if (c.boxText) {
            EXPECT_EQ(FBoxes.first().title, kBoxTitle);
            EXPECT_EQ(FBoxes.first().text, *c.boxText);
            EXPECT_EQ(FBoxes.first().options, u"OK"_s);
        }
        EXPECT_EQ(onTask({u"FunctionCheck"_s}), c.availability);
    }
}

TEST_F(DevAuthTest, StatusLineSaysSoWhileItRunsAndIsClearedAfterwards)
{
    ZQMain_SetStatus(u"Anmeldung"_s);
    EXPECT_EQ(onTask({u"DoAuth"_s, u"r"_s, u"c"_s}), u"USE_PASSWORD"_s);
    ASSERT_EQ(FBoxes.size(), 1);
    EXPECT_EQ(FBoxes.first().statusZusatz, u"Starte Authentifizierung mittels Geräte-API..."_s);
    EXPECT_TRUE(noStatusZusatz()) << ZQMain_GetStatus().zusatz.toStdString();
    EXPECT_EQ(ZQMain_GetStatus().text, u"Anmeldung"_s);
}

TEST_F(DevAuthTest, StatusIsClearedWhenTheBoxIsAbandoned)
{
    FFakeBoxes.onMeldung = [](const ZQMeldungRequest&) -> QString { throw EZQAbort(); };
    EXPECT_THROW(onTask({u"DoAuth"_s, u"r"_s, u"c"_s}), EZQAbort);
    EXPECT_TRUE(noStatusZusatz()) << ZQMain_GetStatus().zusatz.toStdString();
}

TEST_F(DevAuthTest, MainThreadIsRefusedBeforeAnythingHappens)
{
    ASSERT_TRUE(ZQTask_IsMainThread());
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [this] { ZQDevAuth_Authentifiziere(u"r"_s, FServices); },
             [this] {
                 ZQDevAuth_ServerFunktion({u"DoAuth"_s, u"r"_s, u"c"_s}, FServices);
             },
         }) {
        try {
            call();
            ADD_FAILURE() << "no assertion on the main thread";
        } catch (const EZQException& e) {
            EXPECT_EQ(e.message(), u"ZQDevAuth_Authentifiziere darf nicht im Hauptthread ausgeführt werden!"_s);
        }
    }
    EXPECT_TRUE(FBoxes.isEmpty());
    EXPECT_TRUE(noStatusZusatz()) << ZQMain_GetStatus().zusatz.toStdString();
    // Asking for the availability waits for nobody and is fine anywhere.
    EXPECT_EQ(ZQDevAuth_ServerFunktion({u"FunctionCheck"_s}, FServices), kNichtVerfuegbar);
}

TEST_F(DevAuthTest, MissingParametersAreTheMissingParameterError)
{
    EXPECT_THROW(onTask({}), EZQParameterFehlt);
    EXPECT_THROW(onTask({u"DoAuth"_s}), EZQParameterFehlt);
    EXPECT_TRUE(FBoxes.isEmpty());
    // The challenge is only needed for a proof.
    EXPECT_EQ(onTask({u"DoAuth"_s, u"r"_s}), u"USE_PASSWORD"_s);
    const FakePlatform confirms(u"OK"_s, u"OK"_s);
    FServices.platform = &confirms;
    EXPECT_THROW(onTask({u"DoAuth"_s, u"r"_s}), EZQParameterFehlt);
}

TEST_F(DevAuthTest, WithoutAMessageBoxTheFailureStillEndsInThePassword)
{
    FServices.boxes = nullptr;
    EXPECT_EQ(onTask({u"DoAuth"_s, u"r"_s, u"c"_s}), u"USE_PASSWORD"_s);
}

} // namespace
