// The selection control: its displays, its data and value, the search and the rules of
// choosing.

#include "ui/widgets/auswahl.h"

#include "core/diagnostics/language.h"
#include "protocol/wire.h"
#include "ui/model/layout.h"
#include "ui/widgets/auswahlbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The share of the window's height a list without a limit may take.
constexpr double kMaxHoeheAnteil = 0.8;

} // namespace

// The query button is made here and exists for the whole life of the control; the list and search
// field are made later, by ensureListe, and only once a list display is needed.
CZQAuswahl::CZQAuswahl(QWidget* parent) : CZQCtrl_Base(parent), FQueryButton(new CZQButton(this))
{
    ZQ_SetStyleName(u"Auswahl"_s);
    // Moving between the parts (search field, list) is no leaving.
    FZQFocus.NeedExitDelay = true;
    FQueryButton->SetIgnoreMinHoehe(true);
    FQueryButton->ZQ_SetAlign(TZQAlign::Top);
    FQueryButton->setFocusPolicy(Qt::ClickFocus);
    // Clicking the query button opens the popup box; openPopup returns at once while a box is
    // already open.
    FQueryButton->OnButtonClick = [this](CZQButton*) { openPopup(); };
    ZQ_AddChild(FQueryButton);
    // The parts' names follow the control's name so they stay findable by it; the list is renamed
    // only once it exists, and the search field keeps the name ensureListe gave it.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        FQueryButton->setObjectName(name + u"_querybt"_s);
        if (FListView)
            FListView->setObjectName(name + u"_liste"_s);
    });
    // Nothing is shown yet: the first apply runs zeigeAnzeige, which picks the query button or the
    // list.
    ZQ_NeedApplyChanges();
}

CZQAuswahl::~CZQAuswahl()
{
    // An open popup is answered and goes with its waiting task.
    if (FQueryAuswahl)
        FQueryAuswahl->SetBoxAntwort(u"!RELEASE!"_s);
    ZQTask_Beenden(FTask_AuswahlPopup, PopupEndeMs);
    // The box is deleted here because the queued answer handler cannot reach a control that is
    // gone; that handler finds its weak box pointer null and skips the deletion.
    if (FQueryAuswahl) {
        FQueryAuswahl->DeleteBox();
        delete FQueryAuswahl.data();
    }
}

// --- data and value ---------------------------------------------------------------------

void CZQAuswahl::SetZQ_Data(const QString& data)
{
    // Encoded data is decoded, split into fields and then takes the same path as a list of
    // entries.
    ZQ_Data_Set_Liste(wire::SplitFields(wire::DecodeParameterBlock(data)));
}

void CZQAuswahl::ZQ_Data_Set_Liste(const QStringList& entries)
{
    // Read first: a list that cannot be read leaves the control as it was.
    SetZQ_Daten(ZQAuswahl_FromEntries(entries));
}

void CZQAuswahl::SetZQ_Daten(ZQAuswahlDaten daten)
{
    FDaten = std::move(daten);
    // An open popup showed the old rows: it is answered, and its task lets it go.
    if (FQueryAuswahl)
        FQueryAuswahl->SetBoxAntwort(u"!RELEASE!"_s);
    // Only flags are set here; the reload itself happens in ZQ_ValueApplyChanges, so several
    // setters in a row cost one reload.
    FDataChanged = true;
    FValueChanged = true;
    // Rows have arrived, so ZQ_DoResize counts the list's rows again instead of treating it as
    // empty.
    FWartetAufDaten = false;
    ZQ_NeedApplyChanges();
    ZQ_NeedResize();
}

QString CZQAuswahl::ZQ_Data() const
{
    return FDaten.Text();
}

const ZQAuswahlDaten& CZQAuswahl::Daten() const
{
    return FDaten;
}

void CZQAuswahl::ZQ_Data_Update(const QString& update)
{
    // When the list holds current rows, the update goes through its model, and the delegate
    // forgets only the rows that changed; FDaten is then read back so both agree. With
    // FDataChanged set, the list is reloaded anyway, so only FDaten is updated.
    if (FListView && !FDataChanged) {
        const QList<qsizetype> changed = FListView->Quelle()->Update(update);
        FListView->Delegate()->Vergessen(changed);
        FDaten = FListView->Quelle()->Daten();
    } else {
        ZQAuswahl_Update(FDaten, update);
    }
    // An open popup's list receives the same update.
    if (FQueryAuswahl && FQueryAuswahl->AuswahlListe())
        FQueryAuswahl->AuswahlListe()->ZQ_Data_Update(update);
    // The chosen entry's text may be among them.
    FValueChanged = true;
    ZQ_NeedApplyChanges();
    ZQ_NeedResize();
}

void CZQAuswahl::SetZQ_Value(const QString& value)
{
    // An unchanged value is skipped unless a display update is already pending.
    if (value == FValue && !FValueChanged)
        return;
    FValue = value;
    FValueChanged = true;
    ZQ_NeedApplyChanges();
    // In Automatic mode an empty value shows the list and a set one shows the query button, so the
    // value can change the display and its height.
    if (FECAuswahl.AnzeigeArt == TZQAuswahl_AnzeigeArt::Automatic)
        ZQ_NeedResize();
    if (FQueryAuswahl && FQueryAuswahl->AuswahlListe())
        FQueryAuswahl->AuswahlListe()->SetZQ_Value(value);
}

// --- displays ---------------------------------------------------------------------------

void CZQAuswahl::SetZQ_AuswahlAnzeige(const QString& art)
{
    const QString upper = art.toUpper();
    // Case is ignored, and any other text gives Query: "liste" gives Liste, "auto" gives
    // Automatic, and "" or "xyz" give Query.
    FECAuswahl.AnzeigeArt = upper == u"LISTE"_s  ? TZQAuswahl_AnzeigeArt::Liste
                            : upper == u"AUTO"_s ? TZQAuswahl_AnzeigeArt::Automatic
                                                 : TZQAuswahl_AnzeigeArt::Query;
    FDataChanged = true;
    FValueChanged = true;
    ZQ_NeedApplyChanges();
    ZQ_NeedResize();
}

bool CZQAuswahl::ListeAngezeigt() const
{
    switch (FECAuswahl.AnzeigeArt) {
    case TZQAuswahl_AnzeigeArt::Liste:
        return true;
    case TZQAuswahl_AnzeigeArt::Automatic:
        // Automatic shows the list only while nothing is chosen.
        return FValue.isEmpty();
    case TZQAuswahl_AnzeigeArt::Query:
        break;
    }
    return false;
}

void CZQAuswahl::SetQueryText(const QString& text)
{
    FECAuswahl.QueryText = text;
    FValueChanged = true;
    ZQ_NeedApplyChanges();
}

void CZQAuswahl::SetQueryBild(const QString& bild)
{
    FECAuswahl.QueryBild = bild;
    FValueChanged = true;
    ZQ_NeedApplyChanges();
}

QString CZQAuswahl::queryText() const
{
    // An empty query text falls back to the language text.
    return FECAuswahl.QueryText.isEmpty() ? ZQSprache_GetText(u"AUSWAHL_QUERY"_s) : FECAuswahl.QueryText;
}

void CZQAuswahl::ensureListe()
{
    // The parts are made once; later calls return at once.
    if (FListView)
        return;
    FSuchEingabe = new QLineEdit(this);
    FSuchEingabe->setObjectName(objectName() + u"_suche"_s);
    FSuchEingabe->setPlaceholderText(ZQSprache_GetText(u"SEARCH_PLS"_s));
    // Both parts start hidden; zeigeAnzeige and ZQ_DoResize decide when each shows.
    FSuchEingabe->hide();
    FListView = new TListView_Wrapper(this);
    FListView->setObjectName(objectName() + u"_liste"_s);
    FListView->hide();
    FListView->SearchBox = FSuchEingabe;
    // The list asks whether the search field is shown through this callback, since that follows
    // from the last ZQ_DoResize.
    FListView->SearchBoxShown = [this] { return FSuchfeldSichtbar; };
    FListView->FOnItemSelected = [this](const QString& key) { Waehle(key); };
    FListView->OnLeave = [this](bool forwards) { ZQ_Focus_Next(forwards); };
    ZQ_AddChild(FSuchEingabe);
    ZQ_AddChild(FListView);
    // Only textEdited is watched, which Qt emits for user edits only, so setText in
    // SetZQ_Suche_Text and clear in ResetFilter start no search.
    connect(FSuchEingabe, &QLineEdit::textEdited, this, [this](const QString& text) { sucheGeaendert(text); });
}

void CZQAuswahl::zeigeAnzeige()
{
    const bool liste = ListeAngezeigt();
    // The list must exist before it can be compared with the current display.
    if (liste)
        ensureListe();
    QWidget* neu = liste ? static_cast<QWidget*>(FListView) : FQueryButton;
    // With the display unchanged, nothing is hidden and the focus stays where it is.
    if (neu == FAnzeigeCtrl)
        return;
    // The focus is checked before anything is hidden; hiding the focused part would lose it, and
    // the new display receives it instead.
    const bool hadFocus = EU_Ctrl_FocusedChild(this) != nullptr;
    FQueryButton->setVisible(!liste);
    if (FListView) {
        FListView->setVisible(liste);
        if (!liste)
            FSuchEingabe->hide();
    }
    // The query button fills the control; the list keeps the frame's gap.
    ZQ_Frame().SetRandAbstand(liste ? -1 : 0);
    FAnzeigeCtrl = neu;
    // After a switch, both flags are set so the newly shown part is loaded and filled in the same
    // apply.
    FDataChanged = true;
    FValueChanged = true;
    ZQ_NeedResize();
    if (hadFocus)
        EU_Ctrl_Focus(u"|CZQAuswahl.zeigeAnzeige"_s, neu);
}

void CZQAuswahl::ZQ_ValueApplyChanges()
{
    // The order is fixed: the display first, since the list may only exist after it; then the
    // rows; then the value, which needs loaded rows to mark.
    zeigeAnzeige();
    // A list that is not shown is not loaded; FDataChanged stays set until it is.
    if (FDataChanged && ListeAngezeigt())
        ladeListe();
    if (FValueChanged)
        zeigeWert();
}

void CZQAuswahl::ladeListe()
{
    // The colours are read from the control's style on every load, with the given defaults; misses
    // are not recorded.
    ZQAuswahlFarben farben;
    farben.text = ZQStyle_Farbe(ZQ_StyleGet(u"Text_Farbe"_s, u"000 000 000"_s, false));
    farben.headerText = ZQStyle_Farbe(ZQ_StyleGet(u"HeaderText_Farbe"_s, u"31 187 166"_s, false));
    farben.fill = ZQStyle_Farbe(ZQ_StyleGet(u"Item_FuellFarbe"_s, u"255 255 220"_s, false));
    farben.fill2 = ZQStyle_Farbe(ZQ_StyleGet(u"Item_FuellFarbe2"_s, u"255 255 250"_s, false));
    FListView->Delegate()->SetFarben(farben);
    FListView->Quelle()->SetDaten(FDaten);
    // New rows keep the search the field shows, so that field and list agree.
    if (!ServerSucht())
        FListView->Filter()->SetSuche(FSuchEingabe->text());
    FListView->scrollToTop();
    FDataChanged = false;
    // Reloaded rows lose their mark, so the value is flagged for zeigeWert to mark it again.
    FValueChanged = true;
}

void CZQAuswahl::zeigeWert()
{
    // The flag is cleared first; a load below sets it again, and it is then cleared once more.
    FValueChanged = false;
    const qsizetype at = FDaten.IndexOf(FValue);
    // With server search, the chosen entry's raw fields and separator are kept so that ZQ_DoExit
    // can reduce the data to that one entry.
    if (ServerSucht() && at >= 0)
        FSearchEintrag = FDaten.eintraege.at(at).raw + wire::ListEntrySep;
    if (!ListeAngezeigt()) {
        // A style with a look for query buttons gives it; else the caption reads from the left.
        TZQStyleState query;
        query.StyleName = u"Query_Button"_s;
        ZQ_StyleUpdateState(query, false, false);
        // An unstyled Query_Button class leaves StyleZusatz empty; then the button keeps its own
        // style, and only its caption is aligned left.
        if (!query.StyleZusatz.isEmpty())
            FQueryButton->ZQ_SetStyleName(query.StyleName);
        else
            FQueryButton->ZQ_Text().SetAusrichtung(u"L"_s);
        FQueryButton->SetZQ_Value(ZQAuswahl_AnzeigeText(FDaten, FValue, FECAuswahl.QueryBild, queryText()));
        return;
    }
    // The list may not have been made or loaded yet (a choice before the first frame).
    if (!FListView || FDataChanged) {
        ensureListe();
        ladeListe();
        FValueChanged = false;
    }
    // The chosen row must be there to be marked: a filter that hides it goes (the text
    // typed stays in the field).
    if (!FValue.isEmpty() && !ServerSucht() && !FListView->MarkiereKey(FValue))
        FListView->Filter()->SetSuche(QString());
    // An empty value marks the no-value row if the rows have one; when the key is not found, no
    // row is marked.
    if (!FListView->MarkiereKey(FValue.isEmpty() ? AuswahlNoValueKey : FValue))
        FListView->Markiere(-1);
}

// --- layout -----------------------------------------------------------------------------

double CZQAuswahl::verfuegbareHoehe() const
{
    // A height the parent (or the box) decides is the limit; in a flow the control takes
    // what it needs.
    if ((ZQ_ParentDecidesHeight() || FAuswInBox) && FZQBase.ResizeHoehe > 0)
        return FZQBase.ResizeHoehe;
    // With MaxHoehe the limit is 0.8 of the window in layout units: a window 1000 px high at scale
    // 2 gives 400.
    if (FECAuswahl.MaxHoehe && window())
        return kMaxHoeheAnteil * window()->height() / ZQ_Scale();
    // Zero means no limit, and callers treat it so.
    return 0;
}

bool CZQAuswahl::suchfeldZeigen(double zeilenHoehe) const
{
    if (SucheImmerSichtbar || ServerSucht())
        return true;
    const double verfuegbar = verfuegbareHoehe();
    // Without a known limit, the field appears only when it is forced to always show or the server
    // is searching.
    return verfuegbar > 0 && zeilenHoehe > verfuegbar;
}

double CZQAuswahl::ZQ_DoResize()
{
    // The result is the control's height in layout units; the query display takes the button's
    // height plus the padding.
    const double scale = ZQ_Scale();
    const QMarginsF m = ZQ_Padding();
    const double inner = EU_Ctrl_InnerWidth(this, FZQBase.ResizeBreite);
    if (!ListeAngezeigt()) {
        const double h = FQueryButton->ZQ_Resize(inner, -1);
        FQueryButton->ZQ_Move(m.left(), m.top());
        FQueryButton->ZQ_SetSize(inner, h);
        return m.top() + h + m.bottom();
    }
    // The rows wrap at the list's width: it takes that width before they are measured.
    ZQ_PlaceInLayoutUnits(FListView, scale, m.left(), m.top(), inner, std::max(1.0, FListView->height() / scale));
    const double rand = m.top() + m.bottom();
    // While server rows are awaited, the list counts as empty, so the control shrinks to the
    // search field.
    const double zeilen = FWartetAufDaten ? 0 : FListView->ZeilenHoehe() / scale;
    // Whether the rows fit is a matter of all of them: a search that leaves a few must
    // not take away the field it is typed in.
    FSuchfeldSichtbar = !FSuchEingabe->text().isEmpty() || suchfeldZeigen(rand + FListView->ZeilenHoehe(true) / scale);
    const double suche = FSuchfeldSichtbar ? FSuchEingabe->sizeHint().height() / scale : 0;
    FSuchEingabe->setVisible(FSuchfeldSichtbar);
    double hoehe = rand + suche + zeilen;
    if (const double verfuegbar = verfuegbareHoehe(); verfuegbar > 0)
        hoehe = std::min(hoehe, verfuegbar);
    if (FSuchfeldSichtbar)
        ZQ_PlaceInLayoutUnits(FSuchEingabe, scale, m.left(), m.top(), inner, suche);
    ZQ_PlaceInLayoutUnits(FListView, scale, m.left(), m.top() + suche, inner, std::max(0.0, hoehe - rand - suche));
    return hoehe;
}

int CZQAuswahl::GetScrollBounds() const
{
    // Without a shown list nothing scrolls, so every edge reports as reached.
    constexpr int everyBound = ZQAtTop | ZQAtLeft | ZQAtBottom | ZQAtRight;
    if (!ListeAngezeigt() || !FListView)
        return everyBound;
    return ZQ_VerticalScrollBounds(FListView->verticalScrollBar());
}

void CZQAuswahl::ZQ_ScrollByWheel(QWheelEvent* event)
{
    // Wheel events go to the list's scroll bar only while it is shown; otherwise they are dropped.
    if (ListeAngezeigt() && FListView)
        QApplication::sendEvent(FListView->verticalScrollBar(), event);
}

// --- search -----------------------------------------------------------------------------

bool CZQAuswahl::ZQ_Suche_Sichtbar() const
{
    return FSuchfeldSichtbar;
}

void CZQAuswahl::SetZQ_Suche_Sichtbar(bool visible)
{
    SetSucheImmerSichtbar(visible);
}

void CZQAuswahl::SetSucheImmerSichtbar(bool on)
{
    SucheImmerSichtbar = on;
    ZQ_NeedResize();
}

QString CZQAuswahl::ZQ_Suche_Text() const
{
    return FSuchEingabe ? FSuchEingabe->text() : QString();
}

void CZQAuswahl::SetZQ_Suche_Text(const QString& text)
{
    ensureListe();
    // The text is kept only where the field can show; otherwise it becomes empty, so a hidden
    // field filters nothing: "abc" with a hidden field and no server search leaves the filter
    // empty.
    FSuchEingabe->setText(FSuchfeldSichtbar || SucheImmerSichtbar || ServerSucht() ? text : QString());
    if (!ServerSucht())
        FListView->Filter()->SetSuche(FSuchEingabe->text());
    // FSearchValue keeps the text for server searches and for the next popup.
    FSearchValue = FSuchEingabe->text();
    FValueChanged = true;
    ZQ_NeedApplyChanges();
    ZQ_NeedResize();
}

void CZQAuswahl::ResetFilter()
{
    if (!FListView)
        return;
    // With server search, the field keeps its text, because the server's rows match it; only the
    // local filter is cleared.
    if (!ServerSucht())
        FSuchEingabe->clear();
    FListView->Filter()->SetSuche(QString());
    ZQ_NeedResize();
}

void CZQAuswahl::SetZQ_OnSearchChanged(std::function<void(CZQAuswahl*, const QString&)> callback)
{
    FEC_OnSearchChanged = std::move(callback);
    // Setting a callback forces the search field visible and makes the popup snap to the control;
    // clearing it leaves both as they were.
    if (FEC_OnSearchChanged) {
        SucheImmerSichtbar = true;
        FSnap_AuswahlPopUp = true;
    }
    ZQ_NeedResize();
}

void CZQAuswahl::SetAuswInBox(bool on)
{
    FAuswInBox = on;
    // Inside a box the control does not pass the focus on.
    FZQFocus.FocusNextDisabled = on;
}

void CZQAuswahl::sucheGeaendert(const QString& text)
{
    // Any edit removes the mark, since the marked row may be filtered away.
    FListView->Markiere(-1);
    if (!ServerSucht()) {
        FListView->Filter()->SetSuche(text);
        ZQ_NeedResize();
        return;
    }
    // The list waits for the server's rows; until then only the search field shows.
    FSearchValue = text;
    FWartetAufDaten = true;
    ZQ_NeedResize();
    // The server is asked later, through FTaskSearchChanged, not on every keystroke; sucheSenden
    // reads FSearchValue then, so it sends the latest text.
    FTaskSearchChanged.CallOnce(u"CZQAuswahl.SearchChanged"_s, SucheNachAenderungMs, [this] { sucheSenden(); });
}

void CZQAuswahl::sucheSenden()
{
    SucheAnServer(FSearchValue);
}

void CZQAuswahl::SucheAnServer(const QString& text)
{
    // The text is converted by ZQAuswahl_SuchText; without a callback nothing is sent.
    if (FEC_OnSearchChanged)
        FEC_OnSearchChanged(this, ZQAuswahl_SuchText(text));
}

bool CZQAuswahl::suchfeldTaste(QKeyEvent* event)
{
    // A hidden field swallows its keys: true makes eventFilter accept and stop them.
    if (!FSuchfeldSichtbar)
        return true;
    // Only key releases act; presses reach the field as usual.
    if (event->type() != QEvent::KeyRelease)
        return false;
    // A released key brings a waiting server search closer.
    if (FTaskSearchChanged.IsActive())
        FTaskSearchChanged.CallOnce(u"CZQAuswahl.SearchChanged"_s, SucheNachTasteMs, [this] { sucheSenden(); });
    const int key = event->key();
    const bool intoList = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_PageDown ||
                          key == Qt::Key_End || key == Qt::Key_Down;
    // Enter, Return, PageDown, End and Down move into the list, but only when it shows and has
    // visible rows; otherwise the key stays with the field.
    if (!intoList || !ListeAngezeigt() || FListView->Filter()->rowCount() == 0)
        return false;
    FListView->setFocus(Qt::OtherFocusReason);
    // The chosen row is marked, or else the first row that can be chosen.
    if (FListView->Markiert() < 0 && !FListView->MarkiereKey(FValue))
        FListView->Markiere(FListView->ErsteWaehlbare());
    return true;
}

// --- choosing and focus -----------------------------------------------------------------

void CZQAuswahl::Waehle(const QString& key)
{
    // Outside a box, a choice moves the focus on.
    waehle(key, !FAuswInBox);
}

void CZQAuswahl::waehle(const QString& key, bool fokusWeiter)
{
    // Header and no-results rows, and keys that cannot be chosen, change nothing and reach no
    // callback.
    if (key == AuswahlHeaderKey || key == AuswahlNoResultsKey || !ZQAuswahl_KeyWaehlbar(key))
        return;
    const QString value = key == AuswahlNoValueKey ? QString() : key;
    // Guarded because the apply, the focus move and the callback may delete the control.
    const QPointer<CZQAuswahl> self(this);
    // With AutoReset the value stays as it was, and only the callback receives the choice.
    if (!FECAuswahl.AutoReset) {
        FValue = value;
        FValueChanged = true;
        // With server search the choice is applied at once, so FSearchEintrag holds the chosen
        // entry before the focus leaves and ZQ_DoExit uses it.
        if (ServerSucht() && !FAuswInBox)
            ZQ_ValueApplyChanges();
    }
    ZQ_ApplyChanges();
    // A pending resize runs now, so the size is right before the focus moves.
    if (HasState(TZQBaseState::tzqbs_needResize))
        ZQ_ResizeNow(false);
    if (fokusWeiter)
        ZQ_Focus_Next(true);
    if (self && ZQ_OnValueChanged)
        ZQ_OnValueChanged(this, value);
}

void CZQAuswahl::ZQ_DoFocus()
{
    // A pending apply runs first, so the parts exist and the chosen display is in place.
    if (HasState(TZQBaseState::tzqbs_NeedApplyChanges))
        ZQ_ApplyChanges();
    if (FSuchEingabe)
        FSuchEingabe->setReadOnly(false);
    // The part last focused, recorded in eventFilter, takes the focus back while visible;
    // otherwise the search field, when FSearchFirstFokus holds and it shows, else the current
    // display.
    QWidget* target = FLetzterTeil;
    if (!target || !target->isVisible()) {
        const bool suche = FSearchFirstFokus && ListeAngezeigt() && FSuchfeldSichtbar;
        target = suche ? static_cast<QWidget*>(FSuchEingabe) : FAnzeigeCtrl.data();
    }
    if (!target)
        return;
    if (target == FSuchEingabe) {
        FSuchEingabe->deselect();
        // The cursor goes to the end of the text, with nothing selected.
        FSuchEingabe->setCursorPosition(static_cast<int>(FSuchEingabe->text().size()));
    } else if (target == FListView && !FListView->hasFocus() && FListView->Markiert() < 0) {
        // A list entered without a mark marks the chosen row, or else the first row that can be
        // chosen.
        if (!FListView->MarkiereKey(FValue))
            FListView->Markiere(FListView->ErsteWaehlbare());
    }
    EU_Ctrl_Focus(u"|CZQAuswahl.ZQ_DoFocus"_s, target);
}

void CZQAuswahl::ZQ_DoExit(QObject*)
{
    // The field is read-only while the control has no focus.
    if (FSuchEingabe)
        FSuchEingabe->setReadOnly(true);
    if (ListeAngezeigt() && FValue.isEmpty() && FListView)
        FListView->Markiere(-1);
    // What the server found stays only with the chosen entry.
    if (ServerSucht() && !FAuswInBox && !FQueryAuswahl && !FSearchEintrag.isEmpty() && FSearchEintrag != FDaten.Text())
        ZQ_Data_Set_Liste(wire::SplitFields(FSearchEintrag));
}

bool CZQAuswahl::eventFilter(QObject* watched, QEvent* event)
{
    const bool part = watched == FSuchEingabe || watched == FListView;
    // Each part that gains focus is remembered for ZQ_DoFocus.
    if (part && event->type() == QEvent::FocusIn)
        FLetzterTeil = static_cast<QWidget*>(watched);
    if (watched == FSuchEingabe && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        suchfeldTaste(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return CZQCtrl_Base::eventFilter(watched, event);
}

// --- popup ------------------------------------------------------------------------------

CZQAuswahlBox* CZQAuswahl::Popup() const
{
    return FQueryAuswahl;
}

void CZQAuswahl::SetZQ_QueryData(const QString& data)
{
    // Without an open popup list the data is ignored.
    if (!FQueryAuswahl || !FQueryAuswahl->AuswahlListe())
        return;
    FQueryAuswahl->AuswahlListe()->SetZQ_Data(data);
    FQueryAuswahl->ZQ_NeedResize();
}

void CZQAuswahl::openPopup()
{
    // Only one popup is open at a time.
    if (FQueryAuswahl)
        return;
    // With the server searching, the popup starts where the last search in it ended.
    const bool frueher = ServerSucht() && !FSearchOrigData.isEmpty();
    // The box receives the caption, the rows, the chosen value and the search text to start from.
    auto* box = new CZQAuswahlBox(queryText(), frueher ? FSearchOrigData : FDaten.Text(), FValue,
                                  frueher ? FSearchValue : QString(), QString());
    box->setObjectName(objectName() + u"_popup"_s);
    if (FSnap_AuswahlPopUp)
        box->SetSnapToCtrl(this);
    FQueryAuswahl = box;
    // An earlier popup task is ended before a new one starts.
    ZQTask_Beenden(FTask_AuswahlPopup, 10);
    // Both held weakly: the control or the box may go while the task waits.
    const QPointer<CZQAuswahl> self(this);
    const QPointer<CZQBox> weakBox(box);
    const std::shared_ptr<ZQBoxShared> shared = box->Shared();
    // The task waits for the answer; the handler runs back on the main thread, deletes the box and
    // calls popupAntwort, each only while its object still exists.
    FTask_AuswahlPopup = ZQTask_NeuerTask(
        u"CZQAuswahl.AuswahlPopup"_s,
        [self, weakBox, shared] {
            const QString answer = CZQBox::WarteAufBoxAntwort_Async(weakBox, shared);
            ZQTask_QueueToMain(u"CZQAuswahl.AuswahlPopup|Antwort"_s, [self, weakBox, answer] {
                if (weakBox) {
                    weakBox->DeleteBox();
                    weakBox->deleteLater();
                }
                if (self)
                    self->popupAntwort(answer);
            });
        },
        {}, false, 0);
}

void CZQAuswahl::popupAntwort(const QString& answer)
{
    CZQAuswahlBox* box = FQueryAuswahl;
    // The field is cleared first, so a new popup can open from within the answer's handling.
    FQueryAuswahl = nullptr;
    // The popup's search text and rows are remembered for the next popup and for the data set
    // below.
    if (ServerSucht() && box && box->AuswahlListe()) {
        FSearchValue = box->AuswahlListe()->ZQ_Suche_Text();
        FSearchOrigData = box->AuswahlListe()->ZQ_Data();
    }
    // Cancel and release choose nothing, but the remembered search is kept.
    if (answer == u"CANCEL"_s || answer == u"!RELEASE!"_s)
        return;
    if (ServerSucht() && !FSearchOrigData.isEmpty())
        SetZQ_Data(FSearchOrigData);
    // The focus moves on once, after the box gave it back.
    const QPointer<CZQAuswahl> self(this);
    // The choice does not move the focus itself; FPopupFokus moves it once, PopupFokusMs later.
    waehle(answer, false);
    if (self && !FAuswInBox)
        FPopupFokus.CallOnce(u"CZQAuswahl.AuswahlPopup|Fokus"_s, PopupFokusMs, [this] { ZQ_Focus_Next(true); });
}
