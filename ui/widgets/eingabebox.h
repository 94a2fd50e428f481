#pragma once

#include "ui/widgets/box.h"

class CZQEingabe;
class CZQTextFeld;

// Asks for one typed value; answers with the value ("<leer>" for none) or "CANCEL".
// With the format "HTMLVIEWER" it only shows its text, read-only, and can only be
// closed. Main thread.
class CZQEingabeBox : public CZQBoxOverlayed {
public:
    CZQEingabeBox(const QString& titel, const QString& prompt, const QString& eingabe, const QString& format,
                  const QString& text);

    CZQEingabe* Input() const { return FEingabeInput; }
    CZQTextFeld* TextObj() const { return FEingabeText; }
    CZQButton* OkButton() const { return FOk; }
    CZQButton* CancelButton() const { return FCancel; }
    // "OK": commits what was typed and answers it.
    void Bestaetigen();

    bool BoxOnKeyUp(QKeyEvent* event) override;

private:
    CZQTextFeld* FEingabeText = nullptr;
    CZQEingabe* FEingabeInput = nullptr;
    CZQButton* FOk = nullptr;
    CZQButton* FCancel = nullptr;
};

// Worker thread only: the typed value ("<leer>" for none), "CANCEL" or "!RELEASE!".
QString ZQBox_Eingabe(const QString& titel, const QString& text, const QString& format, const QString& eingabe,
                      const QString& prompt);
