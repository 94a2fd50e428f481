/*
 * Collects the device information as a list of "key=value" texts, builds the raw device id, and
 * keeps the last screen metrics. The constructor fills FInfoList in a fixed order: the drive facts
 * come first so their volume serials can supply FDev_ID, which is then hashed into DEVID, and the
 * screen metrics are refreshed before their entries are written. After construction, every public
 * accessor takes FMutex; the "Locked" helpers assume the caller already holds it or is still
 * inside the constructor.
 */
#include "commands/deviceinfo.h"

#include "commands/devauth.h"
#include "commands/drivefacts.h"
#include "core/base/appinfo.h"
#include "core/base/exceptions.h"
#include "core/crypto/crypto.h"
#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/jumphistory.h"
#include "core/diagnostics/knownfolders.h"
#include "core/diagnostics/language.h"
#include "core/files/fileops.h"
#include "platform/systemidentity.h"
#include "protocol/wire.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTimeZone>
#include <QWindow>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDebugCategory = u"DEVINFO"_s;
const QString kDrives = u"DRIVES"_s;
// Sits between a drive's root and its key prefix inside one item of the "DRIVES" field list.
const QChar kDriveItemSep{0x008B};

// Joins both coordinates with "x", for example (1920, 1080) gives "1920x1080"; fractions keep
// their digits, so 13.5 stays "13.5".
QString pairText(const QPointF& p)
{
    return QString::number(p.x()) + u'x' + QString::number(p.y());
}

// The program's main window: the first visible plain top-level window. Dialogs, popups
// and tool windows belong to it and do not count.
QWindow* mainWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* w : windows)
        if (w->isVisible() && w->type() == Qt::Window && !w->transientParent())
            return w;
    return nullptr;
}

QString withoutNul(QString text)
{
    return text.remove(QChar(0));
}

} // namespace

namespace deviceinfo {

// Drops every character from U+0000 to U+0005 anywhere in the text, not only at its ends.
QString WithoutFraming(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() <= 0x0005; });
    return text;
}

QString MaskEnvironmentEntry(const QString& rawEntry)
{
    QString entry = WithoutFraming(rawEntry);
    const qsizetype eq = entry.indexOf(u'=');
    if (eq < 0)
        return entry;
    const QString name = entry.left(eq);
    // Parts of names rather than whole words: "KEY" also hides KEYBOARD_LAYOUT and "PWD"
    // the working folder, a small loss next to a key that would travel to the server
    // and into every debug log.
    static const QStringList secretWords{u"PASS"_s,   u"PWD"_s,        u"KEY"_s, u"TOKEN"_s,
                                         u"SECRET"_s, u"CREDENTIAL"_s, u"AUTH"_s};
    for (const QString& word : secretWords)
        if (name.contains(word, Qt::CaseInsensitive))
            return name + u"=*****"_s;
    // Credentials inside URLs, wherever a value carries one (http_proxy, database URLs,
    // git remotes with a token as user): everything between "://" and the last "@" of
    // the authority. A user without a password is masked as well, since a lone token in
    // that place is just as secret.
    static const QRegularExpression userInfo(uR"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/?#\s]*@)"_s);
    // Only the first "=" splits the entry, so a value that contains "=" stays whole; the secret
    // words are checked against the name only.
    QString value = entry.mid(eq + 1);
    value.replace(userInfo, u"\\1*****@"_s);
    return name + u'=' + value;
}

// Example: "aarch64" gives {"64", "ARM64"} and "armv7l" matches the "armv" prefix and gives {"32",
// "ARM32"}.
CpuFacts CpuFactsOf(const QString& architecture)
{
    if (architecture == u"x86_64"_s)
        return {u"64"_s, u"IntelX64"_s};
    if (architecture == u"i386"_s || architecture == u"i686"_s)
        return {u"32"_s, u"IntelX86"_s};
    if (architecture == u"arm64"_s || architecture == u"aarch64"_s)
        return {u"64"_s, u"ARM64"_s};
    if (architecture == u"arm"_s || architecture.startsWith(u"armv"_s))
        return {u"32"_s, u"ARM32"_s};
    // No code of the server's four: the name tells more than nothing.
    return {QString(), architecture};
}

} // namespace deviceinfo

// Without a QCoreApplication instance the argument list stays empty; mid(1) drops the program
// path, which is the first argument.
ZQDeviceInfoSources ZQDeviceInfoSources::System()
{
    ZQDeviceInfoSources s;
    if (QCoreApplication::instance())
        s.arguments = QCoreApplication::arguments().mid(1);
    // environ is the process environment from unistd.h, ending with a null pointer; each entry is
    // decoded with the local 8-bit encoding.
    for (char** e = environ; e && *e; ++e)
        s.environment.append(QString::fromLocal8Bit(*e));
    s.drives = std::make_shared<drivefacts::CSystemDriveFacts>();
    return s;
}

CDeviceInfo::CDeviceInfo() : CDeviceInfo(ZQDeviceInfoSources::System()) {}

// The add lambda always appends, so each key it writes must be written only once; later changes go
// through setEntryLocked, which replaces an existing entry.
CDeviceInfo::CDeviceInfo(const ZQDeviceInfoSources& sources)
{
    ZQJumpScope scope(u"CDeviceInfo.Create"_s);
    const std::shared_ptr<const drivefacts::IZQDriveFactsSource> drives =
        sources.drives ? sources.drives : std::make_shared<drivefacts::CSystemDriveFacts>();
    // Nothing else sees the object yet: the list is built without the lock.
    const auto add = [this](const QString& key, const QString& value) {
        FInfoList.append(deviceinfo::WithoutFraming(key + u'=' + value));
    };

    add(u"Sprache"_s, ZQSprache_AktuelleSprache());
    add(u"Sprache_Dev"_s, ZQSprache_SystemSprache());

    add(u"CLIENT_SOFTWARE"_s, appinfo::AppName);
    add(u"CLIENT_SOFTWARE_NAME"_s, appinfo::AppName);
    add(u"CLIENT_VERSION"_s, appinfo::ClientVersion);
    add(u"CLIENT_BITS"_s, appinfo::ClientBits);

    const QString programFile = knownfolders::programFile();
    const QString programFolder = knownfolders::programFolder();
    const QString workFolder = knownfolders::workFolder();
    QString checkedFolder = programFolder;
    add(u"EXECUTABLE"_s, programFile);
    add(u"EXE_NAME"_s, QFileInfo(programFile).fileName());
    add(u"EXE_PFAD"_s, programFolder);
    add(u"EXE_PFAD_SCHREIBRECHT"_s, ZQFile_OrdnerPruefen(checkedFolder, false, true));
    add(u"WORK_PFAD"_s, workFolder);
    add(u"WORK_PFAD_ABLAUF"_s, knownfolders::workFolderLog());

    add(u"OS_Name"_s, u"Linux"_s);

    add(u"EXE_PAR_COUNT"_s, QString::number(sources.arguments.size()));
    // The arguments are added from last to first: for ["-a", "-b"] the list gets EXE_PAR_COUNT=2,
    // then EXE_PAR_2=-b, then EXE_PAR_1=-a.
    for (qsizetype i = sources.arguments.size(); i >= 1; --i)
        add(u"EXE_PAR_"_s + QString::number(i), sources.arguments.at(i - 1));
    // Entries that begin with "=" have no name and are skipped. MaskEnvironmentEntry already
    // removes the framing characters, so these entries are appended directly instead of going
    // through add.
    for (const QString& entry : sources.environment)
        if (!entry.startsWith(u'='))
            FInfoList.append(u"ENV_"_s + deviceinfo::MaskEnvironmentEntry(entry));

    // Each call merges its drive into "DRIVES" and writes that drive's entries under its prefix.
    addDriveFacts(*drives, u"/"_s, u"C_"_s);
    addDriveFacts(*drives, programFolder, u"EXE_"_s);
    addDriveFacts(*drives, workFolder, u"WORK_"_s);
    // The first volume serial that is not empty, checked in the order root, work folder, program
    // folder, becomes the raw id. This lookup needs the addDriveFacts calls above to have run
    // first.
    for (const QString& key :
         {u"C_DRIVE_VOLSERIAL_TXT"_s, u"WORK_DRIVE_VOLSERIAL_TXT"_s, u"EXE_DRIVE_VOLSERIAL_TXT"_s}) {
        FDev_ID = valueLocked(key);
        if (!FDev_ID.isEmpty())
            break;
    }
    // Containers and some virtual machines show no file-system UUIDs; the machine id is
    // as stable as a volume serial and exists on every systemd or D-Bus installation.
    if (FDev_ID.isEmpty()) {
        if (const std::optional<quint32> serial = drives->MachineSerial())
            FDev_ID = drivefacts::SerialText(*serial);
    }

    add(u"CLIENT_HASH"_s, knownfolders::clientHash());

    const QString versionName = QSysInfo::prettyProductName();
    const QString productVersion = QSysInfo::productVersion();
    // When QSysInfo cannot tell the product version, it answers "unknown"; that answer is stored
    // as an empty version.
    const QString version = productVersion == u"unknown"_s ? QString() : productVersion;
    const QString build = QSysInfo::kernelVersion();
    // Example: name "X", version "1.2" and kernel "3.4" give "Linux X -Version(1.2) -Build(3.4)";
    // any part that is empty is left out together with its label.
    QString os = u"Linux"_s;
    if (!versionName.isEmpty())
        os += u' ' + versionName;
    if (!version.isEmpty())
        os += u" -Version("_s + version + u')';
    if (!build.isEmpty())
        os += u" -Build("_s + build + u')';
    // Linux has no service packs.
    add(u"OS"_s, os);
    add(u"OS_Version"_s, version);
    add(u"OS_Version_Build"_s, build);
    add(u"OS_Version_Name"_s, versionName);
    add(u"OS_Version_SP"_s, QString());

    const deviceinfo::CpuFacts cpu = deviceinfo::CpuFactsOf(QSysInfo::currentCpuArchitecture());
    add(u"OS_CPU_BITS"_s, cpu.bits);
    add(u"OS_CPU_ABI"_s, cpu.abi);

    add(u"NID"_s, platform::computerName());
    add(u"WHO"_s, platform::userName());

    // The throw leaves the constructor after most entries are built, so no object is ever created
    // without a raw id.
    if (FDev_ID.isEmpty())
        throw EZQException(u"NoDeviceID!"_s);

    // Only the SHA-256 of "Linux_" plus the raw id reaches the list, as upper-case hexadecimal;
    // the raw id itself stays in FDev_ID.
    const QByteArray digest = ZQ8Bit_Bytes(ZQHash(u"SHA256"_s, u"Linux_"_s + FDev_ID));
    add(u"DEVID"_s, QString::fromLatin1(digest.toHex().toUpper()));

    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    add(u"TIME_ID"_s, withoutNul(QString::fromUtf8(zone.id())));
    add(u"TIME_NAME"_s, withoutNul(zone.displayName(now, QTimeZone::LongName)));
    // Integer division truncates toward zero: an offset of +19800 s gives "5", and -12600 s gives
    // "-3".
    add(u"TIME_UTC_OFFSET"_s, QString::number(zone.offsetFromUtc(now) / 3600));
    add(u"TIME_GMT"_s, withoutNul(zone.abbreviation(now)));
    add(u"TIME_DAYLIGHT"_s, zone.isDaylightTime(now) ? u"True"_s : u"False"_s);

    // UpdateScreenInfos takes FMutex itself, so it is called before the lock block below, not
    // inside it.
    UpdateScreenInfos();
    {
        std::lock_guard lock(FMutex);
        add(u"ScreenSize"_s, pairText(FScreenSize));
        // The size is stored in inches, so multiplying by 2.54 gives centimetres: 20 inches become
        // 50.8.
        add(u"ScreenSizeCM"_s, pairText(FScreenSize * 2.54));
        add(u"ClientSize"_s, pairText(FClientSize));
        add(u"ClientPixels"_s, pairText(FFormPixels));
        add(u"ScreenPixels"_s, pairText(FScreenPixels));
        add(u"ScreenDPI"_s, QString::number(FScreenDPI));
    }

    // The dump is written before the "FINGERAUTH" entry is appended, so that entry never appears
    // in it.
    DbgDeviceInfos(QString());
    // When the platform cannot authenticate the user, no entry is added at all, rather than one
    // set to "NO".
    if (ZQDevAuth_Plattform().Verfuegbarkeit() == u"OK"_s)
        add(u"FINGERAUTH"_s, u"YES"_s);
}

// The item for a drive is its root, the separator and the prefix. Because the prefix is part of
// the item, the root "/" used by both "C_" and "EXE_" gives two items, while calling again with
// the same prefix adds nothing new. The per-prefix entries replace any earlier values.
void CDeviceInfo::addDriveFacts(const drivefacts::IZQDriveFactsSource& drives, const QString& path,
                                const QString& prefix)
{
    const drivefacts::TDriveFacts facts = drives.Facts(path);
    QStringList items = wire::SplitFields(valueLocked(kDrives));
    const QString item = facts.root + kDriveItemSep + prefix;
    if (!items.contains(item))
        items.append(item);
    setEntryLocked(kDrives, drivefacts::JoinItems(items));
    for (const auto& [key, value] : drivefacts::DriveEntries(facts, prefix))
        setEntryLocked(key, value);
    // The mount points of the real file systems as one field list, the counterpart of
    // the drive roots "C:\", "D:\", ... on the system the server first knew.
    setEntryLocked(u"WINAPI_GETLOGICALDRIVESTRINGS"_s, drivefacts::JoinItems(drives.DriveRoots()));
}

// The metrics are read without holding the lock and then stored together under it, so a reader
// never sees half of an update.
void CDeviceInfo::UpdateScreenInfos()
{
    QPointF screenSize, screenPixels, clientSize, formPixels;
    double dpi = 0;
    // Without a GUI application (the notification service's helpers, tests) there is
    // no screen: the metrics stay zero.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Qt measures the physical size in millimetres; the server reads inches
            // here and centimetres in "ScreenSizeCM".
            const QSizeF mm = screen->physicalSize();
            // Example: 508 x 285.75 mm becomes 20 x 11.25 inches.
            screenSize = QPointF(mm.width() / 25.4, mm.height() / 25.4);
            const double ratio = screen->devicePixelRatio();
            // The logical size times the device pixel ratio gives physical pixels: 1920x1080 at a
            // ratio of 1.25 gives 2400x1350.
            screenPixels = QPointF(screen->size().width() * ratio, screen->size().height() * ratio);
            dpi = screen->physicalDotsPerInch();
        }
        if (const QWindow* window = mainWindow()) {
            clientSize = QPointF(window->width(), window->height());
            formPixels = clientSize * window->devicePixelRatio();
        }
    }
    std::lock_guard lock(FMutex);
    FScreenSize = screenSize;
    FScreenPixels = screenPixels;
    FClientSize = clientSize;
    FFormPixels = formPixels;
    FScreenDPI = dpi;
}

// The list and the raw id are copied while the lock is held, and the log is written after it is
// released; the raw id is logged in plain text.
void CDeviceInfo::DbgDeviceInfos(const QString& reason) const
{
    if (!ZQDebug_Enabled(kDebugCategory))
        return;
    QStringList entries;
    QString rawId;
    {
        std::lock_guard lock(FMutex);
        entries = FInfoList;
        rawId = FDev_ID;
    }
    const QString caller = u"CDeviceInfo.DbgDeviceInfos"_s;
    ZQDebug_Write(kDebugCategory, caller, u"-------------------------> ("_s + reason + u')');
    ZQDebug_Write(kDebugCategory, caller, u"DEV_ID_Klartext: "_s + rawId);
    for (const QString& entry : entries)
        ZQDebug_Write(kDebugCategory, caller, entry);
    ZQDebug_Write(kDebugCategory, caller, u"<------------------------"_s);
}

void CDeviceInfo::setEntryLocked(const QString& key, const QString& value)
{
    // The head includes "=", so the key "C_X" never matches an entry "C_XY=...". Only the first
    // matching entry is replaced.
    const QString head = deviceinfo::WithoutFraming(key) + u'=';
    const QString entryText = head + deviceinfo::WithoutFraming(value);
    for (QString& entry : FInfoList) {
        if (entry.startsWith(head)) {
            entry = entryText;
            return;
        }
    }
    FInfoList.append(entryText);
}

QString CDeviceInfo::valueLocked(const QString& key) const
{
    // The first entry that matches wins. A missing key and an empty value both return an empty
    // string.
    const QString head = key + u'=';
    for (const QString& entry : FInfoList)
        if (entry.startsWith(head))
            return entry.mid(head.size());
    return {};
}

void CDeviceInfo::SetEntry(const QString& key, const QString& value)
{
    std::lock_guard lock(FMutex);
    setEntryLocked(key, value);
}

QString CDeviceInfo::Value(const QString& key) const
{
    std::lock_guard lock(FMutex);
    return valueLocked(key);
}

QString CDeviceInfo::ListText() const
{
    std::lock_guard lock(FMutex);
    return wire::JoinFields(FInfoList, wire::DeviceInfoSep);
}

QStringList CDeviceInfo::Entries() const
{
    std::lock_guard lock(FMutex);
    return FInfoList;
}

QString CDeviceInfo::RawDeviceId() const
{
    std::lock_guard lock(FMutex);
    return FDev_ID;
}

QPointF CDeviceInfo::FormPixels() const
{
    std::lock_guard lock(FMutex);
    return FFormPixels;
}

QPointF CDeviceInfo::ScreenPixels() const
{
    std::lock_guard lock(FMutex);
    return FScreenPixels;
}
