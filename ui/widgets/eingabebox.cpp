/*
 * Asks for one value in an overlaid box. A read-only text field sits above an input control, with
 * OK and Cancel in the footer, and both are placed by resize callbacks. Confirming first commits
 * whatever was typed into the input and only then answers with the wire value. An empty value is
 * answered as "<leer>".
 */
#include "ui/widgets/eingabebox.h"

#include "core/diagnostics/language.h"
#include "ui/widgets/eingabe.h"
#include "ui/widgets/textfeld.h"

#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

CZQEingabeBox::CZQEingabeBox(const QString& titel, const QString& prompt, const QString& eingabe, const QString& format,
                             const QString& text)
    : CZQBoxOverlayed(titel)
{
    setObjectName(u"EingabeBox"_s);
    BoxArt = ZQSprache_GetText(u"INPUTBOX"_s);
    // The viewer gets no input and no OK button, but always gets a text field, even for an empty
    // text.
    const bool viewer = format == u"HTMLVIEWER"_s;
    if (!text.isEmpty() || viewer) {
        FEingabeText = new CZQTextFeld(BoxInhalt());
        FEingabeText->setObjectName(objectName() + u"_Text"_s);
        FEingabeText->ZQ_Text().SetText(text);
        FEingabeText->show();
    }
    // Until there is a browser pane the viewer shows its text plain and read-only: it can
    // only be closed.
    if (!viewer) {
        FOk = NeuerFooterButton(u"OK"_s, QString(BoxDefaultMarker));
        FOk->OnButtonClick = [this](CZQButton*) { Bestaetigen(); };
        FEingabeInput = new CZQEingabe(BoxInhalt());
        FEingabeInput->setObjectName(objectName() + u"_Eingabe"_s);
        FEingabeInput->SetZQ_Format(format);
        FEingabeInput->SetMehrzeiligAlwaysMax(true);
        FEingabeInput->SetMaxZeilen(15);
        FEingabeInput->SetZQ_Prompt(prompt);
        FEingabeInput->SetZQ_Value(eingabe);
        FEingabeInput->setFocusPolicy(Qt::StrongFocus);
        // Enter confirms the box; the field itself does not move the focus on.
        FEingabeInput->SetNoEnterTabOut(true);
        // Only "ENTER" answers the box, so an "EXIT" report, such as leaving the field, keeps it
        // open.
        FEingabeInput->OnValueChanged = [this](CZQEingabe*, const QString& event) {
            if (event == u"ENTER"_s)
                Bestaetigen();
        };
        FEingabeInput->show();
        SetFirstFocus(FEingabeInput);
    } else if (FEingabeText) {
        SetFirstFocus(FEingabeText);
    }
    FCancel = NeuerFooterButton(u"CANCEL"_s, QString(BoxDefaultMarker));
    // Both "HTML" and "HTMLVIEWER" widen the box's width limit.
    if (format.startsWith(u"HTML"_s))
        SetMaxDesktopBreite(1200);

    // The input keeps its natural height (-1). The text gets what is left after a 10 px gap, never
    // less than 1. For example, with 400 available and an input of 60, the text gets 330 and the
    // input is placed at the top padding plus 330 plus 10.
    OnResizeInhalt = [this](double width, double available) {
        const QMarginsF pad = BoxInhalt()->ZQ_Padding();
        double y = pad.top();
        double textHeight = 0;
        double inputHeight = 0;
        if (FEingabeInput)
            inputHeight = FEingabeInput->ZQ_Resize(width, -1);
        if (FEingabeText) {
            const double room = available - inputHeight - (FEingabeInput ? 10 : 0);
            textHeight = FEingabeText->ZQ_Resize(width, std::max(room, 1.0));
            FEingabeText->ZQ_Move(pad.left(), y);
            y += textHeight + (FEingabeInput ? 10 : 0);
        }
        if (FEingabeInput)
            FEingabeInput->ZQ_Move(pad.left(), y);
        return inputHeight + textHeight + (FEingabeText && FEingabeInput ? 10 : 0);
    };
    OnResizeFooter = [this](double width) {
        // The width is always split for two buttons, so in the viewer Cancel alone still sits at
        // the right edge.
        const double w = ZQBox_FooterButtonWidth(width, 2);
        if (FOk) {
            FOk->ZQ_Resize(w, 32);
            FOk->ZQ_SetSize(w, 32);
            FOk->ZQ_Move(0, 0);
        }
        FCancel->ZQ_Resize(w, 32);
        FCancel->ZQ_SetSize(w, 32);
        FCancel->ZQ_Move(width - w, 0);
        return 32.0;
    };
}

void CZQEingabeBox::Bestaetigen()
{
    if (!FEingabeInput)
        return;
    // What was typed but not yet committed counts; a text the formats had to correct is
    // shown first instead of being answered.
    FEingabeInput->ZQ_SendValueChanged(FEingabeInput, u"EXIT"_s);
    // A failed commit leaves the box open, so the corrected text can be checked.
    if (!FEingabeInput->SendOk())
        return;
    const QString value = FEingabeInput->GetZQ_Value();
    // An empty value gets an answer of its own, distinct from "CANCEL".
    SetBoxAntwort(value.isEmpty() ? u"<leer>"_s : value);
}

bool CZQEingabeBox::BoxOnKeyUp(QKeyEvent* event)
{
    // The cancel key is tried before the base class's key handling.
    return AnswerCancelKey(event) || CZQBoxOverlayed::BoxOnKeyUp(event);
}

QString ZQBox_Eingabe(const QString& titel, const QString& text, const QString& format, const QString& eingabe,
                      const QString& prompt)
{
    return ZQBox_Ask(u"ZQBox_Eingabe"_s, [&] { return new CZQEingabeBox(titel, prompt, eingabe, format, text); });
}
