// libFuzzer target for the server's window and object commands. An input is a sequence
// of packets, each ended by U+0001 as on the wire, each byte a character U+0000–U+00FF:
// the real dispatcher hands them, on a pool task as a send operation does, to the object
// controller over an offscreen stand-in main window, while the main thread serves the
// hand-offs. Boxes answer at once. Every input starts with no windows: the controller is
// reset after it.

#include "commands/boxes.h"
#include "commands/dispatcher.h"
#include "core/diagnostics/knownfolders.h"
#include "core/tasks/shell.h"
#include "core/tasks/tasks.h"
#include "protocol/wire.h"
#include "ui/model/auswahldata.h"
#include "ui/model/style.h"
#include "ui/widgets/objctrl.h"

#include <QApplication>
#include <QByteArrayView>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// More packets than this in one input add nothing the fuzzer could not find with fewer.
constexpr qsizetype kMaxPackets = 64;

// Answers every box at once: a message with its first button, an input with its value.
struct InstantBoxes final : IZQBoxes {
    QString Meldung(const ZQMeldungRequest&) override { return u"OK"_s; }
    QString Eingabe(const ZQEingabeRequest& request) override { return request.wert; }
    // The list is read as the box would read it; a list it refuses fails the command.
    QString Auswahl(const ZQAuswahlRequest& request) override
    {
        (void)ZQAuswahl_Parse(request.liste);
        (void)ZQAuswahl_Spezial(request.spezial);
        return request.eintrag;
    }
    bool IsOpen() const override { return false; }
};

class Harness {
public:
    Harness()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        FApp = std::make_unique<QApplication>(FArgc, FArgv.data());
        // Reports of rejected input are written like any other: into a folder of the run.
        knownfolders::setErrorFolder(FErrors.path() + u'/');
        knownfolders::setResourcesFolder(QString());
        auto hooks = std::make_shared<ZQShellHooks>();
        hooks->OnBeenden = [] { return false; };
        hooks->OnSystemfehler = [](const QString&, const QString&, bool) {};
        hooks->OnBeendeSession = [](const QString&, const QString&, bool) {};
        ZQMain_SetHooks(std::move(hooks));
        ZQMain_SetTestUmgebung(u"TEST"_s);
        Style_Laden(u"STANDARD"_s);
        FHost = std::make_unique<QWidget>();
        FHost->resize(1024, 700);
        FHost->show();
        ZQObjCtrlServices services;
        services.host = FHost.get();
        services.clientRect = [this] { return QRect(0, 0, FHost->width(), FHost->height()); };
        FCtrl = std::make_unique<CZQObjCtrl>(services);
        ZQDispatchServices dispatch;
        dispatch.Objects = FCtrl.get();
        dispatch.Boxes = &FBoxes;
        dispatch.Wait = [](int) {};
        FDispatcher = std::make_unique<CZQCommandDispatcher>(dispatch);
    }

    void Run(const QStringList& packets)
    {
        ZQTaskRef task = ZQTask_NeuerTask(
            u"CommandFuzz.Dispatch"_s,
            [this, packets] {
                for (const QString& packet : packets) {
                    const ZQDispatchResult result = FDispatcher->Process(packet);
                    // With PELMORA_FUZZ_VERBOSE each answer shows: what an input reaches.
                    if (FVerbose)
                        std::fprintf(stderr, "%s -> %s\n", qPrintable(result.Funktion.left(60)),
                                     qPrintable(result.Funktion_Antwort.left(160)));
                }
            },
            {}, true, 0);
        ZQTask_Warten(task, 0);
        FCtrl->Reset();
        // What the commands left queued (repaints, deferred deletions) runs before the
        // next input.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The reports of this input are not needed any more.
        QDir errors(FErrors.path());
        for (const QString& report : errors.entryList(QDir::Files))
            errors.remove(report);
    }

private:
    const bool FVerbose = qEnvironmentVariableIsSet("PELMORA_FUZZ_VERBOSE");
    int FArgc = 1;
    std::array<char, 13> FName{"command_fuzz"};
    std::array<char*, 2> FArgv{FName.data(), nullptr};
    std::unique_ptr<QApplication> FApp;
    QTemporaryDir FErrors;
    InstantBoxes FBoxes;
    // Made after the application object.
    std::unique_ptr<QWidget> FHost;
    std::unique_ptr<CZQObjCtrl> FCtrl;
    std::unique_ptr<CZQCommandDispatcher> FDispatcher;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made once and never destroyed: the fuzzer ends the process without unwinding.
    static Harness* harness = new Harness;
    const QString text =
        QString::fromLatin1(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QStringList packets = text.split(wire::EndOfMessage, Qt::SkipEmptyParts);
    if (packets.size() > kMaxPackets)
        packets.resize(kMaxPackets);
    harness->Run(packets);
    return 0;
}
