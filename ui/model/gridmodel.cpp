/*
 * Implements the table arithmetic in three groups. The first is an occupancy map where every
 * covered position stores its cell's start column, with a list of changed rows so that Fill
 * revisits only those rows. The second parses column widths and row layouts from wire fields and
 * spreads a dragged column's width change over its neighbours. The third maps positions into the
 * fixed and scrolling parts and checks the size caps. After AddRow, AddColumn or SetSpan, empty
 * positions get cells only when Fill runs.
 */
#include "ui/model/gridmodel.h"

#include "core/base/exceptions.h"
#include "protocol/wire.h"

#include <QLocale>
#include <QPoint>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The general floating format: up to 15 significant digits, "." as decimal point.
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

// --- occupancy -------------------------------------------------------------------------

int ZQGridBelegung::StartOf(int r, int c) const
{
    // Out-of-range positions give 0, so StartsAt and SpanAt accept any input.
    if (r < 1 || r > Rows() || c < 1 || c > FColumns)
        return 0;
    return FStart[r - 1][c - 1];
}

int ZQGridBelegung::SpanAt(int r, int c) const
{
    if (!StartsAt(r, c))
        return 0;
    return FSpan[r - 1][c - 1];
}

void ZQGridBelegung::markDirty(int r)
{
    // FIsDirty keeps each row in FDirty at most once; r must already be a valid row.
    if (!FIsDirty[r - 1]) {
        FIsDirty[r - 1] = true;
        FDirty.push_back(r);
    }
}

bool ZQGridBelegung::Make(int r, int c)
{
    // Refuses covered positions, so Fill can try every column without overwriting a cell.
    if (r < 1 || r > Rows() || c < 1 || c > FColumns || FStart[r - 1][c - 1] != 0)
        return false;
    FStart[r - 1][c - 1] = c;
    FSpan[r - 1][c - 1] = 1;
    return true;
}

void ZQGridBelegung::AddRow()
{
    FStart.emplace_back(FColumns, 0);
    FSpan.emplace_back(FColumns, 0);
    FIsDirty.push_back(false);
    markDirty(Rows());
}

void ZQGridBelegung::AddColumn()
{
    ++FColumns;
    // Each existing row gets an empty position and is marked dirty, so the next Fill gives it a
    // cell.
    for (int r = 1; r <= Rows(); ++r) {
        FStart[r - 1].push_back(0);
        FSpan[r - 1].push_back(0);
        markDirty(r);
    }
}

QList<QPoint> ZQGridBelegung::RemoveLastRow()
{
    QList<QPoint> removed;
    if (Rows() == 0)
        return removed;
    const int r = Rows();
    for (int c = 1; c <= FColumns; ++c)
        if (StartsAt(r, c))
            removed.append(QPoint(c, r));
    FStart.pop_back();
    FSpan.pop_back();
    // Only dirty rows are listed in FDirty, so dropping r there keeps Fill from indexing the
    // popped row.
    if (FIsDirty.back())
        FDirty.erase(std::remove(FDirty.begin(), FDirty.end(), r), FDirty.end());
    FIsDirty.pop_back();
    return removed;
}

QList<QPoint> ZQGridBelegung::RemoveLastColumn()
{
    QList<QPoint> removed;
    if (FColumns == 0)
        return removed;
    const int c = FColumns;
    for (int r = 1; r <= Rows(); ++r) {
        const int start = FStart[r - 1][c - 1];
        // A cell starting left of the removed column is shortened: start 3 reaching column 5 keeps
        // span 5 - 3 = 2.
        if (start == c)
            removed.append(QPoint(c, r));
        else if (start != 0)
            FSpan[r - 1][start - 1] = c - start;
        FStart[r - 1].pop_back();
        FSpan[r - 1].pop_back();
    }
    --FColumns;
    return removed;
}

QList<QPoint> ZQGridBelegung::SetSpan(int r, int c, int span)
{
    QList<QPoint> removed;
    if (!StartsAt(r, c))
        return removed;
    // Example: with 5 columns, c = 4 and span 9 give span 2.
    span = std::clamp(span, 1, FColumns - c + 1);
    std::vector<int>& start = FStart[r - 1];
    std::vector<int>& spans = FSpan[r - 1];
    const int old = spans[c - 1];
    // Cells starting inside the new span go; what they covered beyond it is free again.
    for (int j = c + old; j <= c + span - 1; ++j) {
        if (start[j - 1] != j)
            continue;
        removed.append(QPoint(j, r));
        for (int k = j; k < j + spans[j - 1]; ++k)
            start[k - 1] = 0;
        spans[j - 1] = 0;
    }
    // A narrower span frees its tail, and the row is marked dirty below so Fill covers it.
    for (int j = c + span; j <= c + old - 1; ++j)
        start[j - 1] = 0;
    for (int j = c; j <= c + span - 1; ++j)
        start[j - 1] = c;
    spans[c - 1] = span;
    markDirty(r);
    return removed;
}

QList<QPoint> ZQGridBelegung::Fill()
{
    QList<QPoint> made;
    std::vector<int> dirty;
    // The swap empties FDirty before filling, and sorting yields the cells row by row in ascending
    // order.
    dirty.swap(FDirty);
    std::sort(dirty.begin(), dirty.end());
    for (const int r : dirty) {
        FIsDirty[r - 1] = false;
        for (int c = 1; c <= FColumns; ++c)
            if (Make(r, c))
                made.append(QPoint(c, r));
    }
    return made;
}

// --- column widths ---------------------------------------------------------------------

QList<double> ZQGrid_SpaltenBreiten(const QString& text, int columns)
{
    QList<double> numbers;
    for (QString field : wire::SplitFields(text)) {
        // The comma is dropped as a separator, so "1,5" reads as 15.
        field.remove(u',');
        bool ok = false;
        const double v = field.trimmed().toDouble(&ok);
        numbers.append(ok && std::isfinite(v) && v > 0 ? v : 0);
    }
    QList<double> widths(std::max(columns, 0), 0.0);
    double rest = 100;
    int n = 0;
    for (int i = 1; i <= columns; ++i) {
        // Example for 4 columns given 30 and 50: 30, 50, then the remaining 20 is split 10 and 10.
        double w = i <= numbers.size() ? numbers.at(i - 1) : rest / (columns - i + 1);
        // Given 80 and 50 for 2 columns, the second is cut to 20.
        w = std::min(w, rest);
        if (w != 0)
            ++n;
        widths[i - 1] = w;
        rest -= w;
    }
    // Given 30 and 20 for 2 columns, the remaining 50 adds 25 to each, giving 55 and 45. Zero
    // columns get nothing, and if all are zero the sum stays 0.
    if (rest > 0 && n > 0)
        for (double& w : widths)
            if (w != 0)
                w += rest / n;
    return widths;
}

QList<ZQGridZellDef> ZQGrid_ZeilenLayout(const QString& layout, const QString& row, int columns)
{
    const QStringList entries = wire::SplitFields(layout);
    if (entries.size() != columns)
        throw EZQException(u"CZQContentGrid.ZQ_AddZeile: Übergebenes Spaltenformat '"_s + layout + u"' für Zeile '"_s +
                           row + u"' entspricht nicht aktuelles Grid (#Spalten:"_s + QString::number(columns) +
                           u")!"_s);
    QList<ZQGridZellDef> cells;
    for (int i = 0; i < entries.size(); ++i) {
        // The first entry always starts a cell, so cells.last() exists. The entries X, Join, Join,
        // Y give {1,3} and {4,1}.
        if (i == 0 || entries.at(i) != u"Join"_s)
            cells.append({i + 1, 1});
        else
            ++cells.last().span;
    }
    return cells;
}

double ZQGrid_Tausendstel(double v)
{
    return std::nearbyint(v * 1000) / 1000;
}

// --- dragging a column edge ------------------------------------------------------------

QList<double> ZQGrid_ResizeColumn(QList<double> widths, int k, double neu, double gridBreite, const ZQGridLog& log)
{
    const int count = static_cast<int>(widths.size());
    if (k < 1 || k > count || !(gridBreite > 0))
        return widths;
    // The minimum is 48 px as a percentage; in a grid 480 wide it is 10.
    const double min = ZQGrid_Tausendstel((2 * ZQGrid_SplitterBreite + ZQGrid_MinInhalt) / gridBreite * 100);
    neu = ZQGrid_Tausendstel(neu);
    // This is what the right neighbours receive: positive when k shrinks, negative when it grows.
    double right = widths.at(k - 1) - neu;
    double left = 0;
    // Below the minimum, k stays at min and the left columns pay the shortfall. With widths 30,
    // 30, 40, k = 2, neu 4 and min 10, the result is 24, 10, 66.
    if (neu < min) {
        left = neu - min;
        neu = min;
    }
    const auto stage = [&](const QString& name) {
        if (!log)
            return;
        log(name, u"proz_min: "_s + number(min) + u" - proz_neu: "_s + number(neu) + u" - proz_abg_l: "_s +
                      number(left) + u" - proz_abg_r: "_s + number(right));
        double sum = 0;
        for (int j = 1; j <= count; ++j) {
            log(name, u"Column: "_s + QString::number(j) + u" - "_s + number(widths.at(j - 1)));
            sum += widths.at(j - 1);
        }
        // Marks a stage whose widths no longer round to a sum of 100.
        if (std::nearbyint(sum) != 100)
            log(name, u" !!!! >> "_s + number(sum));
    };
    // Gives amount to the columns from k + step on, each down to min at most; true when
    // one took the rest, false when the columns ran out (amount then is what is left).
    const auto spread = [&](int step, double& amount) {
        for (int j = k + step; j >= 1 && j <= count; j += step) {
            // A column that can take the whole amount and stay above min absorbs it; otherwise it
            // drops to min and the excess carries on.
            if (widths.at(j - 1) + amount > min) {
                widths[j - 1] += amount;
                amount = 0;
                return true;
            }
            amount += widths.at(j - 1) - min;
            widths[j - 1] = min;
        }
        return false;
    };
    stage(u"PRE"_s);
    if (left != 0) {
        if (!spread(-1, left)) {
            // When the left columns are all at min, the rest of the shortfall falls to the right
            // side.
            right += left;
            left = -1;
        }
        stage(u"AFTER_L"_s);
    }
    widths[k - 1] = neu;
    if (!spread(1, right)) {
        // If the right columns cannot give enough, k keeps the remainder and grows less than
        // asked.
        widths[k - 1] += right;
        right = -1;
    }
    stage(u"AFTER"_s);
    return widths;
}

double ZQGrid_BreiteNachVerschiebung(const QList<double>& widths, int k, double d, double layoutBreite)
{
    if (k < 1 || k > widths.size())
        return 0;
    const double p = widths.at(k - 1);
    if (!(layoutBreite > 0))
        return p;
    // Pixels become percent of the layout: 25 % moved 50 px in a 1000 px layout gives 30.
    return p + d / layoutBreite * 100;
}

// --- fixed rows and columns ------------------------------------------------------------

ZQGridPosition ZQGrid_Abbildung(int r, int c, int fr, int fc)
{
    // Rows and columns are renumbered within their part: with fr = 1 and fc = 2, (3, 5) maps to
    // Body (2, 3).
    if (r <= fr && c <= fc)
        return {ZQGridTeil::Corner, r, c};
    if (r > fr && c <= fc)
        return {ZQGridTeil::Left, r - fr, c};
    if (r <= fr)
        return {ZQGridTeil::Top, r, c - fc};
    return {ZQGridTeil::Body, r - fr, c - fc};
}

ZQGridDimension ZQGrid_Normalisiert(int rows, int columns, int fixColumns, int fixRows)
{
    ZQGridDimension d{std::max(rows, 0), std::max(columns, 0), std::max(fixColumns, 0), std::max(fixRows, 0)};
    // A fixed count equal to the total would leave nothing scrolling; for example, 3 rows with 3
    // fixed become 0 fixed.
    if (d.fixRows >= d.rows)
        d.fixRows = 0;
    if (d.fixColumns >= d.columns)
        d.fixColumns = 0;
    return d;
}

void ZQGrid_PruefeGroesse(qint64 rows, qint64 columns)
{
    // The qint64 product cannot overflow, and 0 columns counts as 1 so rows are capped alone; 300
    // rows × 1000 columns throws.
    if (columns > ZQGrid_MaxSpalten || rows * std::max<qint64>(columns, 1) > ZQGrid_MaxZellen)
        throw EZQException(u"Tabelle zu groß: "_s + QString::number(rows) + u" Zeilen, "_s + QString::number(columns) +
                           u" Spalten (höchstens "_s + QString::number(ZQGrid_MaxSpalten) + u" Spalten und "_s +
                           QString::number(ZQGrid_MaxZellen) + u" Zellen)"_s);
}

ZQGridAnteile ZQGrid_Anteile(const QList<double>& widths, int fixColumns)
{
    ZQGridAnteile a;
    for (int i = 0; i < widths.size(); ++i)
        (i < fixColumns ? a.fix : a.andere) += widths.at(i);
    // Fixed columns summing to 55 give 40 and 60, whatever the others summed to.
    if (a.fix > 40) {
        a.fix = 40;
        a.andere = 60;
    }
    return a;
}

QString ZQGrid_TeilBreiten(const QList<double>& widths, int from, int to, double anteil)
{
    // Without a share there is nothing to divide: the part's columns share its width.
    if (!(anteil > 0))
        return QString();
    QString text;
    // from and to are 1-based and clipped at the end of the list; width 20 in a share of 40 writes
    // "50;".
    for (int i = from; i <= to && i <= widths.size(); ++i)
        text += number(widths.at(i - 1) * 100 / anteil) + u';';
    return text;
}
