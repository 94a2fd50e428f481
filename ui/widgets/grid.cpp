/*
 * Lays controls out in a table of cells. FBelegung records which positions start a cell and how
 * far each spans. FZellen holds the cell objects as [row-1][column-1], and FZeilen holds one
 * RowBand per row, which parents and paints that row's cells. Column widths are percentages of
 * FLayoutBreite in FLayoutProzent, taken from FColumnBreiten only when they differ. A resize
 * measures row heights in ZQ_DoResizeRows, stores them through takeRowHeights, and PlaceCells then
 * positions bands and cells. Unparented controls added to the grid fill the cells in order from a
 * cursor that ZQ_DefZeile resets.
 */
#include "ui/widgets/grid.h"

#include "core/base/exceptions.h"
#include "core/diagnostics/debuglog.h"
#include "ui/model/layout.h"
#include "ui/model/objoptions.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace {

int px(double v, double scale)
{
    return static_cast<int>(std::lround(v * scale));
}

// A row of the table: paints its cells' borders and fills under their controls and
// hands a right click on a cell to the cell.
class RowBand : public QWidget {
public:
    RowBand(CZQContentGrid* grid, int row) : QWidget(grid), FGrid(grid), FRow(row) {}
    // The cells are read from the grid on every call, so the band always sees the current row even
    // after spans change.
    const std::vector<CZQContentGridZelle*>& Zellen() const { return FGrid->RowCells(FRow); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Only cells meeting the repaint area are drawn. The painter is moved to each cell's
        // position so the cell paints in its own coordinates.
        for (const CZQContentGridZelle* z : Zellen()) {
            if (!z || !z->geometry().intersects(event->rect()))
                continue;
            painter.save();
            painter.translate(z->pos());
            z->PaintInBand(painter);
            painter.restore();
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Taken, so that the release comes here too; a left press scrolls the table.
        if (event->button() == Qt::RightButton && cellAt(event->position().toPoint()))
            event->accept();
        else
            event->ignore();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release acts only for the right button over a cell that handles the click. Otherwise
        // it is ignored and passes on to the parent.
        CZQContentGridZelle* z = event->button() == Qt::RightButton ? cellAt(event->position().toPoint()) : nullptr;
        if (z && z->ZQ_OnRechtsKlick())
            event->accept();
        else
            event->ignore();
    }

private:
    CZQContentGridZelle* cellAt(QPoint p) const
    {
        // Returns the first cell in column order whose rectangle holds the point, or null.
        for (CZQContentGridZelle* z : Zellen())
            if (z && z->geometry().contains(p))
                return z;
        return nullptr;
    }

    CZQContentGrid* FGrid;
    int FRow;
};

} // namespace

CZQContentGridZelle* ZQ_GridZelleVon(const QWidget* control)
{
    // Only a control whose direct parent is a row band is found. ZQ_CheckIfChildIsInView walks up
    // the parents to reach that level.
    const auto* band = control ? dynamic_cast<const RowBand*>(control->parentWidget()) : nullptr;
    if (!band)
        return nullptr;
    for (CZQContentGridZelle* z : band->Zellen())
        if (z && z->ZellenControl() == control)
            return z;
    return nullptr;
}

// --- grid ------------------------------------------------------------------------------

CZQContentGrid::CZQContentGrid(QWidget* parent) : CZQContent(parent)
{
    // The frame's colour target is this grid until the destructor clears it again.
    FZQFrame.SetFarbenZiel(this);
    FZQFrame.SetRandAbstand(0);
    // Existing cells are renamed after the grid, so grid "W_T" names the cell at row 2, column 3
    // "W_T_cell_r2c3".
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        for (const auto& row : FZellen)
            for (CZQContentGridZelle* z : row)
                if (z)
                    z->setObjectName(name + u"_cell_r"_s + QString::number(z->Row()) + u"c"_s +
                                     QString::number(z->Column()));
    });
}

CZQContentGrid::~CZQContentGrid()
{
    FZQFrame.SetFarbenZiel(nullptr);
}

bool CZQContentGrid::FrameRandFarbe(QString& value)
{
    // The frame's border colour is applied to the cells' borders rather than painted by the grid.
    SetZellenRand(value);
    return true;
}

bool CZQContentGrid::FrameFuellFarbe(QString& value)
{
    SetZellenBackColor(value);
    return true;
}

// The grid paints nothing itself; its row bands draw the cells.
void CZQContentGrid::paintEvent(QPaintEvent*) {}

void CZQContentGrid::ZQ_ApplyChildChanges()
{
    // A change inside a cell marks the cell or its control (a resize reaches the cell from
    // any depth); the rest has nothing to apply.
    for (const auto& row : FZellen)
        for (CZQContentGridZelle* z : row)
            if (z && z->HatArbeit())
                z->ZQ_ApplyChanges();
}

void CZQContentGrid::SetResizeable(bool b)
{
    if (b == FResizeable)
        return;
    FResizeable = b;
    // Splitter kinds depend on FResizeable, so the cell pass assigns them again.
    cellPass();
}

void CZQContentGrid::SetResizeLiveUpdate(bool b)
{
    FResizeLiveUpdate = b;
}

void CZQContentGrid::reapplyCells()
{
    // Every existing cell is asked to reapply its changes, so a new colour reaches all of them.
    for (const auto& row : FZellen)
        for (CZQContentGridZelle* z : row)
            if (z)
                z->ZQ_NeedApplyChanges();
}

void CZQContentGrid::SetZellenBackColor(const QString& s)
{
    // An unchanged value skips the reapply pass over all cells.
    if (s == FZellenBackColor)
        return;
    FZellenBackColor = s;
    reapplyCells();
}

void CZQContentGrid::SetZellenRand(const QString& s)
{
    if (s == FZellenRand)
        return;
    FZellenRand = s;
    reapplyCells();
}

// --- structure -------------------------------------------------------------------------

void CZQContentGrid::makeCell(int r, int c)
{
    // The cell's parent is its row band, so addRow must push the band before any cell of that row
    // is made. Note that c is passed before r.
    auto* z = new CZQContentGridZelle(this, FZeilen[r - 1], c, r);
    FZellen[r - 1][c - 1] = z;
    // Painted by its band: never shown itself.
    z->hide();
}

void CZQContentGrid::freeCells(const QList<QPoint>& cells)
{
    for (const QPoint& p : cells) {
        // The slot is nulled after deletion so later passes treat the position as empty.
        CZQContentGridZelle*& z = FZellen[p.y() - 1][p.x() - 1];
        delete z;
        z = nullptr;
    }
}

void CZQContentGrid::addColumn()
{
    // The occupancy grows first, then the new column starts at 1 percent, every row gets an empty
    // slot, and cells are made where the occupancy asks for them.
    FBelegung.AddColumn();
    const int c = FBelegung.Columns();
    FLayoutProzent.append(1);
    for (auto& row : FZellen)
        row.push_back(nullptr);
    for (int r = 1; r <= FBelegung.Rows(); ++r)
        if (FBelegung.Make(r, c))
            makeCell(r, c);
}

void CZQContentGrid::addRow()
{
    FBelegung.AddRow();
    const int r = FBelegung.Rows();
    // The band and its default height of 32 are pushed before any cell, because makeCell parents
    // cells to FZeilen[r-1].
    FZellen.emplace_back(static_cast<size_t>(FBelegung.Columns()), nullptr);
    auto* band = new RowBand(this, r);
    band->setObjectName(objectName() + u"_row"_s + QString::number(r));
    band->show();
    FZeilen.push_back(band);
    FZeilenHoehe.push_back(32);
    for (int c = 1; c <= FBelegung.Columns(); ++c)
        if (FBelegung.Make(r, c))
            makeCell(r, c);
}

void CZQContentGrid::removeLastRow()
{
    // Cells are freed before the band because they are its children. Deleting the band first would
    // destroy them and leave FZellen holding freed pointers.
    freeCells(FBelegung.RemoveLastRow());
    delete FZeilen.back();
    FZeilen.pop_back();
    FZellen.pop_back();
    FZeilenHoehe.pop_back();
}

void CZQContentGrid::removeLastColumn()
{
    freeCells(FBelegung.RemoveLastColumn());
    for (auto& row : FZellen)
        row.pop_back();
    FLayoutProzent.removeLast();
}

void CZQContentGrid::ZQ_SetDimension(int rows, int columns)
{
    // A value of -1 keeps the current count, other negatives become 0, and the size is checked
    // before anything changes.
    if (rows == -1)
        rows = layoutRows();
    if (columns == -1)
        columns = layoutColumns();
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    ZQGrid_PruefeGroesse(rows, columns);
    const auto setColumns = [&] {
        while (layoutColumns() < columns)
            addColumn();
        while (layoutColumns() > columns)
            removeLastColumn();
    };
    const auto setRows = [&] {
        while (layoutRows() < rows)
            addRow();
        while (layoutRows() > rows)
            removeLastRow();
    };
    // The cells' creation order is their tab order: row by row, or down the columns.
    if (FTabDown) {
        setRows();
        setColumns();
    } else {
        setColumns();
        setRows();
    }
    FAnzRows = layoutRows();
    FAnzColumns = layoutColumns();
    // New columns get a width of 0 in FColumnBreiten until widths are set.
    FColumnBreiten.resize(FAnzColumns, 0.0);
    cellPass();
    ZQ_NeedResize();
}

void CZQContentGrid::splitterFor(int c)
{
    // The call is qualified, so only this class's lookup is used, and it takes just the row-1 cell
    // that starts at column c.
    CZQContentGridZelle* z = CZQContentGrid::ZQ_GetZellenItem(1, c);
    if (!z)
        return;
    using S = TZQContentGridSplitter;
    // With three resizable columns, column 1 gets right, column 2 both and column 3 left. A single
    // column gets one_column, and a grid that is not resizable gets none.
    S kind = S::tzqcgs_none;
    if (FResizeable) {
        if (layoutColumns() == 1)
            kind = S::tzqcgs_one_column;
        else if (c == layoutColumns())
            kind = S::tzqcgs_left;
        else if (c == 1)
            kind = S::tzqcgs_right;
        else
            kind = S::tzqcgs_both;
    }
    z->ZQ_SetSplitter(kind);
}

void CZQContentGrid::cellPass()
{
    // Fill returns the positions that still lack a cell, and each gets one.
    for (const QPoint& p : FBelegung.Fill())
        makeCell(p.y(), p.x());
    // Only the first row carries splitters; every other cell keeps none.
    for (int c = 1; c <= layoutColumns(); ++c)
        splitterFor(c);
}

CZQContentGridZelle* CZQContentGrid::ZQ_GetZelle(int r, int c) const
{
    // StartOf gives the start column of the cell covering the position, or 0. A cell spanning
    // columns 2 to 4 is therefore returned for column 4.
    const int start = FBelegung.StartOf(r, c);
    return start == 0 ? nullptr : FZellen[r - 1][start - 1];
}

CZQContentGridZelle* CZQContentGrid::ZQ_GetZellenItem(int r, int c) const
{
    // Unlike ZQ_GetZelle, this returns a cell only at its exact start position.
    return FBelegung.StartsAt(r, c) ? FZellen[r - 1][c - 1] : nullptr;
}

void CZQContentGrid::ZQ_SetZellenCtrl(int r, int c, QWidget* control)
{
    if (!control)
        return;
    // The own cells, also under a grid that maps positions to its parts.
    CZQContentGridZelle* z = r >= 1 && c >= 1 ? CZQContentGrid::ZQ_GetZelle(r, c) : nullptr;
    if (!z) {
        // Kept, but nowhere to be seen (a stray control would be a window of its own).
        if (!control->parentWidget())
            control->setParent(this);
        control->hide();
        return;
    }
    z->SetZellenControl(control);
    // When tabbing down the columns, the tab chain is marked stale and rebuilt at the next
    // ZQ_DoResize.
    FTabOrderOffen = FTabDown;
}

void CZQContentGrid::tabOrderDown()
{
    // Controls are chained column by column, top to bottom, skipping empty cells.
    FTabOrderOffen = false;
    QWidget* previous = nullptr;
    for (int c = 1; c <= layoutColumns(); ++c)
        for (int r = 1; r <= layoutRows(); ++r)
            if (CZQContentGridZelle* z = FZellen[r - 1][c - 1]; z && z->ZellenControl()) {
                if (previous)
                    QWidget::setTabOrder(previous, z->ZellenControl());
                previous = z->ZellenControl();
            }
}

void CZQContentGrid::ZQ_SetZellenColumnSpan(int r, int c, int span)
{
    // Only a cell start can span. The cells it newly covers are freed, and the pass fills any
    // positions it uncovered.
    if (!FBelegung.StartsAt(r, c))
        return;
    freeCells(FBelegung.SetSpan(r, c, span));
    cellPass();
    ZQ_NeedResize();
}

// --- column widths ---------------------------------------------------------------------

void CZQContentGrid::ZQ_SetColumnsWidth(const QString& text)
{
    FColumnBreiten = ZQGrid_SpaltenBreiten(text, FAnzColumns);
    ZQ_ApplyColumnWidths();
}

bool CZQContentGrid::applyColumnWidths()
{
    bool changed = false;
    for (int i = 0; i < FLayoutProzent.size() && i < FColumnBreiten.size(); ++i) {
        // Values are compared after ZQGrid_Tausendstel, so any that are equal there count as
        // unchanged.
        if (ZQGrid_Tausendstel(FLayoutProzent.at(i)) == ZQGrid_Tausendstel(FColumnBreiten.at(i)))
            continue;
        FLayoutProzent[i] = FColumnBreiten.at(i);
        changed = true;
    }
    return changed;
}

void CZQContentGrid::ZQ_ApplyColumnWidths()
{
    if (applyColumnWidths())
        ZQ_NeedResize();
}

bool CZQContentGrid::ZQ_SetColumnsWidth(const QList<double>& widths)
{
    FColumnBreiten = widths;
    // The list is padded with 0 or cut to the column count. When no width changes, this returns
    // false and neither the callback nor the resize runs.
    FColumnBreiten.resize(FAnzColumns, 0.0);
    if (!applyColumnWidths())
        return false;
    if (OnColumnResized)
        OnColumnResized(this);
    ZQ_NeedResize();
    return true;
}

bool CZQContentGrid::resizeColumnTo(int k, double neu)
{
    const QList<double> widths =
        ZQGrid_ResizeColumn(FColumnBreiten, k, neu, ZQ_Width(), [](const QString& stage, const QString& line) {
            ZQDebug_Write(QString(), u"CZQContentGrid.ResizeColumn("_s + stage + u")"_s, line, true);
        });
    return ZQ_SetColumnsWidth(widths);
}

bool CZQContentGrid::ResizeColumnByAbsolut(int k, double d)
{
    // k is 1-based, and out-of-range columns are rejected without change.
    if (k < 1 || k > FColumnBreiten.size())
        return false;
    return resizeColumnTo(k, ZQGrid_BreiteNachVerschiebung(FColumnBreiten, k, d, FLayoutBreite));
}

bool CZQContentGrid::ResizeColumnByPercent(int k, double f)
{
    if (k < 1 || k > FColumnBreiten.size())
        return false;
    // For example, a column at 40 with f 0.5 asks for 20; ZQGrid_ResizeColumn settles the final
    // widths.
    return resizeColumnTo(k, FColumnBreiten.at(k - 1) * f);
}

// --- placing controls ------------------------------------------------------------------

void CZQContentGrid::ZQ_AddChild(QWidget* child)
{
    if (!child)
        return;
    // A control that already has a parent is not placed in a cell.
    if (child->parentWidget()) {
        CZQContent::ZQ_AddChild(child);
        return;
    }
    // After placing, the cursor moves on by the cell's span. With 3 columns, a span-2 cell at
    // column 2 moves it to column 4, which wraps to column 1 of the next row.
    if (FAddCurrRow >= 1 && FAddCurrRow <= FAnzRows && FAddCurrColumn >= 1 && FAddCurrColumn <= FAnzColumns) {
        const int r = FAddCurrRow;
        const int c = FAddCurrColumn;
        ZQ_SetZellenCtrl(r, c, child);
        CZQContentGridZelle* item = ZQ_GetZellenItem(r, c);
        if (!item)
            throw EZQException(u"Interner Gridfehler - Zellensteuerungsitem (r"_s + QString::number(r) + u"c"_s +
                               QString::number(c) + u") nicht vorhanden!"_s);
        FAddCurrColumn += std::max(1, ZQ_ZellenSpan(r, c));
        if (FAddCurrColumn > FAnzColumns) {
            FAddCurrColumn = 1;
            ++FAddCurrRow;
        }
    } else {
        // A full grid keeps the control, hidden, instead of leaving it a window of its own.
        child->setParent(this);
        child->hide();
    }
    CZQContent::ZQ_AddChild(child);
}

void CZQContentGrid::ZQ_CheckIfChildIsInView(QWidget* child)
{
    // The walk goes up to the cell of this grid, so the visibility check uses the whole cell.
    // Cells belonging to nested grids are passed over.
    for (QWidget* w = child; w && w != this; w = w->parentWidget())
        if (CZQContentGridZelle* z = ZQ_GridZelleVon(w); z && z->OwnerGrid() == this) {
            child = z;
            break;
        }
    CZQCtrl_Base::ZQ_CheckIfChildIsInView(child);
}

void CZQContentGrid::ZQ_AddZeile(const QString& columns)
{
    // The larger size is checked before the row is added.
    ZQGrid_PruefeGroesse(layoutRows() + 1, layoutColumns());
    addRow();
    FAnzRows = layoutRows();
    ZQ_DefZeile(columns, QString::number(FAnzRows));
}

void CZQContentGrid::ZQ_DefZeile(const QString& columns, const QString& row)
{
    bool ok = false;
    // A non-numeric row becomes 0 and, like any row out of range, is ignored.
    int r = row.toInt(&ok);
    if (!ok)
        r = 0;
    if (r < 1 || r > FAnzRows)
        return;
    // Checked first: a faulty layout leaves the next position alone, or the next control
    // would replace (and free) one already placed.
    const QList<ZQGridZellDef> cells = ZQGrid_ZeilenLayout(columns, row, FAnzColumns);
    // The add cursor moves to the first column of the defined row.
    FAddCurrRow = r;
    FAddCurrColumn = 1;
    for (const ZQGridZellDef& cell : cells)
        if (cell.span > 1)
            ZQ_SetZellenColumnSpan(r, cell.column, cell.span);
    cellPass();
    ZQ_NeedResize();
}

// --- layout ----------------------------------------------------------------------------

QWidget* CZQContentGrid::RowBandOf(int r) const
{
    return r >= 1 && r <= layoutRows() ? FZeilen[r - 1] : nullptr;
}

int CZQContentGrid::ZQ_ZellenSpan(int r, int c) const
{
    return FBelegung.SpanAt(r, c);
}

void CZQContentGrid::setLayoutPercent(int c, double percent)
{
    if (c >= 1 && c <= FLayoutProzent.size())
        FLayoutProzent[c - 1] = percent;
}

double CZQContentGrid::takeRowHeights(const std::vector<double>& heights)
{
    double total = 0;
    // Only as many heights as both lists hold are copied, and the total counts just those.
    for (size_t r = 0; r < heights.size() && r < FZeilenHoehe.size(); ++r) {
        FZeilenHoehe[r] = heights[r];
        total += heights[r];
    }
    PlaceCells();
    return total;
}

void CZQContentGrid::SetRowHeights(const std::vector<double>& heights)
{
    const double total = takeRowHeights(heights);
    // The total becomes both the last computed height and the grid's height.
    FZQBase.ResizeLastCalcHoehe = total;
    ZQ_SetSize(ZQ_Width(), total);
}

void CZQContentGrid::ZQ_PreResize()
{
    // A non-zero fixed grid size overrides the size the parent asked for.
    if (FGridBreite != 0)
        FZQBase.ResizeBreite = FGridBreite;
    if (FGridHoehe != 0)
        FZQBase.ResizeHoehe = FGridHoehe;
}

std::vector<double> CZQContentGrid::ZQ_DoResizeRows()
{
    // A resize width of 0 falls back to FGridBreite.
    const double base = FZQBase.ResizeBreite != 0 ? FZQBase.ResizeBreite : FGridBreite;
    FLayoutBreite = EU_Ctrl_InnerWidth(this, base);
    std::vector<double> heights(static_cast<size_t>(layoutRows()), 5.0);
    for (int r = 1; r <= layoutRows(); ++r) {
        double h = 0;
        const auto& row = FZellen[r - 1];
        for (int c = 1; c <= layoutColumns(); ++c) {
            CZQContentGridZelle* z = row[c - 1];
            if (!z)
                continue;
            const int span = FBelegung.SpanAt(r, c);
            double percent = 0;
            // The percentages of all spanned columns are summed. A span over columns at 30 and 20
            // percent in 600 pixels gives 300.
            for (int j = c; j < c + span; ++j)
                percent += FLayoutProzent.at(j - 1);
            const double w = FLayoutBreite * percent / 100;
            // A cell with zero width is not measured.
            if (w == 0)
                continue;
            // A cell laid out at this width with nothing pending keeps its height.
            const RZQCtrl_Base& state = z->BaseState();
            // The cached height is reused only when the width matches exactly and the cell has no
            // pending work.
            if (!z->HatArbeit() && state.ResizeLastCalcBreite == w)
                h = std::max(h, state.ResizeLastCalcHoehe);
            else
                h = std::max(h, z->ZQ_Resize(w, -1));
        }
        // Heights are rounded up with a floor of 5, so a row without cells is 5 high.
        heights[r - 1] = std::max(std::ceil(h), 5.0);
    }
    return heights;
}

double CZQContentGrid::ZQ_DoResize()
{
    if (FTabOrderOffen)
        tabOrderDown();
    const std::vector<double> heights = ZQ_DoResizeRows();
    // Rows whose heights the owner decides are only measured here: the owner places the
    // cells once, at the heights it settles on.
    const double total =
        FZeilenVomBesitzer ? std::accumulate(heights.begin(), heights.end(), 0.0) : takeRowHeights(heights);
    // A total of 0, as for a grid without rows, is reported as 10.
    return total == 0 ? 10 : total;
}

void CZQContentGrid::PlaceCells()
{
    const double s = ZQ_Scale();
    const QMarginsF m = ZQ_Padding();
    const int columns = layoutColumns();
    std::vector<double> left(static_cast<size_t>(columns) + 1, 0.0);
    for (int c = 1; c <= columns; ++c)
        left[c] = left[c - 1] + FLayoutBreite * FLayoutProzent.at(c - 1) / 100;
    double y = m.top();
    for (int r = 1; r <= layoutRows(); ++r) {
        const double h = FZeilenHoehe[r - 1];
        // The band's height is taken from the rounded edges so neighbouring bands meet: y 10.4
        // with h 10.4 at scale 1 gives top 10, bottom 21 and height 11.
        const QRect band(px(m.left(), s), px(y, s), px(FLayoutBreite, s), px(y + h, s) - px(y, s));
        if (FZeilen[r - 1]->geometry() != band)
            FZeilen[r - 1]->setGeometry(band);
        const auto& row = FZellen[r - 1];
        bool moved = false;
        for (int c = 1; c <= columns; ++c)
            if (CZQContentGridZelle* z = row[c - 1])
                moved |= z->Platzieren(left[c - 1],
                                       left[std::min(c + FBelegung.SpanAt(r, c) - 1, columns)] - left[c - 1], h);
        // A band is repainted only when one of its cells reported a move.
        if (moved)
            FZeilen[r - 1]->update();
        y += h;
    }
}
