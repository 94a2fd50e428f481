#pragma once

#include "ui/model/auswahldata.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

// The list display of a selection control: the entries as a model, the word search as
// a filter over it, a delegate that draws every row (no widget per row) and the list
// view with the keys of the selection list. Main thread.

// The entries. Each row holds its key under KeyRole.
class CZQAuswahlModel : public QAbstractListModel {
public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit CZQAuswahlModel(QObject* parent = nullptr);

    void SetDaten(ZQAuswahlDaten daten);
    const ZQAuswahlDaten& Daten() const { return FDaten; }
    // Merges an update (see ZQAuswahl_Update); changed rows are redrawn, new ones added.
    // The source rows that changed or came.
    QList<qsizetype> Update(const QString& update);
    const ZQAuswahlEintrag& Eintrag(int row) const { return FDaten.eintraege.at(row); }
    // The lower-cased text the search looks in, made once per entry.
    const QString& SuchText(int row) const { return FSuchTexte.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ZQAuswahlDaten FDaten;
    std::vector<QString> FSuchTexte;
};

// The local word search over the entries.
class CZQAuswahlFilterModel : public QSortFilterProxyModel {
public:
    explicit CZQAuswahlFilterModel(QObject* parent = nullptr);
    void SetSuche(const QString& text);
    QString Suche() const { return FFilter.Text(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ZQAuswahlFilter FFilter;
};

// The colours of the rows, from the control's style.
struct ZQAuswahlFarben {
    QColor text{0, 0, 0};
    QColor headerText{31, 187, 166};
    QColor fill{255, 255, 220};
    QColor fill2{255, 255, 250};
    QColor marked{201, 245, 241};
};

// Draws a row: alternating fills, the picture with its badge, the text wrapped in size
// 12 (pixels: about the kit's standard text) and its detail below; a header bold, size 13
// and centred. A row is as high as its wrapped text plus 8; the heights are measured
// once per loading and width.
class CZQAuswahlDelegate : public QStyledItemDelegate {
public:
    explicit CZQAuswahlDelegate(QListView* view);

    void SetFarben(const ZQAuswahlFarben& farben) { FFarben = farben; }
    // New entries: every height is measured anew.
    void Reset();
    // These rows changed their text.
    void Vergessen(const QList<qsizetype>& sourceRows);
    // The height of an entry at the view's current width.
    int Hoehe(const CZQAuswahlModel& model, int sourceRow) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int Bildgroesse = 32;
    static constexpr int Rand = 4;

private:
    // The picture at row size with its badge drawn in, made once.
    const QImage& bildMitBadge(const QString& name, int badge) const;
    int textBreite(const ZQAuswahlEintrag& e) const;
    int messen(const ZQAuswahlEintrag& e) const;

    QListView* FView;
    ZQAuswahlFarben FFarben;
    mutable std::vector<int> FHoehen; // -1: not measured
    static constexpr qsizetype MaxBilder = 256;
    mutable QHash<QString, QImage> FBilder;
    mutable int FBreite = -1;
};

// The list view with the selection list's keys: the mark moves without choosing, Enter
// (on release) or a click on the marked row chooses, and the first row hands the focus
// up to the search field. Tab walks the rows and, unlike a plain Up/Down, leaves the list
// at its ends (Shift+Tab into the search field when it shows): the keyboard can always
// leave a list.
class TListView_Wrapper : public QListView {
public:
    explicit TListView_Wrapper(QWidget* parent = nullptr);

    CZQAuswahlModel* Quelle() const { return FModel; }
    CZQAuswahlFilterModel* Filter() const { return FFilter; }
    CZQAuswahlDelegate* Delegate() const { return FDelegate; }

    // The search field above the list, when one is shown.
    QPointer<QWidget> SearchBox;
    std::function<bool()> SearchBoxShown;
    // A row was chosen; its key.
    std::function<void(const QString& key)> FOnItemSelected;
    // The focus leaves the list (forwards or backwards) by Tab.
    std::function<void(bool forwards)> OnLeave;

    // The marked row in view rows; -1 for none.
    int Markiert() const;
    // Marks a view row (scrolled into view); -1 unmarks.
    void Markiere(int row);
    // Marks the row of this key; false when no shown row has it.
    bool MarkiereKey(const QString& key);
    // The first row the user can choose, -1 when none is shown.
    int ErsteWaehlbare() const;
    // The sum of the shown rows' heights, or of all rows.
    int ZeilenHoehe(bool alle = false) const;
    // The key of a view row.
    QString KeyOf(int row) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool waehlbar(int row) const;
    int naechsteWaehlbare(int from, int step) const;
    void inSuchfeld();
    void waehle(int row);
    void scrollZu(int row);

    CZQAuswahlModel* FModel;
    CZQAuswahlFilterModel* FFilter;
    CZQAuswahlDelegate* FDelegate;
    int FGedrueckt = -1;
    int FTasteUnten = 0; // the key last pressed in the list, until its release
    QPoint FPressedAt;
};
