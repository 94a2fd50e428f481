#include "commands/deviceinfo.h"
#include "commands/drivefacts.h"
#include "core/base/exceptions.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "platform/systemidentity.h"
#include "protocol/wire.h"
#include "tests/support/qtprint.h"

#include <QCryptographicHash>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <mutex>

using namespace Qt::Literals::StringLiterals;
using drivefacts::TDriveFacts;

namespace {

const QChar kItemSep{0x008B};

const QStringList kDriveKeySuffixes{u"DRIVE"_s,
                                    u"DRIVE_UNC"_s,
                                    u"DRIVE_TYPE"_s,
                                    u"DRIVE_TYPE_BEZ"_s,
                                    u"DRIVE_GetVolInfoError"_s,
                                    u"DRIVE_VOLNAME"_s,
                                    u"DRIVE_VOLSERIAL"_s,
                                    u"DRIVE_VOLSERIAL_TXT"_s,
                                    u"DRIVE_VOLFLAGS"_s,
                                    u"DRIVE_VOLTYPE"_s,
                                    u"DRIVE_MAXFILENAMELENGTH"_s,
                                    u"DRIVE_GetDiskSpacesError"_s,
                                    u"DRIVE_CLUSTERSIZE"_s,
                                    u"DRIVE_TOTALSIZE_BYTES"_s,
                                    u"DRIVE_FREESPACE_BYTES"_s};

// Drives whose serials the test chooses, looked up by the path the device information
// asks about.
class FakeDrives : public drivefacts::IZQDriveFactsSource {
public:
    TDriveFacts Facts(const QString& path) const override
    {
        TDriveFacts f;
        f.root = path;
        f.unc = u"/dev/fake"_s;
        f.typeCode = drivefacts::Fixed;
        f.statOk = true;
        f.volType = u"ext4"_s;
        f.volFlags = 0x1000;
        f.maxFileNameLength = 255;
        f.clusterSize = 4096;
        f.totalBytes = 4096 * 1000;
        f.freeBytes = 4096 * 10;
        f.spaceError = u"OK"_s;
        f.volSerial = serials.value(path);
        f.volInfoError = f.volSerial ? u"OK"_s : drivefacts::OsErrorText(ENOENT, drivefacts::UuidCall);
        return f;
    }
    QStringList DriveRoots() const override { return {u"/"_s, u"/media/usb/"_s}; }
    std::optional<quint32> MachineSerial() const override { return machine; }

    QMap<QString, std::optional<quint32>> serials;
    std::optional<quint32> machine;
};

class RecordingLog : public IZQDebugLog {
public:
    bool Enabled(const QString& category) const override { return category == u"DEVINFO"_s; }
    void WriteToConsole(const QString& category, const QString& caller, const QString& text, bool) override
    {
        std::lock_guard lock(FMutex);
        FLines.append(category + u'|' + caller + u'|' + text);
    }
    QStringList Texts()
    {
        std::lock_guard lock(FMutex);
        QStringList texts;
        for (const QString& line : FLines)
            texts.append(line.section(u'|', 2));
        return texts;
    }
    QStringList Lines()
    {
        std::lock_guard lock(FMutex);
        return FLines;
    }
    void Clear()
    {
        std::lock_guard lock(FMutex);
        FLines.clear();
    }

private:
    std::mutex FMutex;
    QStringList FLines;
};

QStringList keysOf(const QStringList& entries)
{
    QStringList keys;
    for (const QString& e : entries)
        keys.append(e.left(e.indexOf(u'=')));
    return keys;
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha256).toHex().toUpper());
}

class DeviceInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FWork.isValid());
        knownfolders::setWorkFolder(FWork.path() + u'/');
        FDrives = std::make_shared<FakeDrives>();
        FDrives->serials.insert(u"/"_s, 0x11112222u);
        FDrives->serials.insert(knownfolders::workFolder(), 0x33334444u);
        FDrives->serials.insert(knownfolders::programFolder(), 0x55556666u);
        FDrives->machine = 0x3D1219C7u;
    }
    void TearDown() override
    {
        ZQDebug_Register(nullptr);
        knownfolders::setWorkFolder(QString());
    }

    ZQDeviceInfoSources sources(QStringList arguments = {}, QStringList environment = {}) const
    {
        return ZQDeviceInfoSources{std::move(arguments), std::move(environment), FDrives};
    }

    QTemporaryDir FWork;
    std::shared_ptr<FakeDrives> FDrives;
};

TEST_F(DeviceInfoTest, EntriesComeInTheOrderTheServerReads)
{
    const CDeviceInfo info(sources({u"a"_s, u"x=y"_s, u"c"_s}, {u"HOME=/root"_s, u"LANG=de_DE.UTF-8"_s}));

    QStringList expected{u"Sprache"_s,         u"Sprache_Dev"_s,
                         u"CLIENT_SOFTWARE"_s, u"CLIENT_SOFTWARE_NAME"_s,
                         u"CLIENT_VERSION"_s,  u"CLIENT_BITS"_s,
                         u"EXECUTABLE"_s,      u"EXE_NAME"_s,
                         u"EXE_PFAD"_s,        u"EXE_PFAD_SCHREIBRECHT"_s,
                         u"WORK_PFAD"_s,       u"WORK_PFAD_ABLAUF"_s,
                         u"OS_Name"_s,         u"EXE_PAR_COUNT"_s,
                         u"EXE_PAR_3"_s,       u"EXE_PAR_2"_s,
                         u"EXE_PAR_1"_s,       u"ENV_HOME"_s,
                         u"ENV_LANG"_s,        u"DRIVES"_s};
    for (const QString& s : kDriveKeySuffixes)
        expected.append(u"C_"_s + s);
    expected.append(u"WINAPI_GETLOGICALDRIVESTRINGS"_s);
    for (const QString& prefix : {u"EXE_"_s, u"WORK_"_s})
        for (const QString& s : kDriveKeySuffixes)
            expected.append(prefix + s);
    expected << u"CLIENT_HASH"_s << u"OS"_s << u"OS_Version"_s << u"OS_Version_Build"_s << u"OS_Version_Name"_s
             << u"OS_Version_SP"_s << u"OS_CPU_BITS"_s << u"OS_CPU_ABI"_s << u"NID"_s << u"WHO"_s << u"DEVID"_s
             << u"TIME_ID"_s << u"TIME_NAME"_s << u"TIME_UTC_OFFSET"_s << u"TIME_GMT"_s << u"TIME_DAYLIGHT"_s
             << u"ScreenSize"_s << u"ScreenSizeCM"_s << u"ClientSize"_s << u"ClientPixels"_s << u"ScreenPixels"_s
             << u"ScreenDPI"_s;
    EXPECT_EQ(keysOf(info.Entries()), expected);
}

TEST_F(DeviceInfoTest, ValuesOfTheClientTheSystemAndTheArguments)
{
    const CDeviceInfo info(sources({u"a"_s, u"x=y"_s, u""_s}, {}));

    const QList<std::pair<QString, QString>> cases{
        {u"CLIENT_SOFTWARE"_s, u"pelmora"_s},
        {u"CLIENT_SOFTWARE_NAME"_s, u"pelmora"_s},
        {u"CLIENT_VERSION"_s, u"1.6.1.18555"_s},
        {u"CLIENT_BITS"_s, u"64"_s},
        {u"OS_Name"_s, u"Linux"_s},
        {u"EXECUTABLE"_s, knownfolders::programFile()},
        {u"EXE_PFAD"_s, knownfolders::programFolder()},
        {u"WORK_PFAD"_s, knownfolders::workFolder()},
        {u"EXE_PAR_COUNT"_s, u"3"_s},
        {u"EXE_PAR_1"_s, u"a"_s},
        {u"EXE_PAR_2"_s, u"x=y"_s},
        {u"EXE_PAR_3"_s, u""_s},
        {u"NID"_s, platform::computerName()},
        {u"WHO"_s, platform::userName()},
        {u"OS_Version_SP"_s, u""_s},
        {u"TIME_ID"_s, QString::fromUtf8(QTimeZone::systemTimeZoneId())},
        // A test without a GUI application has no screen and no main window.
        {u"ScreenSize"_s, u"0x0"_s},
        {u"ScreenSizeCM"_s, u"0x0"_s},
        {u"ClientSize"_s, u"0x0"_s},
        {u"ClientPixels"_s, u"0x0"_s},
        {u"ScreenPixels"_s, u"0x0"_s},
        {u"ScreenDPI"_s, u"0"_s},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(info.Value(key), value) << key.toStdString();
    EXPECT_TRUE(info.Value(u"TIME_DAYLIGHT"_s) == u"True"_s || info.Value(u"TIME_DAYLIGHT"_s) == u"False"_s);
    EXPECT_TRUE(info.Value(u"OS"_s).startsWith(u"Linux"_s));
    EXPECT_EQ(info.Value(u"EXE_NAME"_s), knownfolders::programFile().section(u'/', -1));
}

TEST_F(DeviceInfoTest, EnvironmentEntriesFollowTheArgumentsAndSkipTheSystemsDriveEntries)
{
    const CDeviceInfo info(sources({u"p"_s}, {u"=C:=C:\\work"_s, u"PATH=/usr/bin:/bin"_s, u"GH_TOKEN=ghp_x"_s}));
    const QStringList keys = keysOf(info.Entries());
    const qsizetype par = keys.indexOf(u"EXE_PAR_1"_s);
    ASSERT_GE(par, 0);
    EXPECT_EQ(keys.mid(par + 1, 2), (QStringList{u"ENV_PATH"_s, u"ENV_GH_TOKEN"_s}));
    EXPECT_EQ(info.Value(u"ENV_PATH"_s), u"/usr/bin:/bin"_s);
    EXPECT_EQ(info.Value(u"ENV_GH_TOKEN"_s), u"*****"_s);
    for (const QString& entry : info.Entries())
        EXPECT_FALSE(entry.startsWith(u"ENV_="_s)) << entry.toStdString();
}

// "{01}" and the like stand for the character with that hexadecimal code.
QString spell(const QString& text)
{
    static const QRegularExpression code(u"\\{([0-9A-F]{2})\\}"_s);
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : code.globalMatch(text)) {
        out += text.mid(last, m.capturedStart() - last) + QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

TEST(EnvironmentMask, SecretsAndUrlCredentialsAreMaskedHarmlessEntriesStay)
{
    struct Case {
        QString entry;
        QString expected;
    };
    const QList<Case> cases{
        {u"GITHUB_TOKEN=ghp_abc"_s, u"GITHUB_TOKEN=*****"_s},
        {u"npm_config__authToken=x"_s, u"npm_config__authToken=*****"_s},
        {u"AWS_SECRET_ACCESS_KEY=abc"_s, u"AWS_SECRET_ACCESS_KEY=*****"_s},
        {u"db_password=hunter2"_s, u"db_password=*****"_s},
        {u"SMB_PASSWD=pw"_s, u"SMB_PASSWD=*****"_s},
        {u"GOOGLE_APPLICATION_CREDENTIALS=/k.json"_s, u"GOOGLE_APPLICATION_CREDENTIALS=*****"_s},
        {u"MAPS_APIKEY=k"_s, u"MAPS_APIKEY=*****"_s},
        {u"OpenAI_Api_Key=k=v"_s, u"OpenAI_Api_Key=*****"_s},
        {u"http_proxy=http://user:pass@proxy.example:3128"_s, u"http_proxy=http://*****@proxy.example:3128"_s},
        {u"HTTPS_PROXY=https://dom%5Cu:p@ss@proxy:8080/"_s, u"HTTPS_PROXY=https://*****@proxy:8080/"_s},
        {u"ALL_PROXY=socks5h://u:p@10.0.0.1:1080"_s, u"ALL_PROXY=socks5h://*****@10.0.0.1:1080"_s},
        {u"MIRRORS=http://a:b@h1/x,ftp://c:d@h2/y"_s, u"MIRRORS=http://*****@h1/x,ftp://*****@h2/y"_s},
        {u"REMOTE=https://ghp_tok@github.com/o/r.git"_s, u"REMOTE=https://*****@github.com/o/r.git"_s},
        {u"no_proxy=localhost,127.0.0.1"_s, u"no_proxy=localhost,127.0.0.1"_s},
        {u"http_proxy=http://proxy.example:3128/"_s, u"http_proxy=http://proxy.example:3128/"_s},
        {u"EMAIL=jo@example.org"_s, u"EMAIL=jo@example.org"_s},
        {u"PATH=/usr/local/bin:/usr/bin"_s, u"PATH=/usr/local/bin:/usr/bin"_s},
        // Parts of names count: a harmless name that contains one is masked as well.
        {u"KEYBOARD_LAYOUT=de"_s, u"KEYBOARD_LAYOUT=*****"_s},
        {u"PWD=/home/anna/projekt"_s, u"PWD=*****"_s},
        {u"OLDPWD=/tmp"_s, u"OLDPWD=*****"_s},
        {u"MYSQL_PASS=pw"_s, u"MYSQL_PASS=*****"_s},
        {u"PassPhrase=x"_s, u"PassPhrase=*****"_s},
        {u"SSH_AUTH_SOCK=/run/agent"_s, u"SSH_AUTH_SOCK=*****"_s},
        {u"XAUTHORITY=/home/anna/.Xauthority"_s, u"XAUTHORITY=*****"_s},
        {u"gpg_key=0xABC"_s, u"gpg_key=*****"_s},
        {u"Session_Token=t"_s, u"Session_Token=*****"_s},
        {u"client_secret=s"_s, u"client_secret=*****"_s},
        {u"AZURE_CREDENTIAL_FILE=/a"_s, u"AZURE_CREDENTIAL_FILE=*****"_s},
        // Framing characters leave names and values before anything else is decided.
        {u"LANG=de_DE{01}.UTF-8{02}{03}{04}{05}"_s, u"LANG=de_DE.UTF-8"_s},
        {u"PA{02}SS=geheim"_s, u"PASS=*****"_s},
        {u"http_proxy=http://u:p{01}w@proxy:3128"_s, u"http_proxy=http://*****@proxy:3128"_s},
        {u"TITLE={06}bleibt{1F}"_s, u"TITLE={06}bleibt{1F}"_s},
        {u"EMPTY="_s, u"EMPTY="_s},
        {u"NOEQUALS"_s, u"NOEQUALS"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceinfo::MaskEnvironmentEntry(spell(c.entry)), spell(c.expected)) << c.entry.toStdString();
}

TEST_F(DeviceInfoTest, ListTextEndsEveryEntryWithTheDeviceInfoSeparator)
{
    CDeviceInfo info(sources({u"a"_s}, {u"A=1"_s}));
    info.SetEntry(u"Proxy_Protocol"_s, QString());
    const QString text = info.ListText();
    const QStringList entries = info.Entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(text.endsWith(QChar(0x0004)));
    EXPECT_EQ(text.count(QChar(0x0004)), entries.size());
    EXPECT_EQ(wire::SplitFields(text), entries);
    EXPECT_TRUE(text.endsWith(u"Proxy_Protocol="_s + QChar(0x0004)));
}

TEST_F(DeviceInfoTest, FramingCharactersNeverReachTheList)
{
    const QString framing = spell(u"{00}{01}{02}{03}{04}{05}"_s);
    CDeviceInfo info(sources({u"arg"_s + framing + u"ument"_s}, {u"LANG=de"_s + framing + u"_DE"_s}));
    info.SetEntry(u"Proxy"_s + framing + u"_Host"_s, u"proxy"_s + framing + u".example"_s);
    // Replacing goes by the cleaned key as well.
    info.SetEntry(u"Proxy_Host"_s, u"proxy.example"_s + framing);
    const QStringList entries = info.Entries();
    for (const QString& entry : entries)
        for (const QChar c : framing)
            EXPECT_FALSE(entry.contains(c)) << entry.toStdString();
    EXPECT_EQ(info.Value(u"EXE_PAR_1"_s), u"argument"_s);
    EXPECT_EQ(info.Value(u"ENV_LANG"_s), u"de_DE"_s);
    EXPECT_EQ(info.Value(u"Proxy_Host"_s), u"proxy.example"_s);
    EXPECT_EQ(entries.count(u"Proxy_Host=proxy.example"_s), 1);
    EXPECT_EQ(wire::SplitFields(info.ListText()), entries);
}

TEST_F(DeviceInfoTest, SetEntryReplacesInPlaceOrAppends)
{
    CDeviceInfo info(sources());
    const QStringList before = info.Entries();
    const qsizetype osAt = keysOf(before).indexOf(u"OS"_s);
    const qsizetype osNameAt = keysOf(before).indexOf(u"OS_Name"_s);

    // "OS" is a prefix of "OS_Name" and "OS_Version": only the whole key may match.
    info.SetEntry(u"OS"_s, u"changed"_s);
    QStringList after = info.Entries();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.at(osAt), u"OS=changed"_s);
    EXPECT_EQ(after.at(osNameAt), u"OS_Name=Linux"_s);

    info.SetEntry(u"SSL_Cipher"_s, u"TLS_AES_256_GCM_SHA384"_s);
    info.SetEntry(u"SSL_Cipher"_s, u"a=b"_s);
    after = info.Entries();
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.last(), u"SSL_Cipher=a=b"_s);
    EXPECT_EQ(info.Value(u"SSL_Cipher"_s), u"a=b"_s);
    EXPECT_EQ(info.Value(u"NoSuchKey"_s), QString());
}

TEST_F(DeviceInfoTest, RawDeviceIdFallsBackFromSystemDriveToWorkToProgramToMachine)
{
    struct Case {
        const char* name;
        bool system, work, program, machine;
        QString expected;
    };
    const QList<Case> cases{
        {"system drive first", true, true, true, true, u"286335522 (1111-2222)"_s},
        {"system drive without serial", false, true, true, true, u"858997828 (3333-4444)"_s},
        {"then the program's drive", false, false, true, true, u"1431660134 (5555-6666)"_s},
        {"then the machine id", false, false, false, true, u"1024596423 (3D12-19C7)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drives = std::make_shared<FakeDrives>();
        if (c.system)
            drives->serials.insert(u"/"_s, 0x11112222u);
        if (c.work)
            drives->serials.insert(knownfolders::workFolder(), 0x33334444u);
        if (c.program)
            drives->serials.insert(knownfolders::programFolder(), 0x55556666u);
        if (c.machine)
            drives->machine = 0x3D1219C7u;
        const CDeviceInfo info(ZQDeviceInfoSources{{}, {}, drives});
        EXPECT_EQ(info.RawDeviceId(), c.expected);
        EXPECT_EQ(info.Value(u"DEVID"_s), sha256Hex(u"Linux_"_s + c.expected));
        EXPECT_EQ(info.Value(u"C_DRIVE_VOLSERIAL_TXT"_s), c.system ? u"286335522 (1111-2222)"_s : QString());
    }
}

TEST_F(DeviceInfoTest, NoSerialAnywhereFailsTheCreation)
{
    auto drives = std::make_shared<FakeDrives>();
    try {
        const CDeviceInfo info(ZQDeviceInfoSources{{}, {}, drives});
        ADD_FAILURE() << "created without a device id";
    } catch (const EZQException& e) {
        EXPECT_EQ(e.message(), u"NoDeviceID!"_s);
    }
}

TEST_F(DeviceInfoTest, DriveEntriesAndTheDriveList)
{
    const CDeviceInfo info(sources());
    const QString exe = knownfolders::programFolder();
    const QString work = knownfolders::workFolder();
    EXPECT_EQ(wire::SplitFields(info.Value(u"DRIVES"_s)),
              (QStringList{u"/"_s + kItemSep + u"C_"_s, exe + kItemSep + u"EXE_"_s, work + kItemSep + u"WORK_"_s}));
    EXPECT_TRUE(info.Value(u"DRIVES"_s).endsWith(QChar(0x008A)));
    EXPECT_EQ(info.Value(u"WINAPI_GETLOGICALDRIVESTRINGS"_s),
              u"/"_s + QChar(0x008A) + u"/media/usb/"_s + QChar(0x008A));

    const QList<std::pair<QString, QString>> cases{
        {u"C_DRIVE"_s, u"/"_s},
        {u"C_DRIVE_UNC"_s, u"/dev/fake"_s},
        {u"C_DRIVE_TYPE"_s, u"3"_s},
        {u"C_DRIVE_TYPE_BEZ"_s, u"Fixed"_s},
        {u"C_DRIVE_GetVolInfoError"_s, u"OK"_s},
        {u"C_DRIVE_VOLSERIAL"_s, u"11112222"_s},
        {u"C_DRIVE_VOLFLAGS"_s, u"00001000"_s},
        {u"C_DRIVE_VOLTYPE"_s, u"ext4"_s},
        {u"C_DRIVE_MAXFILENAMELENGTH"_s, u"255"_s},
        {u"C_DRIVE_GetDiskSpacesError"_s, u"OK"_s},
        {u"C_DRIVE_CLUSTERSIZE"_s, u"4096"_s},
        {u"C_DRIVE_TOTALSIZE_BYTES"_s, u"4096000"_s},
        {u"C_DRIVE_FREESPACE_BYTES"_s, u"40960"_s},
        {u"WORK_DRIVE"_s, work},
        {u"WORK_DRIVE_VOLSERIAL_TXT"_s, u"858997828 (3333-4444)"_s},
        {u"EXE_DRIVE"_s, exe},
        {u"EXE_DRIVE_VOLSERIAL"_s, u"55556666"_s},
    };
    for (const auto& [key, value] : cases)
        EXPECT_EQ(info.Value(key), value) << key.toStdString();
}

TEST_F(DeviceInfoTest, DebugLogShowsTheRawIdAndEveryEntryAtCreationAndOnRequest)
{
    RecordingLog log;
    ZQDebug_Register(&log);
    CDeviceInfo info(sources({}, {u"API_KEY=k"_s}));

    QStringList texts = log.Texts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.first(), u"-------------------------> ()"_s);
    EXPECT_EQ(texts.at(1), u"DEV_ID_Klartext: 286335522 (1111-2222)"_s);
    EXPECT_EQ(texts.mid(2, texts.size() - 3), info.Entries());
    EXPECT_EQ(texts.last(), u"<------------------------"_s);
    EXPECT_TRUE(texts.contains(u"ENV_API_KEY=*****"_s));
    EXPECT_TRUE(log.Lines().first().startsWith(u"DEVINFO|CDeviceInfo.DbgDeviceInfos|"_s));

    log.Clear();
    info.SetEntry(u"Proxy_Protocol"_s, u"HTTP"_s);
    info.DbgDeviceInfos(u"TCP-Infos Update"_s);
    texts = log.Texts();
    EXPECT_EQ(texts.first(), u"-------------------------> (TCP-Infos Update)"_s);
    EXPECT_EQ(texts.at(texts.size() - 2), u"Proxy_Protocol=HTTP"_s);
}

TEST_F(DeviceInfoTest, CreationEntersTheJumpHistory)
{
    const CDeviceInfo info(sources());
    EXPECT_TRUE(ZQJumpH_DumpAll().contains(u"CDeviceInfo.Create"_s));
}

TEST(DriveFacts, TypeNames)
{
    const QList<std::pair<int, QString>> cases{
        {0, u"Unknown"_s}, {1, u"No Such Drive"_s}, {2, u"Removable"_s},  {3, u"Fixed"_s},       {4, u"Network"_s},
        {5, u"CDRom"_s},   {6, u"RamDisk"_s},       {7, u"NotDefined"_s}, {-1, u"NotDefined"_s},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(drivefacts::DriveTypeName(code), name) << code;
}

TEST(DriveFacts, TypeCodeFromFileSystemAndDevice)
{
    using drivefacts::BlockKind;
    struct Case {
        QString fsType;
        BlockKind kind;
        int expected;
    };
    const QList<Case> cases{
        {u"ext4"_s, BlockKind::Disk, 3},           {u"vfat"_s, BlockKind::RemovableDisk, 2},
        {u"iso9660"_s, BlockKind::OpticalDisk, 5}, {u"nfs4"_s, BlockKind::None, 4},
        {u"cifs"_s, BlockKind::None, 4},           {u"smb3"_s, BlockKind::None, 4},
        {u"fuse.sshfs"_s, BlockKind::None, 4},     {u"9p"_s, BlockKind::None, 4},
        {u"tmpfs"_s, BlockKind::None, 6},          {u"ramfs"_s, BlockKind::None, 6},
        {u"overlay"_s, BlockKind::None, 0},        {u"proc"_s, BlockKind::None, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drivefacts::DriveTypeCode(c.fsType, c.kind), c.expected) << c.fsType.toStdString();
}

TEST(DriveFacts, MountInfoAndTheMountThatHoldsAPath)
{
    const QByteArray text = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                            "28 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                            "40 28 8:17 / /home rw,relatime shared:2 master:1 - xfs /dev/sdb1 rw\n"
                            "41 28 0:50 / /homework rw - nfs4 server:/export rw\n"
                            "42 28 8:33 / /media/My\\040Stick rw - vfat /dev/sdc1 rw\n"
                            "garbage line\n"
                            "43 40 0:60 / /home rw - tmpfs tmpfs rw\n";
    const QList<drivefacts::MountEntry> mounts = drivefacts::ParseMountInfo(text);
    ASSERT_EQ(mounts.size(), 6);
    EXPECT_EQ(mounts.at(2).fsType, u"xfs"_s);
    EXPECT_EQ(mounts.at(2).source, u"/dev/sdb1"_s);
    EXPECT_EQ(mounts.at(2).major, 8u);
    EXPECT_EQ(mounts.at(2).minor, 17u);

    struct Case {
        QString path;
        QString mountPoint;
        QString fsType;
    };
    const QList<Case> cases{
        {u"/"_s, u"/"_s, u"ext4"_s},
        {u"/etc/passwd"_s, u"/"_s, u"ext4"_s},
        // Mounted later over /home: that is the one in use.
        {u"/home/user/x"_s, u"/home/"_s, u"tmpfs"_s},
        {u"/home"_s, u"/home/"_s, u"tmpfs"_s},
        {u"/homework/a"_s, u"/homework/"_s, u"nfs4"_s},
        {u"/homeless"_s, u"/"_s, u"ext4"_s},
        {u"/media/My Stick/f.txt"_s, u"/media/My Stick/"_s, u"vfat"_s},
        {u"/proc/self"_s, u"/proc/"_s, u"proc"_s},
    };
    for (const Case& c : cases) {
        const std::optional<drivefacts::MountEntry> m = drivefacts::MountOf(mounts, c.path);
        ASSERT_TRUE(m.has_value()) << c.path.toStdString();
        EXPECT_EQ(m->mountPoint, c.mountPoint) << c.path.toStdString();
        EXPECT_EQ(m->fsType, c.fsType) << c.path.toStdString();
    }
    EXPECT_FALSE(drivefacts::MountOf({}, u"/x"_s).has_value());
}

TEST(DriveFacts, SerialFromUuidAndItsTextForms)
{
    const QList<std::pair<QString, std::optional<quint32>>> uuids{
        {u"3d1219c7-c4c5-404a-aa1f-6d2a48adfda4"_s, 0x3D1219C7u},
        {u"3d1219c7c4c5404aaa1f6d2a48adfda4"_s, 0x3D1219C7u},
        {u"ABCD-1234"_s, 0xABCD1234u},
        {u"0123456789ABCDEF"_s, 0x01234567u},
        {u"1234-56"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"zz12-3456-7890"_s, std::nullopt},
    };
    for (const auto& [uuid, serial] : uuids)
        EXPECT_EQ(drivefacts::SerialFromUuid(uuid), serial) << uuid.toStdString();

    const QList<std::tuple<quint32, QString, QString>> texts{
        {0x3D1219C7u, u"3D1219C7"_s, u"1024596423 (3D12-19C7)"_s},
        {0x0000ABCDu, u"0000ABCD"_s, u"43981 (0000-ABCD)"_s},
        {0xFFFFFFFFu, u"FFFFFFFF"_s, u"4294967295 (FFFF-FFFF)"_s},
    };
    for (const auto& [serial, hex, text] : texts) {
        EXPECT_EQ(drivefacts::SerialHex(serial), hex);
        EXPECT_EQ(drivefacts::SerialText(serial), text);
    }
}

TEST(DriveFacts, OsErrorTextKeepsNoEqualsSign)
{
    const QString text = drivefacts::OsErrorText(ENOENT, u"statvfs@libc"_s);
    EXPECT_EQ(text, u"<Error:TCode#Technischer OS-Fehlercode > 2 (statvfs@libc):"_s + QChar(0x008A) +
                        QString::fromLocal8Bit(std::strerror(ENOENT)) + u'>');
    EXPECT_FALSE(text.contains(u'='));
}

TEST(DriveFacts, DriveListSeparatorIsOneNoItemContains)
{
    const QChar lb(0x008A), sep9b(0x009B), sep9c(0x009C);
    struct Case {
        QStringList items;
        QChar expected;
    };
    const QList<Case> cases{
        {{u"/"_s, u"/home/"_s}, lb},
        {{u"/a"_s + lb, u"/b/"_s}, sep9b},
        {{u"/a"_s + lb, u"/b"_s + sep9b}, sep9c},
        {{}, lb},
    };
    for (const Case& c : cases) {
        const QString joined = drivefacts::JoinItems(c.items);
        EXPECT_EQ(joined, wire::JoinFields(c.items, c.expected));
        EXPECT_EQ(wire::SplitFields(joined), c.items);
    }
}

TEST(DeviceInfoCpu, ArchitectureToBitsAndAbi)
{
    struct Case {
        QString arch, bits, abi;
    };
    const QList<Case> cases{
        {u"x86_64"_s, u"64"_s, u"IntelX64"_s}, {u"i386"_s, u"32"_s, u"IntelX86"_s}, {u"arm64"_s, u"64"_s, u"ARM64"_s},
        {u"arm"_s, u"32"_s, u"ARM32"_s},       {u"riscv64"_s, u""_s, u"riscv64"_s},
    };
    for (const Case& c : cases) {
        const deviceinfo::CpuFacts f = deviceinfo::CpuFactsOf(c.arch);
        EXPECT_EQ(f.bits, c.bits) << c.arch.toStdString();
        EXPECT_EQ(f.abi, c.abi) << c.arch.toStdString();
    }
}

// This machine's own drives, read from the system.
TEST(SystemDriveFacts, RootOfThisMachine)
{
    const drivefacts::CSystemDriveFacts system;
    const TDriveFacts f = system.Facts(u"/"_s);
    struct statvfs st {};
    ASSERT_EQ(::statvfs("/", &st), 0);

    EXPECT_EQ(f.root, u"/"_s);
    EXPECT_FALSE(f.unc.isEmpty());
    EXPECT_NE(f.typeCode, drivefacts::NoSuchDrive);
    EXPECT_EQ(f.spaceError, u"OK"_s);
    EXPECT_TRUE(f.statOk);
    EXPECT_FALSE(f.volType.isEmpty());
    EXPECT_EQ(f.maxFileNameLength, st.f_namemax);
    EXPECT_EQ(f.clusterSize, st.f_frsize);
    EXPECT_EQ(f.totalBytes, static_cast<quint64>(st.f_frsize) * st.f_blocks);
    EXPECT_LE(f.freeBytes, f.totalBytes);
    // Without a file-system UUID (no udev in a container, say) the serial's error names
    // the udev lookup; otherwise the volume information is complete.
    if (f.volSerial) {
        EXPECT_EQ(f.volInfoError, u"OK"_s);
    } else {
        EXPECT_TRUE(f.volInfoError.startsWith(u"<Error:TCode#Technischer OS-Fehlercode > "_s) &&
                    f.volInfoError.contains(u"(disk/by-uuid@udev):"_s))
            << f.volInfoError.toStdString();
    }

    // A folder not created yet lies on the drive of its nearest existing parent.
    EXPECT_EQ(system.Facts(u"/no-such-folder-here/deeper/"_s).root, u"/"_s);
}

TEST(SystemDriveFacts, NoPathIsNoDrive)
{
    const TDriveFacts f = drivefacts::CSystemDriveFacts().Facts(QString());
    const QString error = drivefacts::OsErrorText(ENOENT, u"statvfs@libc"_s);
    EXPECT_EQ(f.root, QString());
    EXPECT_EQ(f.typeCode, drivefacts::NoSuchDrive);
    EXPECT_EQ(f.volInfoError, error);
    EXPECT_EQ(f.spaceError, error);
    EXPECT_FALSE(f.volSerial.has_value());
    const auto entries = drivefacts::DriveEntries(f, u"WORK_"_s);
    for (const auto& [key, value] : entries) {
        if (key.endsWith(u"_BYTES"_s) || key.endsWith(u"VOLSERIAL"_s) || key.endsWith(u"VOLTYPE"_s)) {
            EXPECT_EQ(value, QString()) << key.toStdString();
        }
    }
}

TEST(SystemDriveFacts, TheProcessFindsADeviceIdOnThisMachine)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    knownfolders::setWorkFolder(work.path() + u'/');
    const CDeviceInfo info;
    knownfolders::setWorkFolder(QString());

    EXPECT_EQ(info.Value(u"C_DRIVE"_s), u"/"_s);
    EXPECT_EQ(info.Value(u"C_DRIVE_GetDiskSpacesError"_s), u"OK"_s);
    EXPECT_FALSE(info.RawDeviceId().isEmpty());
    EXPECT_EQ(info.Value(u"DEVID"_s), sha256Hex(u"Linux_"_s + info.RawDeviceId()));
    const int type = info.Value(u"C_DRIVE_TYPE"_s).toInt();
    if (type == drivefacts::Fixed || type == drivefacts::Removable || type == drivefacts::Network) {
        EXPECT_TRUE(wire::SplitFields(info.Value(u"WINAPI_GETLOGICALDRIVESTRINGS"_s)).contains(u"/"_s));
    }
}

} // namespace
