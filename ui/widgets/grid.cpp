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
class ZellenZeile : public QWidget {
public:
    ZellenZeile(CZQContentGrid* grid, int row) : QWidget(grid), FGrid(grid), FRow(row) {}
    const std::vector<CZQContentGridZelle*>& Zellen() const { return FGrid->ZeilenZellen(FRow); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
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
        if (event->button() == Qt::RightButton && zelleBei(event->position().toPoint()))
            event->accept();
        else
            event->ignore();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        CZQContentGridZelle* z = event->button() == Qt::RightButton ? zelleBei(event->position().toPoint()) : nullptr;
        if (z && z->ZQ_OnRechtsKlick())
            event->accept();
        else
            event->ignore();
    }

private:
    CZQContentGridZelle* zelleBei(QPoint p) const
    {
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
    const auto* band = control ? dynamic_cast<const ZellenZeile*>(control->parentWidget()) : nullptr;
    if (!band)
        return nullptr;
    for (CZQContentGridZelle* z : band->Zellen())
        if (z && z->ZellenControl() == control)
            return z;
    return nullptr;
}

// --- splitter --------------------------------------------------------------------------

CZQContentGridSplitter::CZQContentGridSplitter(QWidget* band, CZQContentGrid* grid, int column)
    : QWidget(band), FGrid(grid), FColumn(column)
{
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::NoFocus);
    show();
}

void CZQContentGridSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    FOldSize = event->globalPosition().x();
    FPressed = true;
    event->accept();
}

void CZQContentGridSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!FPressed || !FGrid)
        return;
    // Without live update the edge moves once, when the splitter is let go.
    if (!FGrid->ResizeLiveUpdate())
        return;
    const double x = event->globalPosition().x();
    const double d = x - FOldSize;
    if (std::abs(d) < ZQGrid_SplitterSchritt || !FGrid->ResizeColumnByAbsolut(FColumn, d))
        return;
    FOldSize = x;
    // Live: the new widths show while the splitter is still dragged, in one layout for
    // every table the step changed.
    FGrid->ZQ_ResizeNow(false);
}

void CZQContentGridSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (!FPressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    FPressed = false;
    const QPointer<CZQContentGrid> grid = FGrid;
    if (!grid)
        return;
    const double d = event->globalPosition().x() - FOldSize;
    if (!grid->ResizeLiveUpdate() && std::abs(d) >= ZQGrid_SplitterSchritt)
        grid->ResizeColumnByAbsolut(FColumn, d);
    // The layout may have replaced this splitter; only the grid is used from here.
    if (grid && grid->HasState(TZQBaseState::tzqbs_needResize))
        grid->ZQ_ResizeNow(false);
}

// --- cell ------------------------------------------------------------------------------

CZQContentGridZelle::CZQContentGridZelle(CZQContentGrid* owner, QWidget* parent, int column, int row)
    : CZQCtrl_Base(parent), FOwnerGrid(owner), FRow(row), FColumn(column)
{
    setObjectName(owner->objectName() + u"_cell_r"_s + QString::number(row) + u"c"_s + QString::number(column));
    // The grid decides the cell's height: the row's.
    ZQ_SetAlign(TZQAlign::Contents);
    setWorkByEnclosing();
}

CZQContentGridZelle::~CZQContentGridZelle()
{
    // Its control and splitters live in the band, beside the cell.
    delete FZellenCtrl.data();
    delete FSplitterL.data();
    delete FSplitterR.data();
}

void CZQContentGridZelle::SetZellenControl(QWidget* control)
{
    if (control == FZellenCtrl)
        return;
    // The cell owns its control: a new one frees the old.
    if (QWidget* old = FZellenCtrl.data()) {
        FZellenCtrl = nullptr;
        delete old;
    }
    FZellenCtrl = control;
    FZellenKit = dynamic_cast<CZQCtrl_Base*>(control);
    if (control) {
        control->setParent(parentWidget());
        if (FZellenKit)
            FZellenKit->ZQ_SetFrameReportsTo(this);
        UpdateZellenCtrl();
    }
    ZQ_NeedApplyChanges();
    ZQ_NeedResize();
}

QWidget* CZQContentGridZelle::TakeZellenControl()
{
    QWidget* control = FZellenCtrl.data();
    FZellenCtrl = nullptr;
    if (auto* c = dynamic_cast<CZQCtrl_Base*>(control))
        c->ZQ_SetFrameReportsTo(nullptr);
    return control;
}

void CZQContentGridZelle::UpdateZellenCtrl()
{
    if (!FZellenCtrl)
        return;
    FZellenCtrl->show();
    if (FSplitterL)
        FSplitterL->raise();
    if (FSplitterR)
        FSplitterR->raise();
}

void CZQContentGridZelle::ZQ_SetSplitter(TZQContentGridSplitter s)
{
    if (s == FSplitter)
        return;
    FSplitter = s;
    using S = TZQContentGridSplitter;
    if (s == S::tzqcgs_none || s == S::tzqcgs_one_column) {
        delete FSplitterL.data();
        delete FSplitterR.data();
        return;
    }
    if ((s == S::tzqcgs_left || s == S::tzqcgs_both) && !FSplitterL) {
        FSplitterL = new CZQContentGridSplitter(parentWidget(), FOwnerGrid, FColumn - 1);
        FSplitterL->setObjectName(objectName() + u"_spL"_s);
    }
    if ((s == S::tzqcgs_right || s == S::tzqcgs_both) && !FSplitterR) {
        FSplitterR = new CZQContentGridSplitter(parentWidget(), FOwnerGrid, FColumn);
        FSplitterR->setObjectName(objectName() + u"_spR"_s);
    }
    ZQ_NeedResize();
}

void CZQContentGridZelle::ZQ_ApplyChanges()
{
    if (FNoApplyOfChild) {
        CZQCtrl_Base::ZQ_ApplyChanges();
        return;
    }
    auto* control = kitControl();
    CZQCtrl_Frame_Props t;
    t.Assign(FZQFrame);
    // A colour taken from the grid last time is the grid's again: it may have changed.
    if (FRandVomGrid)
        t.SetRandFarbe(QString());
    if (FFuellVomGrid)
        t.SetFuellFarbe(QString());
    if (control && control->ZQ_Frame().GetChanged()) {
        // The cell draws the control's border: the control gives its border up and
        // lends its fill.
        CZQCtrl_Frame_Props& own = control->ZQ_Frame();
        t.RandDicke = own.RandDicke;
        own.RandDicke.clear();
        t.SetRandFarbe(own.GetRandFarbe());
        if (own.GetRandFarbe() != u"NONE"_s)
            own.SetRandFarbe(QString());
        else
            t.SetRandFarbe(QString());
        if (t.GetRandAbstand() != 0 && own.GetRandAbstand() != 0) {
            t.SetRandAbstand(own.GetRandAbstand());
            own.SetRandAbstand(-1);
        }
        t.SetFuellFarbe(own.GetFuellFarbe());
    }
    FRandVomGrid = t.GetRandFarbe().isEmpty();
    if (FRandVomGrid)
        t.SetRandFarbe(FOwnerGrid->GetZellenRand());
    FFuellVomGrid = t.GetFuellFarbe().isEmpty();
    if (FFuellVomGrid)
        t.SetFuellFarbe(FOwnerGrid->GetZellenBackColor());
    FZQFrame.Assign(t);
    if (control && HasState(TZQBaseState::tzqbs_NeedApplyChanges))
        control->ZQ_NeedApplyChanges();
    CZQCtrl_Base::ZQ_ApplyChanges();
    // The band paints the cell.
    if (QWidget* band = parentWidget())
        band->update(geometry());
}

void CZQContentGridZelle::ZQ_ApplyChildChanges()
{
    // The control lies in the band beside the cell, not inside it. Only a control with
    // changes: the cell is applied again with every layout.
    auto* control = kitControl();
    if (control && control->HasState(TZQBaseState::tzqbs_NeedApplyChanges))
        control->ZQ_ApplyChanges();
}

double CZQContentGridZelle::ZQ_DoResize()
{
    if (!FZellenCtrl)
        return 0;
    const double w = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    double h = 0;
    if (auto* control = kitControl())
        h = control->ZQ_Resize(w, -1);
    else
        h = FZellenCtrl->height() / ZQ_Scale();
    return ZQ_Frame_Rand() + h;
}

bool CZQContentGridZelle::Platzieren(double x, double w, double h)
{
    const QRect before = geometry();
    ZQ_Move(x, 0);
    ZQ_SetSize(w, h);
    const double s = ZQ_Scale();
    const QRect cell = geometry();
    const QRect inner = contentsRect().translated(cell.topLeft());
    if (QWidget* control = FZellenCtrl.data()) {
        // With splitters, and for content areas, the control fills the cell; otherwise it
        // sits centred in the row's height.
        if (FSplitterL || FSplitterR || dynamic_cast<CZQContent*>(control)) {
            control->setGeometry(inner);
        } else {
            const int y = inner.top() + std::max(0, (inner.height() - control->height()) / 2);
            control->move(inner.left(), y);
        }
    }
    const int sw = px(ZQGrid_SplitterBreite, s);
    if (FSplitterL) {
        FSplitterL->setGeometry(cell.left(), cell.top(), sw, cell.height());
        FSplitterL->raise();
    }
    if (FSplitterR) {
        FSplitterR->setGeometry(cell.right() + 1 - sw, cell.top(), sw, cell.height());
        FSplitterR->raise();
    }
    return cell != before;
}

bool CZQContentGridZelle::HatArbeit() const
{
    const auto busy = [](const CZQCtrl_Base* c) {
        return c->HasState(TZQBaseState::tzqbs_NeedApplyChanges) || c->HasState(TZQBaseState::tzqbs_needResize);
    };
    if (busy(this))
        return true;
    const CZQCtrl_Base* control = kitControl();
    return control && busy(control);
}

bool CZQContentGridZelle::ZQ_OnRechtsKlick()
{
    if (auto* control = kitControl())
        return control->ZQ_OnRechtsKlick();
    return false;
}

// --- grid ------------------------------------------------------------------------------

CZQContentGrid::CZQContentGrid(QWidget* parent) : CZQContent(parent)
{
    FZQFrame.SetFarbenZiel(this);
    FZQFrame.SetRandAbstand(0);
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
    SetZellenRand(value);
    return true;
}

bool CZQContentGrid::FrameFuellFarbe(QString& value)
{
    SetZellenBackColor(value);
    return true;
}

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
    zellenDurchgang();
}

void CZQContentGrid::SetResizeLiveUpdate(bool b)
{
    FResizeLiveUpdate = b;
}

void CZQContentGrid::zellenNeuAnwenden()
{
    for (const auto& row : FZellen)
        for (CZQContentGridZelle* z : row)
            if (z)
                z->ZQ_NeedApplyChanges();
}

void CZQContentGrid::SetZellenBackColor(const QString& s)
{
    if (s == FZellenBackColor)
        return;
    FZellenBackColor = s;
    zellenNeuAnwenden();
}

void CZQContentGrid::SetZellenRand(const QString& s)
{
    if (s == FZellenRand)
        return;
    FZellenRand = s;
    zellenNeuAnwenden();
}

// --- structure -------------------------------------------------------------------------

void CZQContentGrid::makeCell(int r, int c)
{
    auto* z = new CZQContentGridZelle(this, FZeilen[r - 1], c, r);
    FZellen[r - 1][c - 1] = z;
    // Painted by its band: never shown itself.
    z->hide();
}

void CZQContentGrid::freeCells(const QList<QPoint>& cells)
{
    for (const QPoint& p : cells) {
        CZQContentGridZelle*& z = FZellen[p.y() - 1][p.x() - 1];
        delete z;
        z = nullptr;
    }
}

void CZQContentGrid::addColumn()
{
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
    FZellen.emplace_back(static_cast<size_t>(FBelegung.Columns()), nullptr);
    auto* band = new ZellenZeile(this, r);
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
    FColumnBreiten.resize(FAnzColumns, 0.0);
    zellenDurchgang();
    ZQ_NeedResize();
}

void CZQContentGrid::splitterFor(int c)
{
    CZQContentGridZelle* z = CZQContentGrid::ZQ_GetZellenItem(1, c);
    if (!z)
        return;
    using S = TZQContentGridSplitter;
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

void CZQContentGrid::zellenDurchgang()
{
    for (const QPoint& p : FBelegung.Fill())
        makeCell(p.y(), p.x());
    // Only the first row carries splitters; every other cell keeps none.
    for (int c = 1; c <= layoutColumns(); ++c)
        splitterFor(c);
}

CZQContentGridZelle* CZQContentGrid::ZQ_GetZelle(int r, int c) const
{
    const int start = FBelegung.StartOf(r, c);
    return start == 0 ? nullptr : FZellen[r - 1][start - 1];
}

CZQContentGridZelle* CZQContentGrid::ZQ_GetZellenItem(int r, int c) const
{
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
    FTabOrderOffen = FTabDown;
}

void CZQContentGrid::tabOrderDown()
{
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
    if (!FBelegung.StartsAt(r, c))
        return;
    freeCells(FBelegung.SetSpan(r, c, span));
    zellenDurchgang();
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
    if (k < 1 || k > FColumnBreiten.size())
        return false;
    return resizeColumnTo(k, ZQGrid_BreiteNachVerschiebung(FColumnBreiten, k, d, FLayoutBreite));
}

bool CZQContentGrid::ResizeColumnByPercent(int k, double f)
{
    if (k < 1 || k > FColumnBreiten.size())
        return false;
    return resizeColumnTo(k, FColumnBreiten.at(k - 1) * f);
}

// --- placing controls ------------------------------------------------------------------

void CZQContentGrid::ZQ_AddChild(QWidget* child)
{
    if (!child)
        return;
    if (child->parentWidget()) {
        CZQContent::ZQ_AddChild(child);
        return;
    }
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
    for (QWidget* w = child; w && w != this; w = w->parentWidget())
        if (CZQContentGridZelle* z = ZQ_GridZelleVon(w); z && z->OwnerGrid() == this) {
            child = z;
            break;
        }
    CZQCtrl_Base::ZQ_CheckIfChildIsInView(child);
}

void CZQContentGrid::ZQ_AddZeile(const QString& columns)
{
    ZQGrid_PruefeGroesse(layoutRows() + 1, layoutColumns());
    addRow();
    FAnzRows = layoutRows();
    ZQ_DefZeile(columns, QString::number(FAnzRows));
}

void CZQContentGrid::ZQ_DefZeile(const QString& columns, const QString& row)
{
    bool ok = false;
    int r = row.toInt(&ok);
    if (!ok)
        r = 0;
    if (r < 1 || r > FAnzRows)
        return;
    // Checked first: a faulty layout leaves the next position alone, or the next control
    // would replace (and free) one already placed.
    const QList<ZQGridZellDef> cells = ZQGrid_ZeilenLayout(columns, row, FAnzColumns);
    FAddCurrRow = r;
    FAddCurrColumn = 1;
    for (const ZQGridZellDef& cell : cells)
        if (cell.span > 1)
            ZQ_SetZellenColumnSpan(r, cell.column, cell.span);
    zellenDurchgang();
    ZQ_NeedResize();
}

// --- layout ----------------------------------------------------------------------------

QWidget* CZQContentGrid::ZeilenBand(int r) const
{
    return r >= 1 && r <= layoutRows() ? FZeilen[r - 1] : nullptr;
}

int CZQContentGrid::ZQ_ZellenSpan(int r, int c) const
{
    return FBelegung.SpanAt(r, c);
}

void CZQContentGrid::setLayoutProzent(int c, double percent)
{
    if (c >= 1 && c <= FLayoutProzent.size())
        FLayoutProzent[c - 1] = percent;
}

double CZQContentGrid::zeilenUebernehmen(const std::vector<double>& heights)
{
    double total = 0;
    for (size_t r = 0; r < heights.size() && r < FZeilenHoehe.size(); ++r) {
        FZeilenHoehe[r] = heights[r];
        total += heights[r];
    }
    ZellenPlatzieren();
    return total;
}

void CZQContentGrid::ZeilenHoehenSetzen(const std::vector<double>& heights)
{
    const double total = zeilenUebernehmen(heights);
    FZQBase.ResizeLastCalcHoehe = total;
    ZQ_SetSize(ZQ_Width(), total);
}

void CZQContentGrid::ZQ_PreResize()
{
    if (FGridBreite != 0)
        FZQBase.ResizeBreite = FGridBreite;
    if (FGridHoehe != 0)
        FZQBase.ResizeHoehe = FGridHoehe;
}

std::vector<double> CZQContentGrid::ZQ_DoResizeRows()
{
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
            for (int j = c; j < c + span; ++j)
                percent += FLayoutProzent.at(j - 1);
            const double w = FLayoutBreite * percent / 100;
            if (w == 0)
                continue;
            // A cell laid out at this width with nothing pending keeps its height.
            const RZQCtrl_Base& state = z->BaseState();
            if (!z->HatArbeit() && state.ResizeLastCalcBreite == w)
                h = std::max(h, state.ResizeLastCalcHoehe);
            else
                h = std::max(h, z->ZQ_Resize(w, -1));
        }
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
        FZeilenVomBesitzer ? std::accumulate(heights.begin(), heights.end(), 0.0) : zeilenUebernehmen(heights);
    return total == 0 ? 10 : total;
}

void CZQContentGrid::ZellenPlatzieren()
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
        const QRect band(px(m.left(), s), px(y, s), px(FLayoutBreite, s), px(y + h, s) - px(y, s));
        if (FZeilen[r - 1]->geometry() != band)
            FZeilen[r - 1]->setGeometry(band);
        const auto& row = FZellen[r - 1];
        bool moved = false;
        for (int c = 1; c <= columns; ++c)
            if (CZQContentGridZelle* z = row[c - 1])
                moved |= z->Platzieren(left[c - 1],
                                       left[std::min(c + FBelegung.SpanAt(r, c) - 1, columns)] - left[c - 1], h);
        if (moved)
            FZeilen[r - 1]->update();
        y += h;
    }
}

// --- element group ---------------------------------------------------------------------

CZQContentFlow* ZQ_TabelleOeffnen(CZQCtrl_Base* table, ZQ_Fenster* window, const QString& name,
                                  const QString& className)
{
    table->setObjectName(window->objectName() + u'_' + name);
    table->SetZQ_ClassName(className);
    CZQContentFlow* flow = window->Flow();
    if (flow)
        flow->SetContentGrid(nullptr);
    return flow;
}

ZQ_ElGruppe::ZQ_ElGruppe(ZQ_Fenster* window, const QStringList& d)
{
    const QString options = u";"_s + ZQ_Item(d, 5);
    CZQContentFlow* flow = ZQ_TabelleOeffnen(this, window, ZQ_Item(d, 2), u"ZQ_ElGruppe"_s);
    // Checked before anything is made: a faulty count makes no group at all.
    bool ok = false;
    const int columns = ZQ_Item(d, 3).trimmed().toInt(&ok);
    if (!ok || columns < 0)
        throw EZQException(u"'"_s + ZQ_Item(d, 3) + u"' ist kein gültiger Integerwert"_s);
    ZQGrid_PruefeGroesse(1, columns);
    SetFenster(window);
    window->ZQ_AddChild(this);
    ZQ_SetDimension(1, columns);
    ZQ_SetColumnsWidth(ZQ_Item(d, 4));
    FMaxBreite = ZQOpt_Flag(options, u"MAXBREITE"_s);
    // The flow gives a full-width group the whole row.
    SetZQ_VolleBreite(FMaxBreite);
    if (ZQOpt_Flag(options, u"BORDER"_s))
        ZQ_Frame().SetRandFarbe(u"000 000 000"_s);
    SetResizeable(ZQOpt_Flag(options, u"RESIZABLE"_s));
    SetResizeLiveUpdate(ZQOpt_Flag(options, u"RESIZE_LIVE"_s));
    FObjBreite = std::max(0, ZQOpt_Int(options, u"OBJBREITE"_s));
    if (flow)
        flow->SetContentGrid(this);
}

void ZQ_ElGruppe::ZQ_PreResize()
{
    const RZQ_Layout& layout = ZQ_Layout();
    if (FMaxBreite)
        FZQBase.ResizeBreite = EU_Ctrl_AvailWidth(this, 0);
    // A width in objects holds also for a full-width group.
    if (FObjBreite != 0) {
        const int n = std::min(FObjBreite, layout.ObjProZeile);
        const double w = parentWidget() ? EU_Ctrl_AvailWidth(parentWidget(), 0) : FZQBase.ResizeBreite;
        FZQBase.ResizeBreite = std::min(w, ZQ_ObjekteBreite(layout, n));
    }
    CZQContentGrid::ZQ_PreResize();
}
