// Creates, lays out and paints a page of text and button controls offscreen, as a
// large server window would, and reports time per step and memory per control.
//   controls_bench [count] [rounds]

#include "benchsupport.h"
#include "ui/model/style.h"
#include "ui/widgets/button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Round {
    double create = 0;
    double layout = 0;
    double paint = 0;
    double paintVisible = 0;
    long kb = 0;
};

Round runRound(int count)
{
    Round r;
    const long before = heapKb();
    QElapsedTimer timer;
    timer.start();
    auto page = std::make_unique<CZQContent>();
    std::vector<CZQCtrl_Base*> controls;
    controls.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0) {
            auto* text = new CZQText(page.get());
            text->ZQ_Text().SetText(u"Kunde "_s + QString::number(i) + u": Müller & Söhne, Lieferung offen"_s);
            controls.push_back(text);
        } else {
            auto* button = new CZQButton(page.get());
            button->SetZQ_Value(i % 4 == 1 ? u"{IP_32_HELP}Details"_s : u"Öffnen"_s);
            controls.push_back(button);
        }
    }
    r.create = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // Three columns of the standard width, rows as high as their highest control.
    timer.restart();
    page->ZQ_Resize(3 * 355, -1);
    double y = 0;
    for (size_t i = 0; i < controls.size(); i += 3) {
        double rowHeight = 0;
        for (size_t c = 0; c < 3 && i + c < controls.size(); ++c) {
            rowHeight = std::max(rowHeight, controls[i + c]->ZQ_Resize(350, -1));
            controls[i + c]->ZQ_Move(static_cast<double>(c) * 355, y);
        }
        y += rowHeight + 5;
    }
    page->ZQ_SetSize(3 * 355, y);
    r.layout = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The controls' own memory, before the picture of the page is made.
    r.kb = heapKb() - before;

    // The target is made beforehand: a window's backing store exists already.
    QImage target(page->size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    timer.restart();
    page->render(&target);
    r.paint = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // What a window of 1280 by 800 shows of it.
    timer.restart();
    page->render(&target, QPoint(), QRegion(0, 0, 1280, 800));
    r.paintVisible = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    Style_Laden(u"STANDARD"_s);

    // One round to warm caches (fonts, glyphs, pictures) that a running client has.
    runRound(count);
    std::vector<double> create;
    std::vector<double> layout;
    std::vector<double> paint;
    std::vector<double> paintVisible;
    std::vector<double> kb;
    for (int i = 0; i < rounds; ++i) {
        const Round r = runRound(count);
        create.push_back(r.create);
        layout.push_back(r.layout);
        paint.push_back(r.paint);
        paintVisible.push_back(r.paintVisible);
        kb.push_back(static_cast<double>(r.kb));
    }
    std::printf("%d controls (half texts, half buttons), median of %d rounds:\n", count, rounds);
    std::printf("  create %8.1f ms\n  layout %8.1f ms\n  paint  %8.1f ms (the whole page)\n", median(create),
                median(layout), median(paint));
    std::printf("  total  %8.1f ms\n  paint  %8.1f ms (a window's 1280 by 800 of it)\n",
                median(create) + median(layout) + median(paint), median(paintVisible));
    std::printf("  memory %8.1f KB per control (heap in use while the page exists)\n", median(kb) / count);
    Style_Freigeben();
    return 0;
}
