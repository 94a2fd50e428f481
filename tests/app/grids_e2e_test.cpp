// The real pelmora program on a virtual X server against vantor-demo with a script:
// tables as the user sees them — cell borders where the column widths put them, header
// rows and columns that stay while the body scrolls, splitters, folding grid boxes.

#include "tests/app/clientonx.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using namespace clientonx;

const QColor kBlack(0, 0, 0);

// The session up to window W1 built from objects (a scenario text of descriptions, each
// ending in {03}) and shown.
QString upToTheWindow(const QString& objects)
{
    return u"expect INIT{02}pelmora{02}\nsettings\n"
           "send FUNK{02}FENSTER_ERSTELLEN{02}W1{03}Tabellen{03}{03}{02}\n"
           "expect FUNK{02}FENSTER_ERSTELLEN{02}OK{02}\n"
           "send FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}"_s +
           objects +
           u"{02}\n"
           "expect FUNK{02}FENSTER_OBJEKTE_ERSTELLEN{02}OK{02}\n"
           "send FUNK{02}STATUS{02}{03}{02}\n"
           "send FUNK{02}FENSTER_ANZEIGEN{02}W1{03}{02}\n"
           "expect FUNK{02}FENSTER_ANZEIGEN{02}OK{02}\n"
           "send *{02}0{02}\n"_s;
}

QString text(const QString& name, const QString& value)
{
    return u"W1{04}TEXT{04}"_s + name + u"{04}"_s + value + u"{04}{03}"_s;
}

// The black runs of one pixel row between x0 and x1: their first columns.
QList<int> blackRuns(const QImage& shot, int y, int x0, int x1)
{
    QList<int> runs;
    bool inRun = false;
    for (int x = x0; x < x1; ++x) {
        const bool black = QColor(shot.pixel(x, y)) == kBlack;
        if (black && !inRun)
            runs.append(x);
        inRun = black;
    }
    return runs;
}

// The first row (from top) whose black run is at least minLength long: a table's top
// border; -1 for none.
int firstLongBlackRow(const QImage& shot, int minLength, int from = 0)
{
    for (int y = from; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = QColor(shot.pixel(x, y)) == kBlack ? run + 1 : 0;
            if (run >= minLength)
                return y;
        }
    }
    return -1;
}

// The bounding box of black pixels inside area.
QRect blackBox(const QImage& shot, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QColor(shot.pixel(x, y)) == kBlack)
                box |= QRect(x, y, 1, 1);
    return box;
}

class GridsEndToEndTest : public ClientOnXTest {
protected:
    QString window;

    bool showWindow()
    {
        window = placeWindow();
        if (window.isEmpty() || !waitFor(u"FENSTER_ANZEIGEN{02}OK"_s, 1))
            return false;
        QThread::msleep(1500);
        return true;
    }
    void mouse(const QStringList& arguments) { run(u"xdotool"_s, arguments, FDisplay); }
    void moveTo(const QPoint& at)
    {
        mouse({u"mousemove"_s, u"--window"_s, window, QString::number(at.x()), QString::number(at.y())});
    }
    // Presses at from, moves dx to the right in small steps, lets go.
    void dragBy(const QPoint& from, int dx)
    {
        moveTo(from);
        mouse({u"mousedown"_s, u"1"_s});
        for (int step = 1; step <= std::abs(dx); ++step) {
            moveTo(from + QPoint(dx > 0 ? step : -step, 0));
            QThread::msleep(20);
        }
        mouse({u"mouseup"_s, u"1"_s});
        QThread::msleep(800);
    }
    std::string save(const QImage& shot, const char* name)
    {
        const QString file = QDir::tempPath() + u"/grids_e2e_"_s + QString::fromLatin1(name) + u".png"_s;
        shot.save(file);
        return "screenshot: " + file.toStdString();
    }
};

TEST_F(GridsEndToEndTest, ElementGroupBordersSitAtTheColumnWidthsAndASplitterMovesFromTenPixels)
{
    start(upToTheWindow(u"W1{04}ELEMENTGRUPPE{04}eg{04}3{04}50;{04}BORDER;MAXBREITE;RESIZABLE;RESIZE_LIVE;{04}{03}"_s +
                        text(u"a"_s, u"eins"_s) + text(u"b"_s, u"zwei"_s) + text(u"c"_s, u"drei"_s) +
                        u"W1{04}GRID_ENDE{04}e{04}{03}"_s) +
          idle(200));
    ASSERT_TRUE(showWindow()) << noWindow();
    QImage shot = screenshot(window);
    // The group's top border runs across the row; just below it only the cells' side
    // borders are black.
    const int top = firstLongBlackRow(shot, 600, 50);
    ASSERT_GT(top, 0) << save(shot, "group");
    const QList<int> runs = blackRuns(shot, top + 1, 0, 1024);
    ASSERT_GE(runs.size(), 4) << save(shot, "group");
    const int left = runs.first();
    const int right = runs.last();
    const auto hasRunNear = [&](const QList<int>& found, double x) {
        return std::any_of(found.begin(), found.end(), [x](int r) { return std::abs(r - x) <= 2; });
    };
    const double width = right - left;
    EXPECT_TRUE(hasRunNear(runs, left + width * 0.5)) << save(shot, "group");
    EXPECT_TRUE(hasRunNear(runs, left + width * 0.75)) << save(shot, "group");

    // The edge between the first two columns: 9 pixels leave it, 10 move it.
    const int edge = static_cast<int>(std::lround(left + width * 0.5));
    const QPoint handle(edge - 2, top + 6);
    dragBy(handle, 9);
    shot = screenshot(window);
    EXPECT_TRUE(hasRunNear(blackRuns(shot, top + 1, 0, 1024), edge)) << save(shot, "drag9");
    dragBy(handle, 10);
    shot = screenshot(window);
    const QList<int> moved = blackRuns(shot, top + 1, 0, 1024);
    EXPECT_TRUE(hasRunNear(moved, edge + 10)) << save(shot, "drag10");
    EXPECT_FALSE(hasRunNear(moved, edge)) << save(shot, "drag10");
    // Dragging is the client's own business.
    EXPECT_TRUE(received(u"OC{02}"_s).isEmpty()) << transcript();
}

TEST_F(GridsEndToEndTest, JoinedColumnsMakeOneCellAndARowIsAsHighAsItsTallestCell)
{
    start(upToTheWindow(u"W1{04}ELEMENTGRUPPE{04}eg{04}4{04}{04}BORDER;MAXBREITE;{04}{03}"
                        "W1{04}GRID_ZEILE_DEF{04}d{04}x;Join;Join;y;{04}1{04}{03}"_s +
                        text(u"wide"_s, u"drei Spalten"_s) + text(u"right"_s, u"rechts"_s) +
                        u"W1{04}ELEMENTGRUPPE_NEUE_ZEILE{04}n{04}a;b;c;d;{04}{03}"_s +
                        text(u"tall"_s, u"einszweidreivier"_s) + text(u"short"_s, u"kurz"_s) +
                        u"W1{04}GRID_ENDE{04}e{04}{03}"_s) +
          idle(200));
    ASSERT_TRUE(showWindow()) << noWindow();
    const QImage shot = screenshot(window);
    const int top = firstLongBlackRow(shot, 600, 50);
    ASSERT_GT(top, 0) << save(shot, "join");
    // Row 1: one cell over three columns, then the fourth: side borders only at the
    // group's edges and at 75 %.
    const QList<int> first = blackRuns(shot, top + 1, 0, 1024);
    ASSERT_GE(first.size(), 3) << save(shot, "join");
    const int left = first.first();
    const double width = first.last() - left;
    const auto near = [](const QList<int>& runs, double x) {
        return std::any_of(runs.begin(), runs.end(), [x](int r) { return std::abs(r - x) <= 2; });
    };
    EXPECT_TRUE(near(first, left + width * 0.75)) << save(shot, "join");
    EXPECT_FALSE(near(first, left + width * 0.25)) << save(shot, "join");
    EXPECT_FALSE(near(first, left + width * 0.5)) << save(shot, "join");
    // Row 2 has four cells; the short one's border runs down as far as the four lines
    // of its neighbour: the row is as high as its tallest cell.
    const int second = firstLongBlackRow(shot, 600, top + 3);
    ASSERT_GT(second, top) << save(shot, "join");
    const QList<int> cells = blackRuns(shot, second + 2, 0, 1024);
    EXPECT_TRUE(near(cells, left + width * 0.25)) << save(shot, "join");
    EXPECT_TRUE(near(cells, left + width * 0.5)) << save(shot, "join");
    const int shortEdge = static_cast<int>(std::lround(left + width * 0.5)) - 1;
    int x = shortEdge;
    for (int dx = -2; dx <= 2; ++dx)
        if (QColor(shot.pixel(shortEdge + dx, second + 2)) == kBlack)
            x = shortEdge + dx;
    int run = 0;
    while (second + 1 + run < shot.height() && QColor(shot.pixel(x, second + 1 + run)) == kBlack)
        ++run;
    // Four lines of text are far more than 50 pixels; one line is less than 25.
    EXPECT_GT(run, 50) << save(shot, "join");
}

TEST_F(GridsEndToEndTest, HeaderRowAndFirstColumnStayWhileTheBodyScrolls)
{
    QString objects =
        u"W1{04}GRID{04}g{04}{04}ROWS=40;COLUMNS=8;FIXROWS=1;FIXCOLUMNS=1;OBJBREITE=5;OBJHOEHE=50;{04}{03}"_s;
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 8; ++c)
            objects += text(u"t"_s + QString::number(r) + u"_"_s + QString::number(c),
                            r == 1   ? u"Kopf "_s + QString::number(c)
                            : c == 1 ? u"Zeile "_s + QString::number(r)
                                     : QString::number(r * 100 + c));
    objects += u"W1{04}GRID_ENDE{04}e{04}{03}"_s;
    start(upToTheWindow(objects) + idle(200));
    ASSERT_TRUE(showWindow()) << noWindow();
    const QImage before = screenshot(window);
    // Below the navigation bar the table is the only black there is.
    const QRect table = blackBox(before, QRect(0, 50, 1024, 690));
    ASSERT_GT(table.width(), 500) << save(before, "table");
    ASSERT_GT(table.height(), 200) << save(before, "table");
    const QRect header(table.left() + table.width() / 3, table.top() + 2, table.width() / 2, 12);
    const QRect firstColumn(table.left() + 3, table.top() + 60, 90, table.height() / 2);
    const QRect body(table.left() + table.width() / 3, table.top() + 60, table.width() / 2, table.height() / 2);
    const QPoint inBody = body.center();

    // Down: the header row stays, the body and the first column move.
    moveTo(inBody);
    mouse({u"click"_s, u"--repeat"_s, u"3"_s, u"--delay"_s, u"100"_s, u"5"_s});
    QThread::msleep(800);
    const QImage down = screenshot(window);
    EXPECT_EQ(down.copy(header), before.copy(header)) << save(down, "down");
    EXPECT_NE(down.copy(body), before.copy(body)) << save(down, "down");
    EXPECT_NE(down.copy(firstColumn), before.copy(firstColumn)) << save(down, "down");

    // Right: the first column stays, the body and the header row move.
    mouse({u"keydown"_s, u"shift"_s});
    mouse({u"click"_s, u"--repeat"_s, u"3"_s, u"--delay"_s, u"100"_s, u"5"_s});
    mouse({u"keyup"_s, u"shift"_s});
    QThread::msleep(800);
    const QImage right = screenshot(window);
    EXPECT_EQ(right.copy(firstColumn), down.copy(firstColumn)) << save(right, "right");
    EXPECT_NE(right.copy(body), down.copy(body)) << save(right, "right");
    EXPECT_NE(right.copy(header), down.copy(header)) << save(right, "right");
}

TEST_F(GridsEndToEndTest, AGridBoxWithoutBordersFoldsWithoutTellingTheServer)
{
    QString objects = u"W1{04}GRIDBOX{04}gb{04}1{04}Kunden{04}{04}ROWS=4;COLUMNS=2;FIXROWS=1;OHNE_RAND;{04}{03}"_s;
    for (int i = 1; i <= 8; ++i)
        objects += text(u"t"_s + QString::number(i), u"Wert "_s + QString::number(i));
    start(upToTheWindow(objects) + idle(200));
    ASSERT_TRUE(showWindow()) << noWindow();
    const QImage open = screenshot(window);
    // The texts take rows below the header; folding makes the window's content shorter.
    const auto contentRows = [](const QImage& shot) {
        int rows = 0;
        for (int y = 100; y < 740; ++y)
            for (int x = 0; x < 1024; x += 4)
                if (QColor(shot.pixel(x, y)).lightness() < 100) {
                    ++rows;
                    break;
                }
        return rows;
    };
    const int before = contentRows(open);
    // The header button: the first dark row below the navigation bar, and how far it
    // reaches to both sides.
    int headerY = -1;
    for (int y = 50; y < 400 && headerY < 0; ++y)
        if (QColor(open.pixel(512, y)).lightness() < 140)
            headerY = y;
    ASSERT_GT(headerY, 0) << save(open, "gridbox");
    const int middle = headerY + 8;
    int boxLeft = 512;
    int boxRight = 512;
    while (boxLeft > 0 && QColor(open.pixel(boxLeft - 1, middle)).lightness() < 140)
        --boxLeft;
    while (boxRight < 1023 && QColor(open.pixel(boxRight + 1, middle)).lightness() < 140)
        ++boxRight;
    // Without borders the cells draw no lines: no column inside the box is black for
    // longer than a letter is high.
    for (int x = boxLeft + 3; x < boxRight - 3; ++x) {
        int run = 0;
        for (int y = headerY + 20; y < headerY + 70; ++y) {
            run = QColor(open.pixel(x, y)) == kBlack ? run + 1 : 0;
            ASSERT_LT(run, 20) << "a line at x " << x << " " << save(open, "gridbox");
        }
    }
    moveTo(QPoint(512, middle));
    mouse({u"click"_s, u"1"_s});
    QThread::msleep(1000);
    const QImage folded = screenshot(window);
    EXPECT_LT(contentRows(folded), before) << save(folded, "folded");
    EXPECT_TRUE(received(u"W1_gb"_s).isEmpty()) << transcript();
}

} // namespace
