#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The arithmetic of tables: which cell covers a position, column widths in percent,
// row layouts with joined columns, dragging a column edge, and how a table with fixed
// header rows and columns splits into its four parts. Widget-free.

// The most columns and cells a table takes: beyond them the server's request fails
// like any faulty description instead of exhausting memory. Each cell is an object of
// its own: an empty table of the most cells builds in about two seconds and holds about
// 360 MB, far above the tables real applications send.
inline constexpr int ZQGrid_MaxSpalten = 1000;
inline constexpr qint64 ZQGrid_MaxZellen = 200000;
// Width of a column splitter and the least content a column keeps besides its two.
inline constexpr double ZQGrid_SplitterBreite = 8;
inline constexpr double ZQGrid_MinInhalt = 32;
// How far the mouse moves before a dragged splitter resizes.
inline constexpr double ZQGrid_SplitterSchritt = 10;

// Which cells cover which positions of a table (rows and columns 1-based). A cell
// starts at a position and spans columns to its right within its row. "Which cell
// covers (r, c)" is a lookup, never a scan. Rows changed since the last Fill are
// remembered, so filling the gaps visits only them.
class ZQGridBelegung {
public:
    int Rows() const { return static_cast<int>(FStart.size()); }
    int Columns() const { return FColumns; }

    // The start column of the cell covering (r, c); 0 when none does or (r, c) lies
    // outside.
    int StartOf(int r, int c) const;
    bool StartsAt(int r, int c) const { return c >= 1 && StartOf(r, c) == c; }
    // The span of the cell starting at (r, c); 0 when none starts there.
    int SpanAt(int r, int c) const;

    // A cell of span 1 at (r, c) when nothing covers it; true when made.
    bool Make(int r, int c);
    // New last row or column, empty (Fill makes their cells).
    void AddRow();
    void AddColumn();
    // Removes the last row or column; returns the cells that started there. A cell
    // reaching into a removed column loses that column.
    QList<QPoint> RemoveLastRow();
    QList<QPoint> RemoveLastColumn();
    // Only where a cell starts: the cells starting inside the new span are removed and
    // returned; positions a narrower span gives up stay empty until Fill. The span is
    // kept within the row.
    QList<QPoint> SetSpan(int r, int c, int span);
    // Makes a cell at every empty position of the rows changed since the last call, row
    // by row; returns them in that order.
    QList<QPoint> Fill();

private:
    void markDirty(int r);

    // Per row, per column: the start column of the covering cell, 0 for none.
    std::vector<std::vector<int>> FStart;
    // Per row, per column: the span of the cell starting there, 0 elsewhere.
    std::vector<std::vector<int>> FSpan;
    int FColumns = 0;
    std::vector<int> FDirty;
    std::vector<bool> FIsDirty;
};

// Column widths in percent from a list of numbers ("." decimal point, "," ignored,
// unreadable or negative as 0): missing widths share what is left, a width beyond what
// is left is cut, and what remains at the end goes in equal parts to the columns with a
// width.
QList<double> ZQGrid_SpaltenBreiten(const QString& text, int columns);

// A row's column layout: the cells it starts as (start column, span). Every entry other
// than exactly "Join" starts a cell, each "Join" widens the one before. Throws
// EZQException with the format message when the number of entries is not columns.
struct ZQGridZellDef {
    int column;
    int span;
    bool operator==(const ZQGridZellDef&) const = default;
};
QList<ZQGridZellDef> ZQGrid_ZeilenLayout(const QString& layout, const QString& row, int columns);

// Rounds to thousandths, as the layout compares and stores percentages.
double ZQGrid_Tausendstel(double v);

// Gives column k (1-based) the width neu in percent of a table gridBreite wide: no
// column gets narrower than two splitters and ZQGrid_MinInhalt; a shrinking column that
// reaches that pushes the columns on its left, a growing one takes from those on its
// right. log receives (stage, line) as the drag is worked out. Returns the new widths;
// unchanged when k is outside or the table has no width yet.
using ZQGridLog = std::function<void(const QString& stage, const QString& line)>;
QList<double> ZQGrid_ResizeColumn(QList<double> widths, int k, double neu, double gridBreite, const ZQGridLog& log);
// The width of column k in percent after its right edge moved d pixels in a layout
// layoutBreite wide; the old width when there is no width to measure against. A
// column of 0 % grows from its absolute width like any other.
double ZQGrid_BreiteNachVerschiebung(const QList<double>& widths, int k, double d, double layoutBreite);

// --- the table with fixed rows and columns ---------------------------------------------

enum class ZQGridTeil { Corner, Left, Top, Body };

struct ZQGridPosition {
    ZQGridTeil teil;
    int row;
    int column;
    bool operator==(const ZQGridPosition&) const = default;
};
// Where logical (r, c) lies with fr fixed rows and fc fixed columns.
ZQGridPosition ZQGrid_Abbildung(int r, int c, int fr, int fc);

// The table's counts after the server's values: negative counts become 0, a fixed
// count not below its total becomes 0; above the caps the table is refused.
struct ZQGridDimension {
    int rows = 0;
    int columns = 0;
    int fixColumns = 0;
    int fixRows = 0;
    bool operator==(const ZQGridDimension&) const = default;
};
ZQGridDimension ZQGrid_Normalisiert(int rows, int columns, int fixColumns, int fixRows);
// Throws EZQException when a table of these counts exceeds the caps.
void ZQGrid_PruefeGroesse(qint64 rows, qint64 columns);

// The shares of the fixed and the other columns in percent: the fixed ones at most 40
// (the others then 60).
struct ZQGridAnteile {
    double fix = 0;
    double andere = 0;
};
ZQGridAnteile ZQGrid_Anteile(const QList<double>& widths, int fixColumns);
// The width lists the parts get: each column's width as percent of its share, "g"
// format with "." and ";" after each. A share of 0 gives its columns equal parts.
QString ZQGrid_TeilBreiten(const QList<double>& widths, int from, int to, double anteil);
