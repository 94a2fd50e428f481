// The client's share of one user action, offscreen: a click becomes an event, the event
// is numbered and sent on its own task, the server's answer (a text change) arrives as
// a command and is applied, and the window repaints. The server answers at once, so
// what is measured is the client alone.
//   events_bench [rounds] [objects in the window]

#include "core/diagnostics/shellhooks.h"
#include "protocol/wire.h"
#include "ui/model/style.h"
#include "ui/widgets/button.h"
#include "ui/widgets/objctrl.h"
#include "ui/widgets/text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QString description(const QStringList& items)
{
    return wire::JoinFields(items, QChar(0x0004));
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int objects = argc > 2 ? std::max(2, atoi(argv[2])) : 200;
    Style_Laden(u"STANDARD"_s);
    // A running program: without a main window's answer the program counts as ending and
    // refuses every event.
    auto hooks = std::make_shared<ZQShellHooks>();
    hooks->OnBeenden = [] { return false; };
    ZQMain_SetHooks(hooks);
    QWidget host;
    host.resize(1280, 800);
    host.show();

    QPointer<CZQObjCtrl> controller;
    std::atomic<int> answered{0};
    ZQObjCtrlServices services;
    services.host = &host;
    services.clientRect = [&host] { return host.rect(); };
    // The server's answer to every event: change the text, as a command arriving on the
    // exchange's thread.
    services.sendEvent = [&controller, &answered](const QString&) {
        const int n = answered.load() + 1;
        controller->TCPFunctions(
            u"OBJEKT_AENDERN"_s,
            {u"W"_s, u"t"_s,
             wire::JoinFields({u"INHALT"_s + wire::KeyValueSep + u"Antwort "_s + QString::number(n)}, QChar(0x0006))});
        answered.store(n);
        return true;
    };
    CZQObjCtrl ctrl(services);
    controller = &ctrl;

    QStringList items{description({u"W"_s, u"BUTTON"_s, u"b"_s, QString(), u"Knopf"_s, u"TAB"_s}),
                      description({u"W"_s, u"TEXT"_s, u"t"_s, u"vorher"_s})};
    for (int i = 2; i < objects; ++i)
        items.append(description({u"W"_s, u"TEXT"_s, u"f"_s + QString::number(i), u"Zeile "_s + QString::number(i)}));
    ctrl.TCPFunctions(u"FENSTER_ERSTELLEN"_s, {u"W"_s, u"Bench"_s, QString()});
    ctrl.TCPFunctions(u"FENSTER_OBJEKTE_ERSTELLEN"_s, items);
    ctrl.TCPFunctions(u"FENSTER_ANZEIGEN"_s, {u"W"_s});
    QCoreApplication::processEvents();
    auto* button = dynamic_cast<CZQButton*>(CZQObjCtrl::GetObjektByName(u"W_b"_s, ctrl.Window(0)));
    auto* text = dynamic_cast<CZQText*>(CZQObjCtrl::GetObjektByName(u"W_t"_s, ctrl.Window(0)));
    if (!button || !text) {
        std::fprintf(stderr, "the window lacks its button or text\n");
        return 1;
    }

    std::vector<double> times;
    std::vector<double> answerTimes;
    times.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i <= rounds; ++i) {
        const int expected = answered.load() + 1;
        QElapsedTimer timer;
        timer.start();
        button->OnButtonClick(button);
        while (answered.load() < expected || ctrl.OC_Queue().Count() > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (timer.elapsed() > 10000) {
                std::fprintf(stderr, "round %d: no answer within 10 s\n", i);
                return 1;
            }
        }
        const double answeredMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // The change shows: the window paints what changed (the toolkit paints only the
        // dirty region, as on screen).
        QCoreApplication::processEvents();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (text->ZQ_Text().GetText() != u"Antwort "_s + QString::number(expected)) {
            std::fprintf(stderr, "round %d: the text did not change\n", i);
            return 1;
        }
        // The first round warms up.
        if (i > 0) {
            times.push_back(ms);
            answerTimes.push_back(answeredMs);
        }
    }
    std::printf("click -> event -> server change -> repaint, window of %d objects, %d rounds:\n", objects, rounds);
    std::printf("  change applied: median %6.2f ms   p95 %6.2f ms\n", percentile(answerTimes, 0.5),
                percentile(answerTimes, 0.95));
    std::printf("  and painted:    median %6.2f ms   p95 %6.2f ms   max %6.2f ms\n", percentile(times, 0.5),
                percentile(times, 0.95), *std::max_element(times.begin(), times.end()));
    ZQMain_SetHooks(nullptr);
    Style_Freigeben();
    return 0;
}
