// A table through the real command path, offscreen: a GRID of text cells with one fixed
// row and one fixed column is created and first shown (painted), then its body scrolls
// a step at a time. Reports each step and the memory the table holds.
//   grid_bench [rows] [columns] [rounds]

#include "benchsupport.h"
#include "ui/widgets/gridfixed.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Round {
    double create = 0;
    double show = 0;
    double build = 0;
    double scroll = 0;
    long kb = 0;
};

Round runRound(CZQObjCtrl& ctrl, QWidget& host, int rows, int columns)
{
    QStringList objects;
    objects.reserve(rows * columns + 2);
    objects.append(objectDescription({u"B"_s, u"GRID"_s, u"tab"_s, QString(),
                                      u"ROWS="_s + QString::number(rows) + u";COLUMNS="_s + QString::number(columns) +
                                          u";FIXROWS=1;FIXCOLUMNS=1;OBJBREITE=4;"_s}));
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            objects.append(objectDescription(
                {u"B"_s, u"TEXT"_s, u"z"_s + QString::number(r) + u"_"_s + QString::number(c),
                 r == 1 ? u"Spalte "_s + QString::number(c) : u"Kunde "_s + QString::number(r * 7 + c)}));
    objects.append(objectDescription({u"B"_s, u"GRID_ENDE"_s, u"e"_s}));

    Round result;
    const long before = heapKb();
    QElapsedTimer timer;
    timer.start();
    ctrl.TCPFunctions(u"FENSTER_ERSTELLEN"_s, {u"B"_s, u"Bench"_s, QString()});
    ctrl.TCPFunctions(u"FENSTER_OBJEKTE_ERSTELLEN"_s, objects);
    result.create = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    ctrl.TCPFunctions(u"FENSTER_ANZEIGEN"_s, {u"B"_s});
    QCoreApplication::processEvents();
    result.show = static_cast<double>(timer.nsecsElapsed()) / 1e6 - result.create;
    // The first frame the user sees, painted as the window system asks for it.
    host.repaint();
    result.build = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    result.kb = heapKb() - before;

    auto* grid = dynamic_cast<CZQGrid*>(CZQObjCtrl::GetObjektByName(u"B_tab"_s, ctrl.Window(0)));
    if (grid) {
        // Wheel-sized steps down the body, each painted.
        std::vector<double> steps;
        for (int i = 1; i <= 20; ++i) {
            timer.restart();
            grid->GridInhalt()->ScrollToY(i * 60.0);
            QCoreApplication::processEvents();
            host.repaint();
            steps.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        result.scroll = median(steps);
    }
    ctrl.TCPFunctions(u"FENSTER_LOESCHEN"_s, {u"B"_s});
    QCoreApplication::processEvents();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(2, atoi(argv[1])) : 1000;
    const int columns = argc > 2 ? std::max(2, atoi(argv[2])) : 20;
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    BenchWindows bench;
    CZQObjCtrl& ctrl = *bench.ctrl;
    QWidget& host = bench.host;

    std::vector<Round> all;
    all.reserve(static_cast<size_t>(rounds));
    for (int i = 0; i < rounds; ++i)
        all.push_back(runRound(ctrl, host, rows, columns));
    std::sort(all.begin(), all.end(), [](const Round& a, const Round& b) { return a.build < b.build; });
    const Round& m = all[all.size() / 2];
    std::printf("grid of %d x %d text cells (one fixed row and column), median of %d rounds:\n", rows, columns, rounds);
    std::printf("  create + first frame  %8.1f ms (objects %.1f, show and layout %.1f, first frame %.1f)\n"
                "  scroll step + frame   %8.1f ms\n  memory held           %8.1f MB\n",
                m.build, m.create, m.show, m.build - m.create - m.show, m.scroll, static_cast<double>(m.kb) / 1024);
    return 0;
}
