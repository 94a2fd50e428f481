// A server window of many objects through the real command path, offscreen: build and
// show it, change every object in one batch, delete it. Reports each step.
//   windows_bench [objects] [rounds]

#include "benchsupport.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The times of one round, in milliseconds.
struct Round {
    double build = 0;
    double change = 0;
    double remove = 0;
};

// Both lists are built before the timer starts, so only the commands are timed. Even indices
// become TEXT objects and odd ones BUTTON objects, so a count of 4 gives o0 text, o1 button, o2
// text, o3 button. Each object gets one change that sets its INHALT to "Neu " and its index.
Round runRound(CZQObjCtrl& ctrl, int count)
{
    QStringList objects;
    QStringList changes;
    objects.reserve(count);
    changes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = u"o"_s + QString::number(i);
        if (i % 2 == 0)
            objects.append(objectDescription({u"B"_s, u"TEXT"_s, name, u"Zeile "_s + QString::number(i)}));
        else
            objects.append(objectDescription({u"B"_s, u"BUTTON"_s, name, u"IP_32_HELP"_s, u"Knopf"_s}));
        changes.append(objectDescription(
            {u"B"_s, name,
             wire::JoinFields({u"INHALT"_s + wire::KeyValueSep + u"Neu "_s + QString::number(i)}, QChar(0x0006))}));
    }
    Round r;
    QElapsedTimer timer;
    timer.start();
    ctrl.TCPFunctions(u"FENSTER_ERSTELLEN"_s, {u"B"_s, u"Bench"_s, QString()});
    ctrl.TCPFunctions(u"FENSTER_OBJEKTE_ERSTELLEN"_s, objects);
    ctrl.TCPFunctions(u"FENSTER_ANZEIGEN"_s, {u"B"_s});
    QCoreApplication::processEvents();
    // Build covers creating the window, adding its objects and showing it, with the pending events
    // processed.
    r.build = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    const QString reply = ctrl.TCPFunctions(u"FENSTER_OBJEKTE_AENDERN"_s, changes);
    QCoreApplication::processEvents();
    r.change = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // Any reply other than "OK" is reported with its first 200 characters, and the round still
    // counts.
    if (reply != u"OK"_s)
        std::fprintf(stderr, "change batch: %s\n", qPrintable(reply.left(200)));

    timer.restart();
    ctrl.TCPFunctions(u"FENSTER_LOESCHEN"_s, {u"B"_s});
    QCoreApplication::processEvents();
    r.remove = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    BenchWindows bench;
    CZQObjCtrl& ctrl = *bench.ctrl;

    // A first round warms up and is discarded.
    runRound(ctrl, count);
    std::vector<double> build;
    std::vector<double> change;
    std::vector<double> remove;
    for (int i = 0; i < rounds; ++i) {
        const Round r = runRound(ctrl, count);
        build.push_back(r.build);
        change.push_back(r.change);
        remove.push_back(r.remove);
    }
    std::printf("window of %d objects (half texts, half buttons), median of %d rounds:\n", count, rounds);
    // Each step's median is taken over its own values, so the three medians may come from
    // different rounds.
    std::printf("  build + show      %8.1f ms\n  change (1 batch)  %8.1f ms\n  delete            %8.1f ms\n",
                median(build), median(change), median(remove));
    return 0;
}
