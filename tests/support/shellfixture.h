#pragma once

#include "core/diagnostics/knownfolders.h"
#include "core/tasks/shell.h"
#include "tests/support/qtprint.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Runs the main thread's event loop until pred holds or maxMillis passed.
inline bool pumpUntil(const std::function<bool()>& pred, int maxMillis = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > maxMillis)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets the event loop run for a while (for things that must not happen).
inline void pumpFor(int millis)
{
    pumpUntil([] { return false; }, millis);
}

// A shell without a main window that records what reaches it: the program is not
// ending, so errors are reported; reports land in a temporary error folder.
class ShellFixture : public ::testing::Test {
protected:
    struct Report {
        QString title;
        QString text;
        bool critical;
    };

    void SetUp() override
    {
        ASSERT_TRUE(FErrorDir.isValid());
        knownfolders::setErrorFolder(FErrorDir.path() + u'/');
        auto hooks = std::make_shared<ZQShellHooks>();
        hooks->OnBeenden = [this] { return FEnding.load(); };
        hooks->OnSystemfehler = [this](const QString& title, const QString& text, bool critical) {
            QMutexLocker lock(&FMutex);
            FReports.append({title, text, critical});
        };
        customiseHooks(*hooks);
        ZQMain_SetHooks(std::move(hooks));
    }

    void TearDown() override
    {
        ZQMain_SetHooks(nullptr);
        knownfolders::setErrorFolder(QString());
    }

    virtual void customiseHooks(ZQShellHooks&) {}

    QList<Report> reports()
    {
        QMutexLocker lock(&FMutex);
        return FReports;
    }

    QStringList crashFiles() const
    {
        return QDir(FErrorDir.path()).entryList({QStringLiteral("appcrash_*.txt")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir FErrorDir;
    std::atomic<bool> FEnding{false};
    QMutex FMutex;
    QList<Report> FReports;
};
