#include "core/storage/deployment.h"

#include "tests/support/qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Points the deployment at a file of the test's own and back at nothing afterwards.
class DeploymentFile : public ::testing::Test {
protected:
    void TearDown() override
    {
        qunsetenv("PELMORA_DEPLOYMENT");
        ZQDeployment_Reload();
    }

    void use(const QByteArray& content)
    {
        ASSERT_TRUE(FDir.isValid());
        const QString path = FDir.path() + u"/deployment.ini"_s;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        qputenv("PELMORA_DEPLOYMENT", path.toLocal8Bit());
        ZQDeployment_Reload();
    }

    QTemporaryDir FDir;
};

TEST_F(DeploymentFile, HandWrittenFileReadsAsMeant)
{
    // What an administrator's editor may leave: a byte-order mark, CR LF, comments,
    // blanks around names and values, another spelling of a section.
    use("\xEF\xBB\xBF; pelmora deployment\r\n"
        "[server]\r\n"
        "  Host =  vantor.example.com  \r\n"
        "# old address\r\n"
        "FixedIPv4=\r\n"
        "[Certificates]\r\n"
        "Serial1=01AB\r\n"
        // A key given twice: the first stands, as in the settings files.
        "Serial1=FFFF\r\n");
    struct Case {
        const char* section;
        const char* key;
        QString value;     // with the built-in fallback
        QString fileValue; // as the file gives it
    };
    const Case cases[] = {
        {"Server", "Host", u"vantor.example.com"_s, u"vantor.example.com"_s},
        {"SERVER", "host", u"vantor.example.com"_s, u"vantor.example.com"_s},
        // An empty value in the file is the deployment's word, not a missing key.
        {"Server", "FixedIPv4", QString(), QString()},
        {"Certificates", "Serial1", u"01AB"_s, u"01AB"_s},
        // Missing keys fall back to the demo deployment, but only in Value.
        {"Maker", "WebAddress", u"https://pelmora.example.org"_s, QString()},
        {"Certificates", "MD5_2", QString(), QString()},
    };
    EXPECT_TRUE(ZQDeployment_FileFound());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ZQDeployment_Value(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.value);
        EXPECT_EQ(ZQDeployment_FileValue(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.fileValue);
    }
}

TEST_F(DeploymentFile, MissingFileGivesTheDemoDeployment)
{
    qputenv("PELMORA_DEPLOYMENT", (FDir.path() + u"/none.ini"_s).toLocal8Bit());
    ZQDeployment_Reload();
    EXPECT_FALSE(ZQDeployment_FileFound());
    EXPECT_EQ(ZQDeployment_Value(u"Server"_s, u"Host"_s), u"localhost"_s);
    EXPECT_EQ(ZQDeployment_FileValue(u"Server"_s, u"Host"_s), QString());
}

} // namespace
