#pragma once

#include "ui/model/gridmodel.h"
#include "ui/widgets/fenster.h"

#include <QPointer>

#include <functional>
#include <vector>

// Tables of cells: columns in percent of the table's width, each row as high as its
// highest cell, cells spanning columns, and splitters in the first row that move a
// column's edge. The server makes them as element groups; the grid with fixed header
// rows and columns is made of four. Main thread.

class CZQContentGrid;

enum class TZQContentGridSplitter { tzqcgs_none, tzqcgs_left, tzqcgs_right, tzqcgs_both, tzqcgs_one_column };

// The handle at a cell's edge that moves the right edge of a column: the cell's own for
// a right splitter, the one before for a left one. It lies in the cell's row band.
class CZQContentGridSplitter : public QWidget {
public:
    CZQContentGridSplitter(QWidget* band, CZQContentGrid* grid, int column);
    void SetColumn(int column) { FColumn = column; }
    int Column() const { return FColumn; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<CZQContentGrid> FGrid;
    int FColumn;
    // Absolute x of the mouse at the last applied step.
    double FOldSize = 0;
    bool FPressed = false;
};

// One cell: holds one control and keeps that control's border and fill. A table has
// thousands: the cell never shows as a widget of its own; its row band paints it and
// holds its control and splitters, which the cell owns.
class CZQContentGridZelle : public CZQCtrl_Base {
public:
    CZQContentGridZelle(CZQContentGrid* owner, QWidget* parent, int column, int row);
    ~CZQContentGridZelle() override;

    CZQContentGrid* OwnerGrid() const { return FOwnerGrid; }
    int Row() const { return FRow; }
    int Column() const { return FColumn; }
    QWidget* ZellenControl() const { return FZellenCtrl; }
    // Takes control (frees the one held before).
    void SetZellenControl(QWidget* control);
    bool NoApplyOfChild() const { return FNoApplyOfChild; }
    void SetNoApplyOfChild(bool no) { FNoApplyOfChild = no; }
    TZQContentGridSplitter Splitter() const { return FSplitter; }
    void ZQ_SetSplitter(TZQContentGridSplitter s);
    CZQContentGridSplitter* SplitterL() const { return FSplitterL; }
    CZQContentGridSplitter* SplitterR() const { return FSplitterR; }
    void UpdateZellenCtrl();
    // Gives the control up without freeing it.
    QWidget* TakeZellenControl();
    // The grid laid the cell out itself.
    void ResizeErledigt() { setState(TZQBaseState::tzqbs_needResize, false); }
    // The cell or its control has changes to apply or a layout to make.
    bool HatArbeit() const;
    // Places the cell in its row band and its control inside it; true when the cell
    // moved or changed its size.
    bool Platzieren(double x, double w, double h);
    // Paints border and fill; the painter stands at the cell's corner.
    void PaintInBand(QPainter& painter) const { paintFrame(painter); }

    void ZQ_ApplyChanges() override;
    bool ZQ_OnRechtsKlick() override;

protected:
    double ZQ_DoResize() override;
    void ZQ_ApplyChildChanges() override;

private:
    CZQContentGrid* FOwnerGrid;
    int FRow;
    int FColumn;
    QPointer<CZQContentGridSplitter> FSplitterL;
    QPointer<CZQContentGridSplitter> FSplitterR;
    TZQContentGridSplitter FSplitter = TZQContentGridSplitter::tzqcgs_none;
    QPointer<QWidget> FZellenCtrl;
    // The control as a control of the kit (null for a foreign widget), looked up once:
    // a table asks for it for every cell in every layout.
    CZQCtrl_Base* FZellenKit = nullptr;
    CZQCtrl_Base* kitControl() const { return FZellenCtrl ? FZellenKit : nullptr; }
    bool FNoApplyOfChild = false;
    // The border or fill shown is the grid's default, not the control's own.
    bool FRandVomGrid = false;
    bool FFuellVomGrid = false;
};

class CZQContentGrid : public CZQContent, public IZQFrameFarbenZiel {
public:
    explicit CZQContentGrid(QWidget* parent = nullptr);
    ~CZQContentGrid() override;

    bool Resizeable() const { return FResizeable; }
    virtual void SetResizeable(bool b);
    bool ResizeLiveUpdate() const { return FResizeLiveUpdate; }
    virtual void SetResizeLiveUpdate(bool b);
    // Called when the column widths changed.
    std::function<void(CZQContentGrid*)> OnColumnResized;
    bool TabDown() const { return FTabDown; }
    void SetTabDown(bool b) { FTabDown = b; }
    // The owner gives the rows their heights (SetRowHeights) after each layout; the
    // grid itself then measures its rows but does not place its cells.
    void SetZeilenVomBesitzer(bool b) { FZeilenVomBesitzer = b; }
    double GridBreite() const { return FGridBreite; }
    void SetGridBreite(double w) { FGridBreite = std::max(w, 0.0); }
    double GridHoehe() const { return FGridHoehe; }
    void SetGridHoehe(double h) { FGridHoehe = std::max(h, 0.0); }
    int AnzRows() const { return FAnzRows; }
    int AnzColumns() const { return FAnzColumns; }
    int AddCurrRow() const { return FAddCurrRow; }
    int AddCurrColumn() const { return FAddCurrColumn; }
    const QList<double>& SpaltenBreiten() const { return FColumnBreiten; }
    // The heights the rows have from the last layout.
    const std::vector<double>& ZeilenHoehen() const { return FZeilenHoehe; }

    // The cells' default border and fill; the frame colours the server or a style
    // gives the grid land here.
    virtual void SetZellenBackColor(const QString& s);
    virtual void SetZellenRand(const QString& s);
    QString GetZellenRand() const { return FZellenRand; }
    QString GetZellenBackColor() const { return FZellenBackColor; }

    virtual void ZQ_ApplyColumnWidths();
    // Each row's height: its tallest cell rounded up, at least 5.
    virtual std::vector<double> ZQ_DoResizeRows();
    // -1 keeps a count.
    virtual void ZQ_SetDimension(int rows, int columns);
    // The cell covering (r, c), also inside a span; null for none.
    virtual CZQContentGridZelle* ZQ_GetZelle(int r, int c) const;
    // The cell starting at (r, c); null elsewhere.
    virtual CZQContentGridZelle* ZQ_GetZellenItem(int r, int c) const;
    virtual void ZQ_SetZellenCtrl(int r, int c, QWidget* control);
    virtual void ZQ_SetZellenColumnSpan(int r, int c, int span);
    void ZQ_SetColumnsWidth(const QString& text);
    // True when the widths changed the layout.
    bool ZQ_SetColumnsWidth(const QList<double>& widths);

    void ZQ_AddChild(QWidget* child) override;
    // A control in a cell brings its whole cell into view, border and padding included.
    void ZQ_CheckIfChildIsInView(QWidget* child) override;
    // The frame's colours are the cells' defaults.
    bool FrameRandFarbe(QString& value) override;
    bool FrameFuellFarbe(QString& value) override;
    // A new row with this column layout; the next controls fill it.
    void ZQ_AddZeile(const QString& columns);
    // Lays out row (a number; others are ignored) by columns; the next controls fill it.
    void ZQ_DefZeile(const QString& columns, const QString& row);
    bool ResizeColumnByAbsolut(int k, double d);
    bool ResizeColumnByPercent(int k, double f);

    // The band a row's cells sit in (tests, pixel checks).
    QWidget* RowBandOf(int r) const;
    // The cells starting in row r, by column; null elsewhere.
    const std::vector<CZQContentGridZelle*>& RowCells(int r) const { return FZellen[r - 1]; }
    // The layout's column percentages as applied.
    const QList<double>& LayoutProzent() const { return FLayoutProzent; }
    // The width the columns are laid out in.
    double LayoutBreite() const { return FLayoutBreite; }

    // The span of the cell starting at (r, c) of the table; 0 where none starts.
    virtual int ZQ_ZellenSpan(int r, int c) const;
    // Gives the rows these heights (as many as there are rows), places the cells and
    // takes the sum as the grid's height.
    void SetRowHeights(const std::vector<double>& heights);

protected:
    void ZQ_PreResize() override;
    double ZQ_DoResize() override;
    // The cells paint the table; the grid itself paints nothing.
    void paintEvent(QPaintEvent* event) override;
    // Only cells with something pending: a table of thousands is applied whenever it
    // is measured.
    void ZQ_ApplyChildChanges() override;
    // Places row bands and cells for the row heights and column widths in force.
    void PlaceCells();
    // The grid's own arrangement, which a grid of parts sizes itself.
    void setLayoutWidth(double w) { FLayoutBreite = w; }
    void setLayoutPercent(int c, double percent);
    int layoutRows() const { return FBelegung.Rows(); }
    int layoutColumns() const { return FBelegung.Columns(); }

    bool FResizeable = false;
    bool FResizeLiveUpdate = false;
    int FAnzRows = 0;
    int FAnzColumns = 0;
    QList<double> FColumnBreiten;

private:
    void addColumn();
    void addRow();
    void removeLastRow();
    void removeLastColumn();
    void makeCell(int r, int c);
    void freeCells(const QList<QPoint>& cells);
    // The cell pass: missing cells, splitter kinds, colours.
    void cellPass();
    void splitterFor(int c);
    void reapplyCells();
    // With TabDown the focus runs down the columns, whatever order the controls came in.
    void tabOrderDown();
    // Takes the widths into the layout; true when one differed.
    bool applyColumnWidths();
    // Takes the row heights, places the cells; returns their sum.
    double takeRowHeights(const std::vector<double>& heights);
    bool resizeColumnTo(int k, double neu);

    bool FTabDown = false;
    double FGridBreite = 0;
    double FGridHoehe = 0;
    int FAddCurrRow = 1;
    int FAddCurrColumn = 1;
    QString FZellenRand;
    QString FZellenBackColor;

    ZQGridBelegung FBelegung;
    // The cell starting at each position, by row and column (0-based); null elsewhere.
    std::vector<std::vector<CZQContentGridZelle*>> FZellen;
    // A band per row holds its cells: moving a cell never walks the whole table's
    // widgets.
    std::vector<QWidget*> FZeilen;
    std::vector<double> FZeilenHoehe;
    QList<double> FLayoutProzent;
    double FLayoutBreite = 0;
    bool FTabOrderOffen = false;
    bool FZeilenVomBesitzer = false;
};

// The cell holding control in its table; null for a control outside tables.
CZQContentGridZelle* ZQ_GridZelleVon(const QWidget* control);

// The start of every table the server makes: named after its window, the window's open
// grid closed. Returns the window's flow, null for a window without one.
CZQContentFlow* ZQ_TabelleOeffnen(CZQCtrl_Base* table, ZQ_Fenster* window, const QString& name,
                                  const QString& className);

// An element group: a table the server defines row by row, the open grid of its
// window's flow while it is built.
class ZQ_ElGruppe : public CZQContentGrid {
public:
    // d: 0 window, 1 type, 2 name, 3 number of columns, 4 column widths, 5 options.
    ZQ_ElGruppe(ZQ_Fenster* window, const QStringList& d);
    bool MaxBreite() const { return FMaxBreite; }
    int ObjBreite() const { return FObjBreite; }

protected:
    void ZQ_PreResize() override;

private:
    bool FMaxBreite = false;
    int FObjBreite = 0;
};
