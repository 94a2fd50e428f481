#pragma once

#include "core/threading/projectlock.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace drivefacts {
class IZQDriveFactsSource;
}

// What the device information reads from the process and the machine. Tests put their
// own values and a fake drive source here.
struct ZQDeviceInfoSources {
    QStringList arguments;   // without the program itself
    QStringList environment; // "name=value", as the process holds them
    // Empty: the running system.
    std::shared_ptr<const drivefacts::IZQDriveFactsSource> drives;

    // This process and this machine.
    static ZQDeviceInfoSources System();
};

namespace deviceinfo {

// The list travels inside a cluster request: U+0000 to U+0005 would end or split its
// messages and fields there, so no entry keeps them.
QString WithoutFraming(QString text);

// The list goes to the server and into debug logs: values of variables whose names
// contain PASS, PWD, KEY, TOKEN, SECRET, CREDENTIAL or AUTH (any case) become "*****",
// and so do the credentials of URLs ("http://*****@proxy:3128"). The entry is returned
// without framing characters.
QString MaskEnvironmentEntry(const QString& entry);

// "OS_CPU_BITS" and "OS_CPU_ABI" for an architecture as QSysInfo names it.
struct CpuFacts {
    QString bits;
    QString abi;
};
CpuFacts CpuFactsOf(const QString& architecture);

} // namespace deviceinfo

// Facts about the client, the operating system, the machine, the user and the screen,
// collected once at start-up, with the stable device id derived from them. The list
// travels with every cluster request and answers "GET_SETTINGS" "DEVICE_INFOS".
// Created on the main thread; read and updated from any thread.
class CDeviceInfo {
public:
    // Throws EZQException("NoDeviceID!") when no raw device id can be found.
    CDeviceInfo();
    explicit CDeviceInfo(const ZQDeviceInfoSources& sources);

    // Refreshes the screen metrics from the toolkit. Main thread.
    void UpdateScreenInfos();
    // Writes the list to the debug log (category "DEVINFO").
    void DbgDeviceInfos(const QString& reason) const;
    // Replaces the value of key or appends the entry.
    void SetEntry(const QString& key, const QString& value);
    QString Value(const QString& key) const;
    // Every entry "key=value" followed by U+0004.
    QString ListText() const;
    QStringList Entries() const;
    QString RawDeviceId() const;
    // From the last UpdateScreenInfos: the main window's and the screen's size in pixels.
    QPointF FormPixels() const;
    QPointF ScreenPixels() const;

private:
    // Callers hold FMutex or run inside the constructor.
    void setEntryLocked(const QString& key, const QString& value);
    QString valueLocked(const QString& key) const;
    void addDriveFacts(const drivefacts::IZQDriveFactsSource& drives, const QString& path, const QString& prefix);

    mutable ZQMutex FMutex;
    QStringList FInfoList;
    QString FDev_ID;
    QPointF FClientSize, FScreenSize, FScreenPixels, FFormPixels;
    double FScreenDPI = 0;
};
