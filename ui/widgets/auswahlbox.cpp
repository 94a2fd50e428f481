#include "ui/widgets/auswahlbox.h"

#include "core/diagnostics/language.h"
#include "ui/model/auswahldata.h"
#include "ui/widgets/auswahl.h"
#include "ui/widgets/objctrl.h"

#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// The cancel button is at most this wide.
constexpr double kAbbruchBreite = 150;

} // namespace

CZQAuswahlBox::CZQAuswahlBox(const QString& titel, const QString& liste, const QString& eintrag, const QString& suche,
                             const QString& cancelText)
    : CZQBoxOverlayed(titel.isEmpty() ? ZQSprache_GetText(u"CHOOSE_OPT"_s) + u':' : titel), FEintrag(eintrag),
      FSuche(suche)
{
    setObjectName(u"AuswahlBox"_s);
    BoxArt = ZQSprache_GetText(u"AUSWAHLLISTE"_s);
    // Read once here: a list that cannot be read fails before anything shows, and a long
    // one (counted after expansion) announces that it is being built.
    FDaten = ZQAuswahl_Parse(liste);
    FEintraege = FDaten.eintraege.size();
    if (FEintraege >= ZQAuswahl_LadestatusAb)
        SetShowStatus(true);
    FAbbruchButton = NeuerFooterButton(
        u"CANCEL"_s, (cancelText.isEmpty() ? ZQSprache_GetText(u"CANCEL"_s) : cancelText) + u" (F4)"_s);
    FAbbruchButton->setFocusPolicy(Qt::NoFocus);
    FAbbruchButton->ZQ_Text().SetAusrichtung(u"C"_s);
    FAbbruchButton->ZQ_Text().SetZeilenBegrenzung(1);

    OnFirstShow = [this] { ersteAnzeige(); };
    OnBoxShown = [this] {
        if (!FAuswahlListe)
            return;
        SetFirstFocus(FAuswahlListe);
        FAuswahlListe->SetZQ_Suche_Text(FSuche);
        FAuswahlListe->ZQ_ApplyChanges();
    };
    OnResizeInhalt = [this](double width, double available) {
        if (!FAuswahlListe)
            return 0.0;
        const double h = FAuswahlListe->ZQ_Resize(width, available);
        const QMarginsF pad = BoxInhalt()->ZQ_Padding();
        FAuswahlListe->ZQ_Move(pad.left(), pad.top());
        FAuswahlListe->ZQ_SetSize(width, h);
        // Filtering must not make the box jump.
        FLetzteHoehe = std::max(FLetzteHoehe, h);
        return FLetzteHoehe;
    };
    OnResizeFooter = [this](double width) {
        // The footer is as high as its one button.
        const double w = std::min(kAbbruchBreite, width);
        const double h = FAbbruchButton->ZQ_Resize(w, -1);
        FAbbruchButton->ZQ_SetSize(w, h);
        FAbbruchButton->ZQ_Move((width - w) / 2, 0);
        return h;
    };
}

void CZQAuswahlBox::ersteAnzeige()
{
    auto* auswahl = new CZQAuswahl(BoxInhalt());
    auswahl->setObjectName(objectName() + u"_Auswahl"_s);
    auswahl->SetAuswInBox(true);
    auswahl->SetZQ_Daten(std::move(FDaten));
    auswahl->SetZQ_Value(FEintrag);
    auswahl->SetZQ_AuswahlAnzeige(u"LISTE"_s);
    auswahl->SetSucheImmerSichtbar(FSucheImmerSichtbar);
    auswahl->ZQ_OnValueChanged = [this](CZQAuswahl*, const QString& key) {
        SetBoxAntwort(key.isEmpty() ? AuswahlNoValueKey : key);
    };
    if (FAuswSnap) {
        auswahl->SetZQ_OnSearchChanged([this](CZQAuswahl*, const QString& text) { sucheWeitergeben(text); });
    }
    auswahl->show();
    FAuswahlListe = auswahl;
    FDaten = {};
}

void CZQAuswahlBox::SetSnapToCtrl(QWidget* control)
{
    FSucheImmerSichtbar = false;
    if (auto* auswahl = dynamic_cast<CZQAuswahl*>(control); auswahl && auswahl->ServerSucht()) {
        FAuswSnap = auswahl;
        return;
    }
    CZQBoxOverlayed::SetSnapToCtrl(control);
}

void CZQAuswahlBox::sucheWeitergeben(const QString& text)
{
    if (!FAuswSnap)
        return;
    FSuche = text;
    // For the length of the call the control is named as the popup's list: the server
    // reads the search as one from the popup and answers with its rows. The name comes
    // back however the call ends.
    const QPointer<CZQAuswahl> snap(FAuswSnap);
    const QString name = snap->objectName();
    struct NameBack {
        QPointer<CZQAuswahl> control;
        QString name;
        ~NameBack()
        {
            if (control)
                control->setObjectName(name);
        }
    } back{snap, name};
    snap->setObjectName(u"AUSWBOX_"_s + name);
    snap->SucheAnServer(text);
}

bool CZQAuswahlBox::BoxOnKeyUp(QKeyEvent* event)
{
    return AnswerCancelKey(event) || CZQBoxOverlayed::BoxOnKeyUp(event);
}

QString ZQBox_Auswahl(const QString& titel, const QString& liste, const QString& eintrag, const QString& suche,
                      const QString& spezial)
{
    const ZQAuswahlSpezial options = ZQAuswahl_Spezial(spezial);
    return ZQBox_Ask(u"ZQBox_Auswahl"_s, [&] {
        auto* box = new CZQAuswahlBox(titel, liste, eintrag, suche, options.cancelText);
        // Only a control of the window the user sees can hold the box.
        CZQObjCtrl* ctrl = CZQObjCtrl::Instance();
        QWidget* active = ctrl ? ctrl->GetActiveWindow() : nullptr;
        if (active && !options.snapCtrl.isEmpty() && options.snapCtrl.startsWith(active->objectName()))
            if (QWidget* control = CZQObjCtrl::GetObjektByName(options.snapCtrl, active))
                box->SetSnapToCtrl(control);
        return box;
    });
}
