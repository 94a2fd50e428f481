/*
 * Builds a table with fixed header rows and columns out of four scroll boxes (corner, left, top
 * and body), each holding a content grid and sitting in a cell of the grid's own arrangement of at
 * most two rows by two columns. Every table position is mapped by ZQGrid_Abbildung to one part and
 * a position inside it, so cell lookups, controls and spans go to that part's grid. Widths for the
 * whole table live in FColumnBreiten and reach each part as percentages of its own share.
 * Scrolling couples the body with the top (x) and left (y) parts, and dragging a header column
 * passes the widths to the part below. GridBox and the server's GRID and GRIDBOX classes build on
 * this grid from option strings.
 */
#include "ui/widgets/gridfixed.h"

#include "ui/model/layout.h"
#include "ui/model/objoptions.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Room the body keeps beside its content for a vertical scroll bar, and a little more.
constexpr double ScrollbarReserve = ZQScrollBox_Presented::ScrollbarSize + 4;

} // namespace

CZQGridScroll::CZQGridScroll(QWidget* parent) : CZQScrollbox(parent, new CZQContentGrid), FGridContent(nullptr)
{
    // The static_cast assumes ScrollContent hands back the CZQContentGrid passed to the base.
    FGridContent = static_cast<CZQContentGrid*>(ScrollContent());
    // The grid places the part in its cell: the cell decides its height.
    ZQ_SetAlign(TZQAlign::Contents);
}

// --- grid ------------------------------------------------------------------------------

CZQGrid::CZQGrid(QWidget* parent)
    : CZQContentGrid(parent), FGridCorner(new CZQGridScroll(this)), FGridLeft(new CZQGridScroll(this)),
      FGridTop(new CZQGridScroll(this)), FGridInhalt(new CZQGridScroll(this))
{
    // Names each part and its grid after this grid, with "_s" for the scroll box, "_g" for its
    // grid and a letter in the order corner, left, top, body; a grid named "T1" gives "T1_sC",
    // "T1_gC" up to "T1_sI", "T1_gI".
    const auto name = [this](const QString& grid) {
        const QString letters = u"CLTI"_s;
        CZQGridScroll* const parts[] = {FGridCorner, FGridLeft, FGridTop, FGridInhalt};
        for (int i = 0; i < 4; ++i) {
            parts[i]->setObjectName(grid + u"_s"_s + letters.at(i));
            parts[i]->Grid()->setObjectName(grid + u"_g"_s + letters.at(i));
        }
    };
    // Runs on every rename, so the parts' names follow the grid's.
    connect(this, &QObject::objectNameChanged, this, name);
    for (CZQGridScroll* part : {FGridCorner, FGridLeft, FGridTop, FGridInhalt}) {
        // Only the body shows scroll bars; the other three parts are moved by scrolled().
        part->SetNeverScrollbars(part != FGridInhalt);
        part->OnAfterScroll = [this](CZQScrollbox* box, QPointF pos, QPointF) { scrolled(box, pos); };
        // The parts' rows run across them in bands of equal heights, set by this grid.
        part->Grid()->SetZeilenVomBesitzer(true);
        // Parts stay hidden until placePart gives them a cell; present() tests exactly this.
        part->hide();
    }
    // A column drag in a header part reaches headerColumnsChanged, with the flag telling the
    // corner from the top.
    FGridCorner->Grid()->OnColumnResized = [this](CZQContentGrid* g) { headerColumnsChanged(g, true); };
    FGridTop->Grid()->OnColumnResized = [this](CZQContentGrid* g) { headerColumnsChanged(g, false); };
    ZQ_Frame().SetRandFarbe(u"000 000 000"_s);
}

// Body, and any value outside the enum, falls through to the body part.
CZQGridScroll* CZQGrid::Teil(ZQGridTeil teil) const
{
    switch (teil) {
    case ZQGridTeil::Corner:
        return FGridCorner;
    case ZQGridTeil::Left:
        return FGridLeft;
    case ZQGridTeil::Top:
        return FGridTop;
    case ZQGridTeil::Body:
        break;
    }
    return FGridInhalt;
}

bool CZQGrid::present(const CZQGridScroll* part) const
{
    return !part->isHidden();
}

void CZQGrid::ZQ_AddChild(QWidget* child)
{
    // The four parts are only reparented to the grid, never handed to the base, which would put
    // them into a cell of its own accord.
    if (child == FGridCorner || child == FGridLeft || child == FGridTop || child == FGridInhalt) {
        child->setParent(this);
        return;
    }
    CZQContentGrid::ZQ_AddChild(child);
}

void CZQGrid::placePart(CZQGridScroll* part, int r, int c)
{
    // Goes to the base unmapped: (r, c) here is a cell of the grid's own arrangement, not a table
    // position.
    CZQContentGrid::ZQ_SetZellenCtrl(r, c, part);
    if (CZQContentGridZelle* cell = CZQContentGrid::ZQ_GetZelle(r, c)) {
        cell->SetNoApplyOfChild(true);
        // The part is shown only when the cell exists, so an absent cell leaves it hidden and out
        // of every layout pass.
        cell->ZQ_Frame().SetRandAbstand(1);
        part->show();
    }
}

void CZQGrid::ZQ_SetDimension(int rows, int columns)
{
    // Keeps the fixed counts in force; note that fixed columns come before fixed rows in the
    // argument order.
    ZQ_SetDimension(rows, columns, FAnzFixSpalten, FAnzFixZeilen);
}

void CZQGrid::ZQ_SetDimension(int rows, int columns, int fixColumns, int fixRows)
{
    const ZQGridDimension d = ZQGrid_Normalisiert(rows, columns, fixColumns, fixRows);
    // The size is checked before anything is torn down, so a rejected table leaves the current one
    // intact.
    ZQGrid_PruefeGroesse(d.rows, d.columns);
    // The parts leave the own cells first: reshaping them must not free a part.
    for (CZQGridScroll* part : {FGridCorner, FGridLeft, FGridTop, FGridInhalt}) {
        if (CZQContentGridZelle* cell = ZQ_GridZelleVon(part))
            cell->TakeZellenControl();
        part->setParent(this);
        part->hide();
    }
    // Own rows: two with header rows, one without, none for an empty table. Example: 10 rows with
    // 2 fixed and 5 columns with 1 fixed give a 2x2 arrangement, corner 2x1, top 2x4, left 8x1 and
    // body 8x4.
    const int r2 = d.rows == 0 ? 0 : (d.fixRows > 0 ? 2 : 1);
    const int c2 = d.columns == 0 ? 0 : (d.fixColumns > 0 ? 2 : 1);
    CZQContentGrid::ZQ_SetDimension(r2, c2);
    FAnzRows = d.rows;
    FAnzColumns = d.columns;
    // Existing widths are kept, new columns start at 0 and surplus ones are dropped.
    FColumnBreiten.resize(d.columns, 0.0);
    const auto size = [this](CZQGridScroll* part, int rows, int columns) {
        // TabDown is passed on before the part is reshaped, so its new cells follow the grid's tab
        // direction.
        part->Grid()->SetTabDown(TabDown());
        part->Grid()->ZQ_SetDimension(rows, columns);
    };
    if (d.fixRows > 0 && d.fixColumns > 0) {
        size(FGridCorner, d.fixRows, d.fixColumns);
        placePart(FGridCorner, 1, 1);
    } else {
        size(FGridCorner, 0, 0);
    }
    if (d.fixRows > 0) {
        size(FGridTop, d.fixRows, d.columns - d.fixColumns);
        // c2 is 1 without fixed columns, so the top part then takes the whole first row.
        placePart(FGridTop, 1, c2);
    } else {
        size(FGridTop, 0, 0);
    }
    if (d.fixColumns > 0) {
        size(FGridLeft, d.rows - d.fixRows, d.fixColumns);
        placePart(FGridLeft, r2, 1);
    } else {
        size(FGridLeft, 0, 0);
    }
    if (d.rows == 0 && d.columns == 0) {
        size(FGridInhalt, 0, 0);
    } else {
        size(FGridInhalt, d.rows - d.fixRows, d.columns - d.fixColumns);
        placePart(FGridInhalt, r2, c2);
    }
    // The fixed counts are stored only after the parts are built; placePart does not read them.
    FAnzFixZeilen = d.fixRows;
    FAnzFixSpalten = d.fixColumns;
    ZQ_NeedResize();
}

CZQContentGridZelle* CZQGrid::ZQ_GetZelle(int r, int c) const
{
    // The part's grid answers with its own cell for the mapped position.
    const ZQGridPosition p = ZQGrid_Abbildung(r, c, FAnzFixZeilen, FAnzFixSpalten);
    return Teil(p.teil)->Grid()->ZQ_GetZelle(p.row, p.column);
}

CZQContentGridZelle* CZQGrid::ZQ_GetZellenItem(int r, int c) const
{
    const ZQGridPosition p = ZQGrid_Abbildung(r, c, FAnzFixZeilen, FAnzFixSpalten);
    return Teil(p.teil)->Grid()->ZQ_GetZellenItem(p.row, p.column);
}

void CZQGrid::ZQ_SetZellenCtrl(int r, int c, QWidget* control)
{
    // Positions below 1 are passed to the grid's own arrangement unchanged.
    if (r < 1 || c < 1) {
        CZQContentGrid::ZQ_SetZellenCtrl(r, c, control);
        return;
    }
    const ZQGridPosition p = ZQGrid_Abbildung(r, c, FAnzFixZeilen, FAnzFixSpalten);
    Teil(p.teil)->Grid()->ZQ_SetZellenCtrl(p.row, p.column, control);
}

int CZQGrid::ZQ_ZellenSpan(int r, int c) const
{
    const ZQGridPosition p = ZQGrid_Abbildung(r, c, FAnzFixZeilen, FAnzFixSpalten);
    return Teil(p.teil)->Grid()->ZQ_ZellenSpan(p.row, p.column);
}

void CZQGrid::ZQ_SetZellenColumnSpan(int r, int c, int span)
{
    const int fc = FAnzFixSpalten;
    const ZQGridPosition p = ZQGrid_Abbildung(r, c, FAnzFixZeilen, fc);
    // A span from the fixed columns beyond them is split at the fixed edge.
    if (c <= fc && c + span - 1 > fc) {
        Teil(p.teil)->Grid()->ZQ_SetZellenColumnSpan(p.row, p.column, fc - c + 1);
        const ZQGridPosition rest = ZQGrid_Abbildung(r, fc + 1, FAnzFixZeilen, fc);
        Teil(rest.teil)->Grid()->ZQ_SetZellenColumnSpan(rest.row, rest.column, span - (fc - c + 1));
        return;
    }
    Teil(p.teil)->Grid()->ZQ_SetZellenColumnSpan(p.row, p.column, span);
}

// --- widths, colours, splitters --------------------------------------------------------

void CZQGrid::ZQ_ApplyColumnWidths()
{
    const int fc = FAnzFixSpalten;
    // Each part's columns in percent of what they add up to: dividing by the capped share
    // would make them more than 100 % and cut the last ones.
    double fixSum = 0;
    double otherSum = 0;
    // Columns with an index below fc count towards the fixed sum, the rest towards the others.
    for (int i = 0; i < FColumnBreiten.size(); ++i)
        (i < fc ? fixSum : otherSum) += FColumnBreiten.at(i);
    // Example: widths 20, 30, 50 with one fixed column give sums 20 and 80; the fixed parts get
    // 100 %, the others 37.5 and 62.5 %.
    const QString fixText = ZQGrid_TeilBreiten(FColumnBreiten, 1, fc, fixSum);
    const QString otherText = ZQGrid_TeilBreiten(FColumnBreiten, fc + 1, FAnzColumns, otherSum);
    // Each part only takes widths when it has cells: the corner needs fixed rows and columns, the
    // left fixed columns, the top fixed rows, the body rows beyond the fixed ones.
    if (FAnzFixZeilen > 0 && fc > 0)
        FGridCorner->Grid()->ZQ_SetColumnsWidth(fixText);
    if (fc > 0)
        FGridLeft->Grid()->ZQ_SetColumnsWidth(fixText);
    if (FAnzFixZeilen > 0)
        FGridTop->Grid()->ZQ_SetColumnsWidth(otherText);
    if (FAnzFixZeilen < FAnzRows)
        FGridInhalt->Grid()->ZQ_SetColumnsWidth(otherText);
    ZQ_NeedResize();
}

void CZQGrid::headerColumnsChanged(CZQContentGrid* part, bool corner)
{
    const int fc = FAnzFixSpalten;
    // The shares are read before any width changes, so the fixed part's total share stays the
    // same.
    const ZQGridAnteile a = ZQGrid_Anteile(FColumnBreiten, fc);
    const QList<double>& p = part->SpaltenBreiten();
    if (corner) {
        // The part below the dragged header takes its percentages unchanged, but only if it has
        // rows.
        if (fc > 0 && FGridLeft->Grid()->AnzRows() > 0)
            FGridLeft->Grid()->ZQ_SetColumnsWidth(p);
        for (int i = 0; i < fc && i < p.size(); ++i)
            FColumnBreiten[i] = p.at(i) * a.fix / 100;
    } else {
        if (FGridInhalt->Grid()->AnzRows() > 0)
            FGridInhalt->Grid()->ZQ_SetColumnsWidth(p);
        for (int i = 0; i < p.size() && fc + i < FColumnBreiten.size(); ++i)
            FColumnBreiten[fc + i] = p.at(i) * a.andere / 100;
    }
    ZQ_NeedResize();
}

void CZQGrid::SetResizeable(bool b)
{
    // Splitters only in the header rows: a table without fixed rows has none, and the
    // grid's own arrangement of parts never has any.
    FGridCorner->Grid()->SetResizeable(b);
    // FResizeable of the grid itself stays as it was.
    FGridTop->Grid()->SetResizeable(b);
}

void CZQGrid::SetResizeLiveUpdate(bool b)
{
    FResizeLiveUpdate = b;
    // Sets the grid's own flag and each part's.
    for (CZQGridScroll* part : {FGridCorner, FGridLeft, FGridTop, FGridInhalt})
        part->Grid()->SetResizeLiveUpdate(b);
}

void CZQGrid::SetZellenBackColor(const QString& s)
{
    CZQContentGrid::SetZellenBackColor(s);
    // Keeps the default for the grid, then gives each part's grid the colour on its frame.
    for (CZQGridScroll* part : {FGridCorner, FGridLeft, FGridTop, FGridInhalt})
        part->Grid()->ZQ_Frame().SetFuellFarbe(s);
}

void CZQGrid::SetZellenRand(const QString& s)
{
    CZQContentGrid::SetZellenRand(s);
    for (CZQGridScroll* part : {FGridCorner, FGridLeft, FGridTop, FGridInhalt})
        part->Grid()->ZQ_Frame().SetRandFarbe(s);
}

void CZQGrid::scrolled(CZQScrollbox* box, QPointF pos)
{
    // Only a real move calls here, and a part that is already there does not move: the
    // coupling ends after one round.
    if (box == FGridInhalt) {
        // The corner never scrolls another part; top and left move the body only on their own
        // axis.
        FGridTop->ScrollToX(pos.x());
        FGridLeft->ScrollToY(pos.y());
    } else if (box == FGridTop) {
        FGridInhalt->ScrollToX(pos.x());
    } else if (box == FGridLeft) {
        FGridInhalt->ScrollToY(pos.y());
    }
}

// --- layout ----------------------------------------------------------------------------

void CZQGrid::ZQ_PreResize()
{
    // A set table height wins; otherwise a height already given stays, and without one the grid
    // takes 90 % of the client height (540 for 600).
    if (GridHoehe() != 0)
        FZQBase.ResizeHoehe = GridHoehe();
    if (FZQBase.ResizeHoehe == 0)
        FZQBase.ResizeHoehe = ZQ_Layout().ClientHoehe * 0.9;
}

double CZQGrid::rowBand(CZQGridScroll* a, CZQGridScroll* b)
{
    // Rows of a pair of parts lying side by side share band heights, taking the taller per row.
    // Example: a [20, 30], b [25, 10] give [25, 30], total 55; rows b has beyond a's count are
    // ignored.
    std::vector<double> heights = a->Grid()->ZQ_DoResizeRows();
    if (b) {
        const std::vector<double> other = b->Grid()->ZQ_DoResizeRows();
        for (size_t i = 0; i < heights.size() && i < other.size(); ++i)
            heights[i] = std::max(heights[i], other[i]);
    }
    double total = 0;
    for (const double h : heights)
        total += h;
    a->Grid()->SetRowHeights(heights);
    if (b)
        b->Grid()->SetRowHeights(heights);
    return total;
}

std::vector<double> CZQGrid::ZQ_DoResizeRows()
{
    // Unlike the base, returns just two heights: the header band and the body band, each 0 when it
    // has no rows.
    const bool fixColumns = FAnzFixSpalten > 0;
    double fix = 0;
    if (FAnzFixZeilen > 0)
        fix = fixColumns ? rowBand(FGridCorner, FGridTop) : rowBand(FGridTop, nullptr);
    double other = 0;
    if (FAnzRows > FAnzFixZeilen)
        other = fixColumns ? rowBand(FGridLeft, FGridInhalt) : rowBand(FGridInhalt, nullptr);
    return {fix, other};
}

double CZQGrid::ZQ_DoResize()
{
    const int fc = FAnzFixSpalten;
    const bool fixRows = FAnzFixZeilen > 0;
    // R is the width on show, W the width of the whole table, which is larger only when GridBreite
    // is set.
    const double R = FZQBase.ResizeBreite != 0 ? FZQBase.ResizeBreite : ZQ_Width();
    const double W = GridBreite() != 0 ? GridBreite() : R;
    ZQGridAnteile a = ZQGrid_Anteile(FColumnBreiten, fc);
    double L = 0;
    if (fc > 0) {
        if (GridBreite() != 0) {
            // A table wider than its view: the fixed columns take at most half of what shows.
            const double x = std::min(std::trunc(a.fix / 100 * W), R * 0.5);
            a.fix = R > 0 ? x / R * 100 : 0;
            a.andere = 100 - a.fix;
        }
        // The other columns take the rest of the width, whatever they add up to (after a
        // header column was dragged under the capped share they would leave a strip).
        setLayoutPercent(1, a.fix);
        setLayoutPercent(2, 100 - a.fix);
        L = std::trunc(a.fix / 100 * R);
    } else {
        setLayoutPercent(1, 100);
    }
    // V is the width the body and top parts show, C the width of their content, less room for a
    // vertical scroll bar.
    const double V = R - L;
    const double C = W - L - ScrollbarReserve;
    setLayoutWidth(EU_Ctrl_InnerWidth(this, R));

    // Own cell (1, 1) serves as the sample for the border insets of all parts; without it widths
    // and heights are only kept at 1 or more.
    CZQContentGridZelle* own = CZQContentGrid::ZQ_GetZelle(1, 1);
    const auto innerWidth = [own](double w) { return own ? EU_Ctrl_InnerWidth(own, w) : std::max(1.0, w); };
    const auto innerHeight = [own](double h) { return own ? EU_Ctrl_InnerHeight(own, h) : std::max(1.0, h); };
    const auto isFixedColumnPart = [this](const CZQGridScroll* p) { return p == FGridCorner || p == FGridLeft; };
    CZQGridScroll* const parts[] = {FGridCorner, FGridLeft, FGridTop, FGridInhalt};
    // First pass: each part's content width is fixed and its grid laid out, so its rows can be
    // measured.
    for (CZQGridScroll* part : parts) {
        if (!present(part))
            continue;
        const double x = innerWidth(isFixedColumnPart(part) ? L : C);
        part->SetManuelleContentBreite(x);
        part->Grid()->SetGridBreite(x);
        part->Grid()->ZQ_Resize(-1, -1);
    }
    const std::vector<double> bands = ZQ_DoResizeRows();
    FZeilenHoeheFix = bands.at(0);
    FZeilenHoeheVari = bands.at(1);
    const double rand = own ? own->ZQ_Frame_Rand() : 0;
    // hf is the header band with its cell border, 0 without header rows.
    const double hf = FZeilenHoeheFix != 0 ? rand + FZeilenHoeheFix : 0;
    // The body's horizontal scroll bar takes a band below its rows.
    const double hBar = FZeilenHoeheVari != 0 && V < C ? ZQScrollBox_Presented::ScrollbarSize : 0;
    double hv = FZeilenHoeheVari != 0 ? rand + FZeilenHoeheVari + hBar : 0;
    // The height is capped by ResizeHoehe from ZQ_PreResize. Example: a cap of 300 with hf 50 and
    // hv 400 gives 300 and cuts hv to 250.
    const double height = std::min(FZQBase.ResizeHoehe, hf + hv);
    // A height limit below the header rows leaves the body no room, never a negative one.
    hv = std::max(0.0, std::min(hv, height - hf));

    // Own rows: both bands with header rows, the body band only otherwise, none for an empty
    // arrangement.
    std::vector<double> ownRows;
    if (fixRows)
        ownRows = {hf, hv};
    else if (layoutRows() > 0)
        ownRows = {hv};
    for (CZQGridScroll* part : parts) {
        if (!present(part))
            continue;
        const bool header = part == FGridCorner || part == FGridTop;
        const double w = innerWidth(isFixedColumnPart(part) ? L : V);
        // Header parts take the band height as it was measured; only body-band parts lose the cell
        // insets.
        const double h = header ? FZeilenHoeheFix : innerHeight(hv);
        part->ZQ_SetSize(w, h);
        part->ZQ_NeedResize();
        part->ZQ_Resize(w, h);
    }
    // Places the own cells and takes the sum of the bands as the grid's height.
    SetRowHeights(ownRows);
    // The first columns stop above the body's scroll bar: in its band they would show a
    // part of one more row than the body.
    if (hBar > 0 && present(FGridLeft))
        FGridLeft->ZQ_SetSize(FGridLeft->ZQ_Width(), std::max(0.0, FGridLeft->ZQ_Height() - hBar));
    if (present(FGridInhalt)) {
        // The headers scroll as far as the body, scroll bar reserve included.
        const QMargins pad = FGridInhalt->Scrollbox()->Padding();
        const QSizeF body = FGridInhalt->Scrollbox()->ContentSize();
        if (fixRows && present(FGridTop))
            FGridTop->Scrollbox()->SetContentSize(
                QSizeF(body.width() + pad.right(), FGridTop->Scrollbox()->ContentSize().height()));
        if (fc > 0 && present(FGridLeft))
            FGridLeft->Scrollbox()->SetContentSize(
                QSizeF(FGridLeft->Scrollbox()->ContentSize().width(), body.height() + pad.bottom() - hBar));
    }
    // The own cells were laid out here, so their pending resize is cleared and they do not lay
    // themselves out again.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            if (CZQContentGridZelle* cell = CZQContentGrid::ZQ_GetZelle(r, c))
                cell->ResizeErledigt();
    // Returns the capped height, not the sum of the bands.
    return height;
}

// --- grid box --------------------------------------------------------------------------

CZQGridBox::CZQGridBox(QWidget* parent) : CZQKlappbox(parent, new CZQGrid), FGrid(nullptr)
{
    // The static_cast assumes KlappContent hands back the CZQGrid passed to the base.
    FGrid = static_cast<CZQGrid*>(KlappContent());
    ZQ_SetStyleName(u"GridBox"_s);
    // The box's frame sends its colours to this box's FrameRandFarbe and FrameFuellFarbe, which
    // pass them to the grid inside; the box's own border colour and the grid's fill start cleared.
    ZQ_Frame().SetFarbenZiel(this);
    ZQ_Frame().SetRandAbstand(1);
    ZQ_Frame().SetRandFarbe(QString());
    FGrid->ZQ_Frame().SetFuellFarbe(QString());
}

CZQGridBox::~CZQGridBox()
{
    // The box stops being its frame's colour target before it goes away.
    ZQ_Frame().SetFarbenZiel(nullptr);
}

bool CZQGridBox::FrameRandFarbe(QString& value)
{
    // An empty colour falls back to the style's, and the result goes to the grid's frame rather
    // than the box's.
    if (value.isEmpty())
        value = ZQ_StyleGet(u"Frame_RandFarbe"_s, QString(), true);
    FGrid->ZQ_Frame().SetRandFarbe(value);
    return false;
}

bool CZQGridBox::FrameFuellFarbe(QString& value)
{
    // Same fallback for the fill, which likewise lands on the grid.
    if (value.isEmpty())
        value = ZQ_StyleGet(u"Frame_FuellFarbe"_s, QString(), true);
    FGrid->ZQ_Frame().SetFuellFarbe(value);
    return false;
}

// --- the server's classes --------------------------------------------------------------

namespace {

// Counts from the options; a table beyond the caps fails before anything is made.
ZQGridDimension dimension(const QString& options)
{
    // Counts come from the ROWS, COLUMNS, FIXCOLUMNS and FIXROWS options, normalised before the
    // size check.
    const ZQGridDimension d =
        ZQGrid_Normalisiert(ZQOpt_Int(options, u"ROWS"_s), ZQOpt_Int(options, u"COLUMNS"_s),
                            ZQOpt_Int(options, u"FIXCOLUMNS"_s), ZQOpt_Int(options, u"FIXROWS"_s));
    ZQGrid_PruefeGroesse(d.rows, d.columns);
    return d;
}

// breite counts objects of the layout's default width; hoehe is read as a percent of the client
// height in ZQ_PreResize.
struct ObjGroesse {
    int breite;
    int hoehe;
};

// What GRID and GRIDBOX share: the table's shape and widths, its tab position, its
// splitters, and its size in objects (negative sizes count as not set).
ObjGroesse setUp(CZQGrid* grid, ZQ_Fenster* window, const QString& options, const QString& widths,
                 const ZQGridDimension& dim)
{
    // TabDown is set before the dimension, since the parts copy it while they are built.
    grid->SetTabDown(ZQOpt_Flag(options, u"TABDOWN"_s));
    grid->ZQ_SetDimension(dim.rows, dim.columns, dim.fixColumns, dim.fixRows);
    // The widths come after the dimension, so they meet the table's final column count.
    grid->ZQ_SetColumnsWidth(widths);
    // The counter goes up first and the grid takes the new value.
    grid->setProperty("zqTabOrder", window->NextTabOrder() + 1);
    // Splitters reach only the header parts (see CZQGrid::SetResizeable).
    grid->SetResizeable(ZQOpt_Flag(options, u"RESIZABLE"_s));
    grid->SetResizeLiveUpdate(ZQOpt_Flag(options, u"RESIZE_LIVE"_s));
    return {ZQOpt_Size(options, u"OBJBREITE"_s), ZQOpt_Size(options, u"OBJHOEHE"_s)};
}

} // namespace

// Items: 2 the name, 3 the column widths, 4 the options.
ZQ_Grid::ZQ_Grid(ZQ_Fenster* window, const QStringList& d)
{
    const QString options = u";"_s + ZQ_Item(d, 4);
    CZQContentFlow* flow = ZQ_TabelleOeffnen(this, window, ZQ_Item(d, 2), u"ZQ_Grid"_s);
    const ZQGridDimension dim = dimension(options);
    SetFenster(window);
    window->ZQ_AddChild(this);
    // OHNE_RAND turns the grid's own border off.
    if (ZQOpt_Flag(options, u"OHNE_RAND"_s))
        ZQ_Frame().SetRandFarbe(u"NONE"_s);
    const ObjGroesse size = setUp(this, window, options, ZQ_Item(d, 3), dim);
    FObjBreite = size.breite;
    FObjHoehe = size.hoehe;
    // A window with a flow gets this grid as its content grid last, once the table is built.
    if (flow)
        flow->SetContentGrid(this);
}

void ZQ_Grid::ZQ_PreResize()
{
    const RZQ_Layout& layout = ZQ_Layout();
    if (FObjBreite != 0) {
        // Example: 3 objects at a default width of 100 give a table 300 wide; the view takes at
        // most ObjProZeile objects and never more than the width available, so a wider table
        // scrolls.
        SetGridBreite(FObjBreite * layout.ObjDefBreite);
        const int n = std::min(FObjBreite, layout.ObjProZeile);
        FZQBase.ResizeBreite = std::min(EU_Ctrl_AvailWidth(this, 0), ZQ_ObjekteBreite(layout, n));
    }
    // Example: 50 at a client height of 800 gives 400, which the base then takes as ResizeHoehe.
    if (FObjHoehe != 0)
        SetGridHoehe(FObjHoehe / 100.0 * layout.ClientHoehe);
    CZQGrid::ZQ_PreResize();
}

// Items: 2 the name, 3 the value, 4 the text, 5 the column widths, 6 the options.
ZQ_GridBox::ZQ_GridBox(ZQ_Fenster* window, const QStringList& d)
{
    const QString options = u";"_s + ZQ_Item(d, 6);
    CZQContentFlow* flow = ZQ_TabelleOeffnen(this, window, ZQ_Item(d, 2), u"ZQ_GridBox"_s);
    const ZQGridDimension dim = dimension(options);
    SetFenster(window);
    window->ZQ_AddChild(this);
    ZQ_Text().SetText(ZQ_Item(d, 4));
    SetZQ_Value(ZQ_Item(d, 3));
    // Without border the box keeps a spacing of 2 and the grid inside shows no border.
    if (ZQOpt_Flag(options, u"OHNE_RAND"_s)) {
        ZQ_Frame().SetRandAbstand(2);
        Grid()->ZQ_Frame().SetRandFarbe(u"NONE"_s);
    }
    const ObjGroesse size = setUp(Grid(), window, options, ZQ_Item(d, 5), dim);
    FObjBreite = size.breite;
    FObjHoehe = size.hoehe;
    if (flow)
        flow->SetContentGrid(Grid());
}

void ZQ_GridBox::ZQ_PreResize()
{
    const RZQ_Layout& layout = ZQ_Layout();
    if (FObjBreite != 0) {
        const double avail = EU_Ctrl_AvailWidth(this, 0);
        // A box as wide as a whole row of objects takes all available width; otherwise the width
        // of that many objects, with the view capped at what is available.
        const double w = FObjBreite == layout.ObjProZeile ? avail : ZQ_ObjekteBreite(layout, FObjBreite);
        Grid()->SetGridBreite(w);
        FZQBase.ResizeBreite = std::min(avail, w);
    }
    // The height is always set here: a percent of the client height, or the whole client height
    // when none is given.
    FZQBase.ResizeHoehe = FObjHoehe != 0 ? FObjHoehe / 100.0 * layout.ClientHoehe : layout.ClientHoehe;
}
