// The list display of a selection control: model, word search, row painting and the
// list's keys.

#include "ui/widgets/auswahlliste.h"

#include "ui/widgets/picture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A press that moved further than this was a drag of the list, not a click.
constexpr int kClickSlop = 10;

// Measuring in messen and drawing in paint both take their font from here, so a row's measured
// height matches its drawn text: headers get 13 px bold and other rows 12 px.
QFont rowFont(const QWidget* view, bool header)
{
    QFont font = view->font();
    font.setPixelSize(header ? 13 : 12);
    font.setBold(header);
    return font;
}

bool isHeader(const ZQAuswahlEintrag& e)
{
    return e.art == ZQAuswahlEintrag::Art::Header;
}

} // namespace

// --- model ------------------------------------------------------------------------------

CZQAuswahlModel::CZQAuswahlModel(QObject* parent) : QAbstractListModel(parent) {}

// Resetting the model fires modelReset, which the view connects to the delegate's Reset, so every
// cached row height is measured anew. The search texts are built once here, one per entry in the
// same order, so a source row number also indexes FSuchTexte.
void CZQAuswahlModel::SetDaten(ZQAuswahlDaten daten)
{
    beginResetModel();
    FDaten = std::move(daten);
    FSuchTexte.clear();
    FSuchTexte.reserve(FDaten.eintraege.size());
    for (const ZQAuswahlEintrag& e : FDaten.eintraege)
        FSuchTexte.push_back(e.SuchText());
    endResetModel();
}

QList<qsizetype> CZQAuswahlModel::Update(const QString& update)
{
    // Merged into a copy first: rows that come must be announced before they exist.
    ZQAuswahlDaten next = FDaten;
    // ZQAuswahl_Update works on the copy and returns the source rows it changed or appended.
    QList<qsizetype> changed = ZQAuswahl_Update(next, update);
    const qsizetype before = FDaten.eintraege.size();
    const qsizetype after = next.eintraege.size();
    // Appended rows are announced as one block. Example: 5 rows before and 7 after gives
    // beginInsertRows for rows 5 to 6.
    if (after > before)
        beginInsertRows({}, static_cast<int>(before), static_cast<int>(after - 1));
    FDaten = std::move(next);
    // Resizing to the new row count keeps FSuchTexte indexed like the entries before the changed
    // rows' texts are written.
    FSuchTexte.resize(static_cast<size_t>(after));
    for (const qsizetype row : changed)
        FSuchTexte[static_cast<size_t>(row)] = FDaten.eintraege.at(row).SuchText();
    if (after > before)
        endInsertRows();
    // Rows at or beyond the old count were already announced by the insertion, so only older rows
    // get dataChanged.
    for (const qsizetype row : changed)
        if (row < before)
            Q_EMIT dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
    return changed;
}

int CZQAuswahlModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(FDaten.eintraege.size());
}

QVariant CZQAuswahlModel::data(const QModelIndex& index, int role) const
{
    // A stale index past the end gets an empty variant instead of an out-of-range access.
    if (!index.isValid() || index.row() >= FDaten.eintraege.size())
        return {};
    const ZQAuswahlEintrag& e = FDaten.eintraege.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The detail goes on a second line of the same text, so accessibility reads both.
        return e.detail.isEmpty() ? e.text : e.text + u'\n' + e.detail;
    case KeyRole:
        return e.key;
    default:
        return {};
    }
}

Qt::ItemFlags CZQAuswahlModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= FDaten.eintraege.size())
        return Qt::NoItemFlags;
    // A row that cannot be chosen stays enabled but not selectable; waehlbar in the view tests
    // exactly this flag.
    return FDaten.eintraege.at(index.row()).Waehlbar() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

// --- filter -----------------------------------------------------------------------------

CZQAuswahlFilterModel::CZQAuswahlFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void CZQAuswahlFilterModel::SetSuche(const QString& text)
{
    // The same text returns early, so refiltering every row is skipped; invalidateFilter then runs
    // filterAcceptsRow once per source row.
    if (text == FFilter.Text())
        return;
    FFilter.SetText(text);
    invalidateFilter();
}

bool CZQAuswahlFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    // An inactive filter, such as one with empty search text, shows every row.
    if (!FFilter.Aktiv())
        return true;
    // The cast relies on the source model set in the view's constructor; the lookup uses the
    // precomputed lower-cased text by source row.
    const auto* source = static_cast<const CZQAuswahlModel*>(sourceModel());
    return FFilter.PasstText(source->SuchText(sourceRow));
}

// --- rows -------------------------------------------------------------------------------

CZQAuswahlDelegate::CZQAuswahlDelegate(QListView* view) : QStyledItemDelegate(view), FView(view) {}

void CZQAuswahlDelegate::Reset()
{
    // FBreite -1 cannot equal a viewport width, so the next Hoehe call resets the width as well.
    FHoehen.clear();
    FBreite = -1;
}

void CZQAuswahlDelegate::Vergessen(const QList<qsizetype>& sourceRows)
{
    // Rows past the cache are skipped: Hoehe fills a grown cache with -1 anyway.
    for (const qsizetype row : sourceRows)
        if (row < static_cast<qsizetype>(FHoehen.size()))
            FHoehen[static_cast<size_t>(row)] = -1;
}

int CZQAuswahlDelegate::textBreite(const ZQAuswahlEintrag& e) const
{
    // The picture column is a 32 px picture plus a 4 px gap, left out when the entry has neither
    // picture nor badge. Example: viewport 300 with a picture gives 300 - 8 - 36 = 256; the result
    // is never below 1.
    const int bild = e.bild.isEmpty() && e.badge == 0 ? 0 : Bildgroesse + Rand;
    return std::max(1, FView->viewport()->width() - 2 * Rand - bild);
}

int CZQAuswahlDelegate::messen(const ZQAuswahlEintrag& e) const
{
    const int breite = textBreite(e);
    const QFontMetrics metrics(rowFont(FView, isHeader(e)));
    const int flags = Qt::TextWordWrap | (isHeader(e) ? Qt::AlignHCenter : Qt::AlignLeft);
    // The 1 << 20 height leaves only the width to limit the layout, so the bounding rect gives the
    // full wrapped height.
    int hoehe = metrics.boundingRect(QRect(0, 0, breite, 1 << 20), flags, e.text).height();
    if (!e.detail.isEmpty())
        hoehe += metrics.boundingRect(QRect(0, 0, breite, 1 << 20), flags, e.detail).height();
    if (!e.bild.isEmpty() || e.badge > 0)
        hoehe = std::max(hoehe, Bildgroesse);
    // The 8 is the 4 px top and 4 px bottom space that paint leaves around textRect. Example: a
    // one-line text 15 px high with a picture gives max(15, 32) + 8 = 40.
    return hoehe + 8;
}

// The method is const and its cache is mutable because sizeHint, a const method, calls it.
// sourceRow must be below the model's row count.
int CZQAuswahlDelegate::Hoehe(const CZQAuswahlModel& model, int sourceRow) const
{
    const int breite = FView->viewport()->width();
    // A new viewport width rewraps every row, so all cached heights are dropped together.
    if (breite != FBreite) {
        FBreite = breite;
        FHoehen.assign(FHoehen.size(), -1);
    }
    const auto rows = static_cast<size_t>(model.rowCount());
    // Growing the cache fills with -1, so rows added since the last call get measured; shrinking
    // drops the tail.
    if (FHoehen.size() != rows)
        FHoehen.resize(rows, -1);
    int& hoehe = FHoehen[static_cast<size_t>(sourceRow)];
    if (hoehe < 0)
        hoehe = messen(model.Eintrag(sourceRow));
    return hoehe;
}

// Cached under "name#badge". The returned reference points into FBilder and is used at once in
// paint, because a later call may clear or rehash the hash.
const QImage& CZQAuswahlDelegate::bildMitBadge(const QString& name, int badge) const
{
    const QString key = name + u'#' + QString::number(badge);
    if (const auto it = FBilder.constFind(key); it != FBilder.cend())
        return *it;
    // A list holds a handful of pictures; a list of thousands of different ones is held
    // to a bound.
    if (FBilder.size() >= MaxBilder)
        FBilder.clear();
    QImage bild = ZQ_BildLaden(name, false);
    // The picture is scaled to fit a 32 px square, keeping its aspect ratio.
    if (!bild.isNull())
        bild = bild.scaled(Bildgroesse, Bildgroesse, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (badge > 0)
        ZQ_BadgeInBild(bild, badge);
    return *FBilder.insert(key, bild);
}

QSize CZQAuswahlDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const auto* filter = static_cast<const CZQAuswahlFilterModel*>(index.model());
    const auto* model = static_cast<const CZQAuswahlModel*>(filter->sourceModel());
    // The view row is mapped to its source row, because heights are cached by source row; each row
    // spans the viewport's width.
    return {FView->viewport()->width(), Hoehe(*model, filter->mapToSource(index).row())};
}

void CZQAuswahlDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* filter = static_cast<const CZQAuswahlFilterModel*>(index.model());
    const auto* model = static_cast<const CZQAuswahlModel*>(filter->sourceModel());
    const ZQAuswahlEintrag& e = model->Eintrag(filter->mapToSource(index).row());
    const QRect r = option.rect;
    const bool marked = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    // The stripes follow the view row, so they keep alternating over the rows a filter leaves
    // shown.
    painter->fillRect(r, marked ? FFarben.marked : (index.row() % 2 == 0 ? FFarben.fill : FFarben.fill2));

    int left = r.left() + Rand;
    if (!e.bild.isEmpty() || e.badge > 0) {
        const QImage& bild = bildMitBadge(e.bild, e.badge);
        painter->drawImage(QPoint(left, r.top() + (r.height() - bild.height()) / 2), bild);
        left += Bildgroesse + Rand;
    }
    // The 4 px inset at the top and the 8 px taken off the height mirror the + 8 in messen.
    const QRect textRect(left, r.top() + 4, std::max(1, r.right() - Rand - left), r.height() - 8);
    const bool header = isHeader(e);
    painter->setFont(rowFont(FView, header));
    painter->setPen(header ? FFarben.headerText : FFarben.text);
    const int flags = Qt::TextWordWrap | (header ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
    QRect used;
    // The rectangle the text used is returned, so the detail starts right below the wrapped text.
    painter->drawText(textRect, flags, e.text, &used);
    if (!e.detail.isEmpty()) {
        QColor detailColour = FFarben.text;
        // The detail uses the text colour at 70 % opacity.
        detailColour.setAlphaF(0.7f);
        painter->setPen(detailColour);
        painter->drawText(textRect.adjusted(0, used.height(), 0, 0), flags, e.detail);
    }
    painter->restore();
}

// --- list view --------------------------------------------------------------------------

TListView_Wrapper::TListView_Wrapper(QWidget* parent)
    : QListView(parent), FModel(new CZQAuswahlModel(this)), FFilter(new CZQAuswahlFilterModel(this)),
      FDelegate(new CZQAuswahlDelegate(this))
{
    // Model, then filter, then view: the view only ever sees view rows, and the methods below map
    // them to source rows where needed.
    FFilter->setSourceModel(FModel);
    setModel(FFilter);
    setItemDelegate(FDelegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows differ in height, so Qt must ask the delegate's sizeHint for every row.
    setUniformItemSizes(false);
    setWordWrap(true);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    // New data makes all measured heights invalid.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FDelegate->Reset(); });
}

QString TListView_Wrapper::KeyOf(int row) const
{
    // The key is read through the filter, so row counts among the rows shown now.
    return FFilter->index(row, 0).data(CZQAuswahlModel::KeyRole).toString();
}

bool TListView_Wrapper::waehlbar(int row) const
{
    // -1 and rows outside the shown range are never choosable.
    return row >= 0 && row < FFilter->rowCount() &&
           (FFilter->flags(FFilter->index(row, 0)) & Qt::ItemIsSelectable) != 0;
}

int TListView_Wrapper::naechsteWaehlbare(int from, int step) const
{
    // The walk includes `from` itself. Example: from 3 with step -1 checks rows 3, 2, 1 and 0; -1
    // means no choosable row was found.
    for (int row = from; row >= 0 && row < FFilter->rowCount(); row += step)
        if (waehlbar(row))
            return row;
    return -1;
}

int TListView_Wrapper::ErsteWaehlbare() const
{
    return naechsteWaehlbare(0, 1);
}

int TListView_Wrapper::Markiert() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // The selection mode is single selection, so the first selected index is the only one.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListView_Wrapper::Markiere(int row)
{
    // -1 or a row that cannot be chosen clears both the selection and the current index, leaving
    // no mark.
    if (!waehlbar(row)) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex index = FFilter->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollZu(row);
}

bool TListView_Wrapper::MarkiereKey(const QString& key)
{
    // Only shown rows are searched: a key hidden by the search filter is not found.
    for (int row = 0; row < FFilter->rowCount(); ++row)
        if (KeyOf(row) == key && waehlbar(row)) {
            Markiere(row);
            return true;
        }
    return false;
}

int TListView_Wrapper::ZeilenHoehe(bool alle) const
{
    int sum = 0;
    // With alle set, every source row is summed whatever the filter hides; otherwise only the
    // shown rows are summed, each mapped back to its cached source height.
    if (alle) {
        for (int row = 0; row < FModel->rowCount(); ++row)
            sum += FDelegate->Hoehe(*FModel, row);
        return sum;
    }
    for (int row = 0; row < FFilter->rowCount(); ++row)
        sum += FDelegate->Hoehe(*FModel, FFilter->mapToSource(FFilter->index(row, 0)).row());
    return sum;
}

void TListView_Wrapper::scrollZu(int row)
{
    // Above the view it comes to the top, below the view it becomes the last row shown.
    scrollTo(FFilter->index(row, 0), QAbstractItemView::EnsureVisible);
}

void TListView_Wrapper::inSuchfeld()
{
    // A search box that exists but is hidden does not take the focus, so the focus stays in the
    // list.
    if (!SearchBox || !SearchBoxShown || !SearchBoxShown())
        return;
    // The mark is removed before the focus moves, so no row stays marked while typing.
    Markiere(-1);
    SearchBox->setFocus(Qt::OtherFocusReason);
}

void TListView_Wrapper::waehle(int row)
{
    if (waehlbar(row) && FOnItemSelected)
        FOnItemSelected(KeyOf(row));
}

bool TListView_Wrapper::event(QEvent* event)
{
    // Tab walks the rows (on release); Qt would move the focus on its press.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Recording the press lets keyReleaseEvent tell a Tab pressed here from one that only
            // brought the focus in.
            FTasteUnten = key;
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void TListView_Wrapper::keyPressEvent(QKeyEvent* event)
{
    FTasteUnten = event->key();
    // Space behaves like Return: on its press both are only consumed, and on release either one
    // chooses.
    const int key = event->key() == Qt::Key_Space ? Qt::Key_Return : event->key();
    const int row = Markiert();
    const int first = ErsteWaehlbare();
    const int last = naechsteWaehlbare(FFilter->rowCount() - 1, -1);
    // A page is the viewport height over two font heights. Example: a 400 px viewport with a 16 px
    // font gives 12 rows.
    const int page = std::max(1, viewport()->height() / std::max(1, fontMetrics().height() * 2));
    // With no mark, or the mark on or above the first choosable row, upward keys leave for the
    // search field.
    const bool atFirst = row < 0 || row <= first;
    switch (key) {
    case Qt::Key_F1:
        inSuchfeld();
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
        if (atFirst) {
            inSuchfeld();
        } else if (key == Qt::Key_Up) {
            Markiere(naechsteWaehlbare(row - 1, -1));
        } else if (key == Qt::Key_Home) {
            Markiere(first);
        } else {
            // PageUp looks forward from one page up; if that finds nothing above the mark, it
            // marks the first row.
            const int target = naechsteWaehlbare(std::max(0, row - page), 1);
            Markiere(target >= 0 && target < row ? target : first);
        }
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_End:
        // Down with no mark starts at the first row; at the last row Down does nothing and only
        // Tab leaves.
        if (row < 0) {
            Markiere(first);
        } else if (row != last) {
            if (key == Qt::Key_Down)
                Markiere(naechsteWaehlbare(row + 1, 1));
            else if (key == Qt::Key_End)
                Markiere(last);
            else {
                // PageDown looks backward from one page down; if that finds nothing below the
                // mark, it marks the last row.
                const int target = naechsteWaehlbare(std::min(FFilter->rowCount() - 1, row + page), -1);
                Markiere(target > row ? target : last);
            }
        }
        break;
    // These presses are consumed so QListView neither moves the mark nor acts; choosing waits for
    // the release.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TListView_Wrapper::keyReleaseEvent(QKeyEvent* event)
{
    // An auto-repeated release is swallowed, so holding Enter chooses once and holding Tab does
    // not step once per repeat.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    // Only a key pressed here acts on its release: a Tab or Enter that brought the focus
    // into the list was meant for the control before it.
    const bool ownPress = std::exchange(FTasteUnten, 0) == event->key();
    const int row = Markiert();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        if (!ownPress)
            break;
        const bool forwards = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        // Forwards with no mark starts at the first row; backwards with no mark has no row to go
        // to.
        const int next = row < 0 ? (forwards ? ErsteWaehlbare() : -1)
                                 : naechsteWaehlbare(row + (forwards ? 1 : -1), forwards ? 1 : -1);
        // First the next row; past the top backwards, the shown search field; otherwise OnLeave
        // hands the focus on.
        if (next >= 0) {
            Markiere(next);
        } else if (!forwards && SearchBox && SearchBoxShown && SearchBoxShown()) {
            inSuchfeld();
        } else if (OnLeave) {
            OnLeave(forwards);
        }
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ownPress)
            waehle(row);
        break;
    default:
        QListView::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

void TListView_Wrapper::mousePressEvent(QMouseEvent* event)
{
    // The press marks a choosable row at once; choosing waits for a release on that same row.
    setFocus(Qt::MouseFocusReason);
    FGedrueckt = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const int row = indexAt(event->position().toPoint()).row();
    if (waehlbar(row)) {
        FGedrueckt = row;
        Markiere(row);
    }
    FPressedAt = event->position().toPoint();
    event->accept();
}

void TListView_Wrapper::mouseMoveEvent(QMouseEvent* event)
{
    // A movement beyond 10 px (Manhattan) makes the press a drag. Example: moving 6 right and 5
    // down is 11, so no choice.
    if (FGedrueckt >= 0 && (event->position().toPoint() - FPressedAt).manhattanLength() > kClickSlop)
        FGedrueckt = -1;
    event->accept();
}

void TListView_Wrapper::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = indexAt(event->position().toPoint()).row();
    const int pressed = std::exchange(FGedrueckt, -1);
    event->accept();
    // Choosing needs a left release on the row that was pressed and that row still marked.
    if (event->button() == Qt::LeftButton && row >= 0 && row == pressed && row == Markiert())
        waehle(row);
}
