// A selection box of many entries, as the server's AUSWAHL opens it: built and shown,
// then filtered keystroke by keystroke, with the heap it holds. Each figure is checked
// against the rows the list must show, so a step that did less work fails the run.
//   auswahl_bench [entries] [rounds]

#include "benchsupport.h"
#include "ui/model/auswahldata.h"
#include "ui/widgets/auswahlbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kWords{u"Apfel"_s, u"Birne"_s, u"Kirsche"_s, u"Pflaume"_s, u"Quitte"_s, u"Traube"_s};

QString makeList(int count)
{
    QString data;
    for (int i = 0; i < count; ++i)
        data += u"K"_s + QString::number(i) + wire::ListKeySep + kWords.at(i % kWords.size()) + u" Sorte "_s +
                QString::number(i) + QChar(0x008B) + u"Lager "_s + QString::number(i % 17) + wire::ListEntrySep;
    return data;
}

// The rows a search must leave, counted the model's way.
int expectedRows(const ZQAuswahlDaten& daten, const QString& search)
{
    ZQAuswahlFilter filter;
    filter.SetText(search);
    int n = 0;
    for (const ZQAuswahlEintrag& e : daten.eintraege)
        n += filter.Passt(e) ? 1 : 0;
    return n;
}

struct Round {
    double show = 0;
    std::vector<double> keys;
    long kb = 0;
};

Round runRound(QWidget& host, const QString& data, const ZQAuswahlDaten& daten, int count)
{
    Round r;
    const long before = heapKb();
    QElapsedTimer timer;
    timer.start();
    auto* box = new CZQAuswahlBox(u"Sorten"_s, data, QString(), QString(), QString());
    box->ShowBox();
    QApplication::processEvents();
    host.repaint();
    r.show = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    CZQAuswahl* auswahl = box->AuswahlListe();
    if (!auswahl || auswahl->Liste()->Filter()->rowCount() != count) {
        std::fprintf(stderr, "the box did not show its %d rows\n", count);
        std::exit(1);
    }
    r.kb = heapKb() - before;

    // The user types "kir" then "kirsche 1": every keystroke filters and repaints.
    QString typed;
    for (const QChar c : u"kirsche 1"_s) {
        typed += c;
        timer.restart();
        auswahl->SuchFeld()->setText(typed);
        Q_EMIT auswahl->SuchFeld()->textEdited(typed);
        ZQ_ApplyPendingChanges();
        host.repaint();
        r.keys.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (auswahl->Liste()->Filter()->rowCount() != expectedRows(daten, typed)) {
            std::fprintf(stderr, "the search \"%s\" left the wrong rows\n", qPrintable(typed));
            std::exit(1);
        }
    }
    box->DeleteBox();
    delete box;
    QApplication::processEvents();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    Style_Laden(u"STANDARD"_s);
    QWidget host;
    host.resize(1280, 800);
    host.show();
    ZQBox_SetHost(&host, [&host] { return host.rect(); });

    const QString data = makeList(count);
    const ZQAuswahlDaten daten = ZQAuswahl_Parse(data);
    // One round to warm what a running client has warm (fonts, glyphs).
    runRound(host, data, daten, count);
    std::vector<double> show;
    std::vector<double> worstKey;
    std::vector<double> kb;
    for (int i = 0; i < rounds; ++i) {
        const Round r = runRound(host, data, daten, count);
        show.push_back(r.show);
        worstKey.push_back(*std::max_element(r.keys.begin(), r.keys.end()));
        kb.push_back(static_cast<double>(r.kb));
    }
    std::printf("selection box of %d two-line entries, median of %d rounds:\n", count, rounds);
    std::printf("  built and shown     %8.1f ms\n", median(show));
    std::printf("  slowest keystroke   %8.1f ms (filter, layout and repaint)\n", median(worstKey));
    std::printf("  memory              %8.1f MB while the box is open\n", median(kb) / 1024);
    ZQBox_SetHost(nullptr, {});
    Style_Freigeben();
    return 0;
}
