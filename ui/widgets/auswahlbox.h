#pragma once

#include "ui/widgets/auswahl.h"
#include "ui/widgets/box.h"

#include <QPointer>

// The selection box: a selection control in list display inside a box. It answers the
// key of the chosen entry, "*AC_NO_VALUE*" for the "no value" row, or "CANCEL". The
// search field always shows; the box never shrinks while the list is filtered. Main
// thread.
class CZQAuswahlBox : public CZQBoxOverlayed {
public:
    // liste: selection data; eintrag: the key to mark; suche: the search to start with;
    // cancelText: the cancel button's caption (empty: the language text "CANCEL").
    CZQAuswahlBox(const QString& titel, const QString& liste, const QString& eintrag, const QString& suche,
                  const QString& cancelText);

    CZQAuswahl* AuswahlListe() const { return FAuswahlListe; }
    CZQButton* AbbruchButton() const { return FAbbruchButton; }
    void SetSucheImmerSichtbar(bool on) { FSucheImmerSichtbar = on; }
    // How many entries the data hold (after expansion).
    qsizetype Eintraege() const { return FEintraege; }

    bool BoxOnKeyUp(QKeyEvent* event) override;
    // A selection control whose server searches keeps the box where it is and gets the
    // box's searches instead (AuswSnap).
    void SetSnapToCtrl(QWidget* control) override;
    CZQAuswahl* AuswSnap() const { return FAuswSnap; }

private:
    void ersteAnzeige();
    void sucheWeitergeben(const QString& text);

    // Read once at creation; the control takes them over when the box first shows.
    ZQAuswahlDaten FDaten;
    QString FEintrag;
    QString FSuche;
    bool FSucheImmerSichtbar = true;
    qsizetype FEintraege = 0;
    double FLetzteHoehe = 0;
    QPointer<CZQAuswahl> FAuswahlListe;
    QPointer<CZQAuswahl> FAuswSnap;
    CZQButton* FAbbruchButton = nullptr;
};

// Worker thread only: asks the user to choose (the command AUSWAHL); the key, the
// "no value" key, "CANCEL" or "!RELEASE!". spezial: the options CANCEL_TEXT and
// SNAP_CTRL.
QString ZQBox_Auswahl(const QString& titel, const QString& liste, const QString& eintrag, const QString& suche,
                      const QString& spezial);
