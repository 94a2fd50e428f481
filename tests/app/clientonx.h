#pragma once

// The real pelmora program on a virtual X server against vantor-demo with a script: the
// fixture starts both, finds the client's window, takes screenshots and reads what the
// server received.

#include "tests/support/clientlaunch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace clientonx {

using namespace Qt::Literals::StringLiterals;

// Runs a program and returns its standard output; empty when it failed.
inline QString run(const QString& program, const QStringList& arguments, const QString& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The bounding box of the pixels of this colour (each channel within tolerance), when
// there are any.
inline std::optional<QRect> boxOf(const QImage& image, QColor colour, int tolerance = 0)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance &&
                std::abs(qBlue(p) - colour.blue()) <= tolerance)
                box = box.united(QRect(x, y, 1, 1));
        }
    if (box.isNull())
        return std::nullopt;
    return box;
}

// The client's keep-alive polls, each answered at once: a poll held back would show
// the waiting text over the windows.
inline QString idlePolls(int polls)
{
    QString lines;
    for (int i = 0; i < polls; ++i)
        lines += u"expect-prefix *{02}\nsend *{02}0{02}\n"_s;
    return lines;
}

// A script's session up to window W1 with the given title and objects (the items of
// FENSTER_OBJEKTE_ERSTELLEN, each ending in {03}), shown with the object named focused;
// settings are the session's settings (a secure id among them unless told otherwise). The
// polls up to the window are answered.
inline QString windowSession(const QString& title, const QString& objects, const QString& focused,
                             const QString& settings = u"settings\n"_s)
{
    return u"expect INIT{02}pelmora{02}\n"_s + settings + u"send FUNK{02}FENSTER_ERSTELLEN{02}W1{03}"_s + title +
           u"{03}{03}{02}\n"
           "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
           "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"_s +
           objects +
           u"{02}\n"
           "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}OK{02}\n"
           "send *{02}0{02}\n"_s +
           idlePolls(3) +
           u"expect-prefix *{02}\n"
           // The session's start is over: the start screen goes.
           "send FUNK{02}STATUS{02}{03}{02}\n"
           "send FUNK{02}FENSTER_ANZEIGEN{02}W1{03}{02}\n"
           "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
           "send FUNK{02}OBJEKT_SET_FOKUS{02}W1{03}"_s +
           focused +
           u"{03}{02}\n"
           "expect FUNK{02}OBJEKT_SET_FOKUS{02}OK{02}\n"
           "send *{02}0{02}\n"_s;
}

// Window W1 with a button b1, an input e1 holding "alt", a text t1 and a switch s1, shown
// with its button focused.
inline QString focusedButtonSession(const QString& settings = u"settings\n"_s)
{
    return windowSession(u"Erstes"_s,
                         u"W1{04}BUTTON{04}b1{04}{04}Knopf{04}TAB{04}{03}"
                         "W1{04}EINGABE{04}e1{04}alt{04}{04}0{04}{03}"
                         "W1{04}TEXT{04}t1{04}vorher{04}{03}"
                         "W1{04}SWITCH{04}s1{04}Licht{04}{04}{04}{04}{04}N{04}{03}"_s,
                         u"b1"_s, settings);
}

class ClientOnXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " missing";
        ASSERT_TRUE(FHome.isValid());
        // The X server picks a free display itself and names it on its output: tests
        // running side by side never share one. Without -noreset it resets whenever its
        // last client (each xdotool call) leaves, and a client connecting meanwhile is
        // refused or never answered: the client then starts without a window.
        FXvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1400x900x24"_s, u"-nolisten"_s,
                                u"tcp"_s, u"-noreset"_s});
        ASSERT_TRUE(FXvfb.waitForStarted(10000));
        QElapsedTimer timer;
        timer.start();
        while (!FXvfb.canReadLine() && timer.elapsed() < 20000)
            FXvfb.waitForReadyRead(200);
        const QString number = QString::fromLatin1(FXvfb.readLine()).trimmed();
        ASSERT_FALSE(number.isEmpty()) << "no display from Xvfb";
        FDisplay = u":"_s + number;
        timer.restart();
        while (run(u"xdotool"_s, {u"getmouselocation"_s}, FDisplay).isEmpty()) {
            ASSERT_LT(timer.elapsed(), 20000) << "no X server";
            QThread::msleep(100);
        }
    }

    void TearDown() override
    {
        if (FClient.state() != QProcess::NotRunning) {
            FClient.kill();
            FClient.waitForFinished(5000);
        }
        if (FXvfb.state() != QProcess::NotRunning) {
            FXvfb.terminate();
            FXvfb.waitForFinished(5000);
        }
    }

    void start(const QString& script)
    {
        QProcessEnvironment platform;
        platform.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        platform.insert(u"DISPLAY"_s, FDisplay);
        const QString failure = clientlaunch::start(FHome, FServer, FClient, script, platform);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    QString clientWindow()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            const QString found =
                run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"pelmora"_s}, FDisplay);
            if (!found.isEmpty())
                return found.split(u'\n').first();
            QThread::msleep(200);
        }
        return {};
    }

    // The client's window at the top left, 1024 by 768, with the keyboard unless told
    // otherwise; empty when it never showed.
    QString placeWindow(bool withKeyboard = true)
    {
        const QString window = clientWindow();
        if (window.isEmpty())
            return window;
        run(u"xdotool"_s, {u"windowmove"_s, window, u"0"_s, u"0"_s}, FDisplay);
        run(u"xdotool"_s, {u"windowsize"_s, u"--sync"_s, window, u"1024"_s, u"768"_s}, FDisplay);
        if (withKeyboard)
            run(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window}, FDisplay);
        return window;
    }

    QImage screenshot(const QString& window)
    {
        const QString file = FHome.filePath(u"shot.png"_s);
        QFile::remove(file);
        run(u"import"_s, {u"-window"_s, window, file}, FDisplay);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // The received answers, or the sent packets, that contain this text.
    QStringList received(const QString& text) const { return transcriptLines(u" recv "_s, text); }
    QStringList sent(const QString& text) const { return transcriptLines(u" send "_s, text); }
    QStringList transcriptLines(const QString& direction, const QString& text) const
    {
        QStringList found;
        for (const QString& raw : FServer.RawTranscript())
            // The script's own step lines quote what they send; only the traffic counts.
            if (raw.contains(direction) && raw.contains(text) && !raw.contains(u"scenario-step"_s))
                found.append(raw);
        return found;
    }

    // Waits until the server sent count packets containing text.
    bool waitForSent(const QString& text, int count, int maxMillis = 60000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (sent(text).size() < count && timer.elapsed() < maxMillis)
            QThread::msleep(100);
        return sent(text).size() >= count;
    }

    // Keys to the client's window, as xdotool names them.
    void keys(const QString& window, const QStringList& names)
    {
        run(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window}, FDisplay);
        for (const QString& name : names) {
            run(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, name}, FDisplay);
            QThread::msleep(150);
        }
    }
    void type(const QString& window, const QString& text)
    {
        run(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, window}, FDisplay);
        run(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"80"_s, text}, FDisplay);
    }

    static QString idle(int polls) { return idlePolls(polls); }

    // Shows the client's window once the server focused the button, and lets it settle;
    // false when the window or the focus never came.
    bool showFocusedWindow(int settleMillis = 500)
    {
        window = placeWindow();
        if (window.isEmpty() || !waitFor(u"OBJEKT_SET_FOKUS{02}OK"_s, 1))
            return false;
        QThread::msleep(settleMillis);
        return true;
    }
    qsizetype polls() const { return received(u"*{02}"_s).size(); }
    // Waits a while for more of text to arrive and returns how many there are.
    qsizetype settledCount(const QString& text, int quietMillis = 2500) const
    {
        qsizetype count = received(text).size();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < quietMillis) {
            QThread::msleep(100);
            if (received(text).size() != count) {
                count = received(text).size();
                quiet.restart();
            }
        }
        return count;
    }

    // Waits until the server received count answers containing text.
    bool waitFor(const QString& text, int count, int maxMillis = 60000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (received(text).size() < count && timer.elapsed() < maxMillis)
            QThread::msleep(100);
        return received(text).size() >= count;
    }

    std::string transcript() const { return FServer.RawTranscript().join(u'\n').toStdString(); }

    // What to look at when the client's window never showed.
    std::string noWindow()
    {
        const QString windows = run(u"xdotool"_s, {u"search"_s, u"--name"_s, u"."_s}, FDisplay);
        return "client state " + std::to_string(int(FClient.state())) + " exit " + std::to_string(FClient.exitCode()) +
               "\nwindows: " + windows.toStdString() + "\nclient output:\n" +
               QString::fromLocal8Bit(FClient.readAll()).toStdString() + "\nclient stacks:\n" + clientStacks() +
               "\nserver:\n" + transcript();
    }
    // Where each of the client's threads stands, when a debugger is at hand: a client
    // that hangs says where.
    std::string clientStacks()
    {
        if (FClient.state() != QProcess::Running || QStandardPaths::findExecutable(u"gdb"_s).isEmpty())
            return {};
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        gdb.start(u"gdb"_s, {u"-p"_s, QString::number(FClient.processId()), u"-batch"_s, u"-nx"_s, u"-ex"_s,
                             u"thread apply all bt 30"_s});
        if (!gdb.waitForFinished(60000))
            gdb.kill();
        return QString::fromLocal8Bit(gdb.readAll()).toStdString();
    }

    QTemporaryDir FHome;
    QString FDisplay;
    // The client's window, once showFocusedWindow found it.
    QString window;
    QProcess FXvfb;
    demoserver::ServerProcess FServer;
    QProcess FClient;
};

} // namespace clientonx
