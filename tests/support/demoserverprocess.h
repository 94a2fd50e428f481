#pragma once

// Runs the real vantor-demo binary for a test: on a free port table, with a transcript
// the test can read. Needs the compile definition VANTOR_DEMO_BINARY.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace demoserver {

using namespace Qt::Literals::StringLiterals;

inline const QString kServerBinary = QStringLiteral(VANTOR_DEMO_BINARY);

// The shape of the "vantor" port table, written out independently of the server.
inline constexpr int kOffsets[7] = {0, 8, 9, 1, 2, 3, 4};

inline constexpr char kReadyLine[] = "vantor-demo listening on ";

// The pins of the demo server's certificate, as a deployment file states them.
inline const QString kDemoPins =
    u"[Certificates]\nSerial1=5A17C0DE01\nMD5_1=DF:09:FD:2E:66:69:B6:ED:C0:AC:11:61:D6:7F:81:93\n"_s;

struct TranscriptLine {
    QString port;
    quint64 connection = 0;
    QString event;
    QString text;
};

class ServerProcess {
public:
    ~ServerProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    // Starts the server with the given arguments plus a transcript; portArgs produces
    // the port arguments for an attempt and is asked again when a port is taken.
    bool Start(const QStringList& arguments, const std::function<QStringList()>& portArgs, QString* failure)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QStringList ports = portArgs();
            FProcess.start(kServerBinary, arguments + ports + QStringList{u"--transcript"_s, TranscriptPath()});
            if (!FProcess.waitForStarted(5000)) {
                *failure = u"cannot start "_s + kServerBinary;
                return false;
            }
            QElapsedTimer timer;
            timer.start();
            FOutput.clear();
            while (!FOutput.contains(kReadyLine) && FProcess.state() == QProcess::Running && timer.elapsed() < 10000) {
                FProcess.waitForReadyRead(100);
                FOutput += FProcess.readAllStandardOutput();
            }
            if (FOutput.contains(kReadyLine))
                return true;
            FProcess.waitForFinished(1000);
            if (FProcess.state() == QProcess::NotRunning && FProcess.exitCode() == 3)
                continue; // a port of this table is taken: try another
            *failure = u"no ready line; stdout: "_s + QString::fromLocal8Bit(FOutput) + u" stderr: "_s +
                       QString::fromLocal8Bit(FProcess.readAllStandardError());
            return false;
        }
        *failure = u"no free ports found"_s;
        return false;
    }

    // On a random table base.
    bool StartOnFreeBase(const QStringList& arguments, QString* failure)
    {
        return Start(
            arguments,
            [this] {
                FBase = static_cast<int>(QRandomGenerator::global()->bounded(20000, 60000));
                return QStringList{u"--port-base"_s, QString::number(FBase)};
            },
            failure);
    }

    quint16 Port(int index) const { return static_cast<quint16>(FBase + kOffsets[index]); }
    int Base() const { return FBase; }
    // A deployment file's text that points a client at this server's port table.
    QString ClientDeployment() const
    {
        QStringList ports;
        for (int i = 0; i < 7; ++i)
            ports << QString::number(Port(i));
        return u"[Server]\nHost=127.0.0.1\nFixedIPv4=127.0.0.1\nPorts="_s + ports.join(u',') + u"\n"_s + kDemoPins;
    }
    const QByteArray& Output() const { return FOutput; }
    QProcess& Process() { return FProcess; }
    QString TranscriptPath() const { return FDir.filePath(u"transcript.txt"_s); }

    QStringList RawTranscript() const
    {
        QFile file(TranscriptPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Lines without their time stamps; a line of another shape fails the test.
    std::vector<TranscriptLine> Transcript() const
    {
        static const QRegularExpression shape(
            uR"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} (\d+|-) #(\d+) (\S+)(?: (.*))?$)"_s);
        std::vector<TranscriptLine> lines;
        for (const QString& raw : RawTranscript()) {
            const auto match = shape.match(raw);
            EXPECT_TRUE(match.hasMatch()) << raw.toStdString();
            if (match.hasMatch())
                lines.push_back(
                    {match.captured(1), match.captured(2).toULongLong(), match.captured(3), match.captured(4)});
        }
        return lines;
    }

    // Waits until a line with this event appears (the server writes as it goes).
    bool WaitForEvent(const QString& event, int timeoutMs = 5000) const { return WaitForEvents(event, 1, timeoutMs); }

    // Waits until at least count lines with this event are there.
    bool WaitForEvents(const QString& event, int count, int timeoutMs = 5000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (Events(event).size() >= count)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // The texts of the lines with this event, in order (control characters as "{XX}").
    QStringList Events(const QString& event) const
    {
        QStringList texts;
        for (const TranscriptLine& line : Transcript())
            if (line.event == event)
                texts.append(line.text);
        return texts;
    }

    // Writes a file into the server's temporary folder, e.g. a script for --scenario;
    // returns its path, or an empty text when it cannot be written.
    QString WriteFile(const QString& name, const QByteArray& content) const
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return {};
        return path;
    }

private:
    QTemporaryDir FDir;
    QProcess FProcess;
    QByteArray FOutput;
    int FBase = 0;
};

} // namespace demoserver
