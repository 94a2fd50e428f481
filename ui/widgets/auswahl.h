#pragma once

#include "ui/widgets/auswahlliste.h"
#include "ui/widgets/button.h"

#include <QPointer>

#include <functional>

class CZQAuswahlBox;
class QLineEdit;

// The selection control: the user picks one entry of a list the server supplies, from a
// button that carries the choice (query display) or from the list itself with a search
// field (list display). The search filters locally, or hands the typed text to the
// server when the server searches itself. Main thread.

enum class TZQAuswahl_AnzeigeArt { Query, Liste, Automatic };

struct RZQAuswahl {
    TZQAuswahl_AnzeigeArt AnzeigeArt = TZQAuswahl_AnzeigeArt::Query;
    QString QueryBild = QStringLiteral("IP_32_LIST");
    QString QueryText; // empty: the language text "AUSWAHL_QUERY"
    // A choice is reported but not kept: the control acts as a menu.
    bool AutoReset = false;
    // Without a height limit the list may take 80 % of the window's height.
    bool MaxHoehe = false;
};

class CZQAuswahl : public CZQCtrl_Base, public IZQCtrl_Value, public IZQCtrl_ScrollBounds {
public:
    explicit CZQAuswahl(QWidget* parent = nullptr);
    ~CZQAuswahl() override;

    // How long a search text waits before it goes to the server: after a change, and
    // after the last key released in the search field.
    static constexpr int SucheNachAenderungMs = 1000;
    static constexpr int SucheNachTasteMs = 400;
    // After a choice in the popup the focus moves on this much later; a destroyed control
    // waits this long for its popup's task.
    static constexpr int PopupFokusMs = 100;
    static constexpr int PopupEndeMs = 500;

    // --- data and value --------------------------------------------------------------
    // Selection data (see ZQAuswahl_Parse); throws for data that cannot be a list.
    void SetZQ_Data(const QString& data);
    // The entries, each followed by U+009B.
    QString ZQ_Data() const;
    void ZQ_Data_Set_Liste(const QStringList& entries);
    // Data read already (a box that counted them).
    void SetZQ_Daten(ZQAuswahlDaten daten);
    // Replaces entries by key or appends them (KEY U+009C TEXT items).
    void ZQ_Data_Update(const QString& update);
    const ZQAuswahlDaten& Daten() const;

    // The chosen key; setting another one shows it at the next application.
    void SetZQ_Value(const QString& value) override;
    QString GetZQ_Value() const override { return FValue; }

    // "LISTE": list display, "AUTO": the list until something is chosen, else the query
    // button.
    void SetZQ_AuswahlAnzeige(const QString& art);
    TZQAuswahl_AnzeigeArt AnzeigeArt() const { return FECAuswahl.AnzeigeArt; }
    // The display in use now (the list in automatic display while nothing is chosen).
    bool ListeAngezeigt() const;
    RZQAuswahl& Einstellungen() { return FECAuswahl; }
    void SetQueryText(const QString& text);
    void SetQueryBild(const QString& bild);

    // --- search ----------------------------------------------------------------------
    bool ZQ_Suche_Sichtbar() const;
    void SetZQ_Suche_Sichtbar(bool visible);
    QString ZQ_Suche_Text() const;
    // Setting the text while the field is hidden clears it; an empty text shows every row.
    void SetZQ_Suche_Text(const QString& text);
    // Clears the search text (unless the server searches) and shows every row.
    void ResetFilter();
    void SetSucheImmerSichtbar(bool on);
    void SetSearchFirstFokus(bool on) { FSearchFirstFokus = on; }
    void SetSnap_AuswahlPopUp(bool on) { FSnap_AuswahlPopUp = on; }
    bool Snap_AuswahlPopUp() const { return FSnap_AuswahlPopUp; }
    // The control lives in a selection box: no focus move after a choice.
    void SetAuswInBox(bool on);

    // The user chose an entry: (this, key); the empty key for "no value".
    std::function<void(CZQAuswahl*, const QString& value)> ZQ_OnValueChanged;
    // The server searches: (this, search text). Setting it keeps the search field shown
    // and attaches the popup to the control.
    void SetZQ_OnSearchChanged(std::function<void(CZQAuswahl*, const QString& text)> callback);
    bool ServerSucht() const { return bool(FEC_OnSearchChanged); }
    // Hands a search text to the server search callback now.
    void SucheAnServer(const QString& text);
    // The server's answer to a search in the popup: new rows for the popup's list.
    void SetZQ_QueryData(const QString& data);
    // The popup list the query button opened, while it is open.
    CZQAuswahlBox* Popup() const;

    // A key the list reported: the rules of choosing.
    void Waehle(const QString& key);

    // The parts, for the boxes and tests.
    CZQButton* QueryButton() const { return FQueryButton; }
    TListView_Wrapper* Liste() const { return FListView; }
    QLineEdit* SuchFeld() const { return FSuchEingabe; }

    // In list display the list's own scrolling: the window scrolls on once the list is at
    // its top or bottom.
    int GetScrollBounds() const override;
    void ZQ_ScrollByWheel(QWheelEvent* event) override;

protected:
    void openPopup();
    void waehle(const QString& key, bool fokusWeiter);
    void popupAntwort(const QString& answer);
    double ZQ_DoResize() override;
    void ZQ_DoFocus() override;
    void ZQ_DoExit(QObject* sender) override;
    void ZQ_ValueApplyChanges() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureListe();
    void zeigeAnzeige();
    void ladeListe();
    void zeigeWert();
    void sucheGeaendert(const QString& text);
    void sucheSenden();
    // zeilenHoehe: the frame border and every row; whether the search field shows.
    bool suchfeldZeigen(double zeilenHoehe) const;
    bool suchfeldTaste(QKeyEvent* event);
    double verfuegbareHoehe() const;
    QString queryText() const;

    CZQButton* FQueryButton;
    TListView_Wrapper* FListView = nullptr;
    QLineEdit* FSuchEingabe = nullptr;
    RZQAuswahl FECAuswahl;
    ZQAuswahlDaten FDaten;
    QString FValue;
    bool FValueChanged = true;
    bool FDataChanged = true;
    bool FSuchfeldSichtbar = false;
    bool SucheImmerSichtbar = false;
    bool FSearchFirstFokus = true;
    bool FSnap_AuswahlPopUp = false;
    bool FAuswInBox = false;
    bool FWartetAufDaten = false;
    QString FSearchValue;
    QString FSearchEintrag;
    QString FSearchOrigData;
    QPointer<CZQAuswahlBox> FQueryAuswahl;
    ZQTaskRef FTask_AuswahlPopup;
    std::function<void(CZQAuswahl*, const QString&)> FEC_OnSearchChanged;
    CZQTimer FTaskSearchChanged;
    CZQTimer FPopupFokus;
    QPointer<QWidget> FAnzeigeCtrl;
    // The part that had the focus last: it gets it again when the focus comes back.
    QPointer<QWidget> FLetzterTeil;
};
