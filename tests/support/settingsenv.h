/*
 * Gives settings tests their own work and central folders and a recording debug log. SetUp points
 * the work folder and PELMORA_CENTRAL_DIR at two temporary folders, installs hooks that say the
 * program is not ending, and registers FLog. TearDown undoes each of these steps in reverse order.
 * local and central build paths inside those folders, and readBytes reads a file's raw content.
 */
#pragma once

#include "core/diagnostics/debuglog.h"
#include "core/diagnostics/knownfolders.h"
#include "core/tasks/shell.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

// Keeps what the debug log would show.
class RecordingLog : public IZQDebugLog {
public:
    bool Enabled(const QString&) const override { return true; }
    void WriteToConsole(const QString& category, const QString& caller, const QString& text, bool) override
    {
        // The mutex guards FLines, since log writes may come from threads other than the one
        // calling lines().
        std::lock_guard lock(FMutex);
        FLines.append(category + QStringLiteral(" | ") + caller + QStringLiteral(" | ") + text);
    }
    QStringList lines() const
    {
        // Returns a copy taken under the lock, so the caller never sees the list mid-append.
        std::lock_guard lock(FMutex);
        return FLines;
    }

private:
    mutable std::mutex FMutex;
    QStringList FLines;
};

inline QByteArray readBytes(const QString& file)
{
    QFile f(file);
    // A missing or unreadable file yields an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A work folder and a central folder of their own, a program that is not ending (so
// errors reach the debug log) and a debug log that records.
class SettingsEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ASSERT ends SetUp here when a folder could not be made, so nothing below points at
        // an invalid path.
        ASSERT_TRUE(FWork.isValid());
        ASSERT_TRUE(FCentral.isValid());
        knownfolders::setWorkFolder(FWork.path());
        qputenv("PELMORA_CENTRAL_DIR", QFile::encodeName(FCentral.path()));
        auto hooks = std::make_shared<ZQShellHooks>();
        hooks->OnBeenden = [] { return false; };
        ZQMain_SetHooks(std::move(hooks));
        ZQDebug_Register(&FLog);
    }

    void TearDown() override
    {
        // Unregistered first, so FLog, which ends with the fixture, is no longer written to.
        ZQDebug_Register(nullptr);
        ZQMain_SetHooks(nullptr);
        knownfolders::setWorkFolder(QString());
        qunsetenv("PELMORA_CENTRAL_DIR");
    }

    QString local(const QString& name = QStringLiteral("vantor.ini")) const { return FWork.path() + u'/' + name; }
    QString central(const QString& name = QStringLiteral("vantor.ini")) const { return FCentral.path() + u'/' + name; }

    QTemporaryDir FWork;
    QTemporaryDir FCentral;
    RecordingLog FLog;
};
