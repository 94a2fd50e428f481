#pragma once

#include "ui/widgets/grid.h"

// A table whose header rows and first columns stay in view while the rest scrolls: four
// tables in scroll boxes (corner, left, top, body) that scroll together, keep equal row
// heights and share the table's column widths. Main thread.

// A scroll box over one table.
class CZQGridScroll : public CZQScrollbox {
public:
    explicit CZQGridScroll(QWidget* parent = nullptr);
    CZQContentGrid* Grid() const { return FGridContent; }

private:
    CZQContentGrid* FGridContent;
};

class CZQGrid : public CZQContentGrid {
public:
    explicit CZQGrid(QWidget* parent = nullptr);

    // Keeps the fixed counts.
    void ZQ_SetDimension(int rows, int columns) override;
    // Negative counts are 0; a fixed count not below its total is 0.
    void ZQ_SetDimension(int rows, int columns, int fixColumns, int fixRows);
    void ZQ_AddChild(QWidget* child) override;
    // The heights of the fixed and of the other rows.
    std::vector<double> ZQ_DoResizeRows() override;
    void ZQ_ApplyColumnWidths() override;
    void SetResizeable(bool b) override;
    void SetResizeLiveUpdate(bool b) override;
    void SetZellenBackColor(const QString& s) override;
    void SetZellenRand(const QString& s) override;
    // Logical positions, mapped to the part holding them.
    CZQContentGridZelle* ZQ_GetZelle(int r, int c) const override;
    CZQContentGridZelle* ZQ_GetZellenItem(int r, int c) const override;
    void ZQ_SetZellenCtrl(int r, int c, QWidget* control) override;
    void ZQ_SetZellenColumnSpan(int r, int c, int span) override;
    int ZQ_ZellenSpan(int r, int c) const override;

    CZQGridScroll* Teil(ZQGridTeil teil) const;
    CZQGridScroll* GridCorner() const { return FGridCorner; }
    CZQGridScroll* GridLeft() const { return FGridLeft; }
    CZQGridScroll* GridTop() const { return FGridTop; }
    CZQGridScroll* GridInhalt() const { return FGridInhalt; }
    int AnzFixZeilen() const { return FAnzFixZeilen; }
    int AnzFixSpalten() const { return FAnzFixSpalten; }
    double ZeilenHoeheFix() const { return FZeilenHoeheFix; }
    double ZeilenHoeheVari() const { return FZeilenHoeheVari; }

protected:
    void ZQ_PreResize() override;
    double ZQ_DoResize() override;

private:
    bool present(const CZQGridScroll* part) const;
    void placePart(CZQGridScroll* part, int r, int c);
    void headerColumnsChanged(CZQContentGrid* part, bool corner);
    void scrolled(CZQScrollbox* box, QPointF pos);
    // One band of rows (the fixed or the other ones): equal heights across its parts.
    double rowBand(CZQGridScroll* a, CZQGridScroll* b);

    CZQGridScroll* FGridCorner;
    CZQGridScroll* FGridLeft;
    CZQGridScroll* FGridTop;
    CZQGridScroll* FGridInhalt;
    int FAnzFixZeilen = 0;
    int FAnzFixSpalten = 0;
    double FZeilenHoeheFix = 0;
    double FZeilenHoeheVari = 0;
};

// A fold box over a table with fixed rows and columns.
class CZQGridBox : public CZQKlappbox, public IZQFrameFarbenZiel {
public:
    explicit CZQGridBox(QWidget* parent = nullptr);
    ~CZQGridBox() override;
    CZQGrid* Grid() const { return FGrid; }
    // The box's border and fill also go to the table (empty: the style's).
    bool FrameRandFarbe(QString& value) override;
    bool FrameFuellFarbe(QString& value) override;

private:
    CZQGrid* FGrid;
};

// "GRID": 0 window, 1 type, 2 name, 3 column widths, 4 options.
class ZQ_Grid : public CZQGrid {
public:
    ZQ_Grid(ZQ_Fenster* window, const QStringList& d);
    int ObjBreite() const { return FObjBreite; }
    int ObjHoehe() const { return FObjHoehe; }

protected:
    void ZQ_PreResize() override;

private:
    int FObjBreite = 0;
    int FObjHoehe = 0;
};

// "GRIDBOX": 0 window, 1 type, 2 name, 3 fold state, 4 caption, 5 column widths, 6 options.
class ZQ_GridBox : public CZQGridBox {
public:
    ZQ_GridBox(ZQ_Fenster* window, const QStringList& d);
    int ObjBreite() const { return FObjBreite; }
    int ObjHoehe() const { return FObjHoehe; }

protected:
    void ZQ_PreResize() override;

private:
    int FObjBreite = 0;
    int FObjHoehe = 0;
};
