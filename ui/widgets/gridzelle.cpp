// A cell of a table and the splitter on a column edge of its header row.

#include "ui/widgets/grid.h"

#include "core/diagnostics/debuglog.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

int px(double v, double scale)
{
    return static_cast<int>(std::lround(v * scale));
}

} // namespace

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
