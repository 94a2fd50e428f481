#pragma once

#include "commands/boxes.h"

// The program's boxes behind the interface the layers below reach them through.
class CZQBoxService final : public IZQBoxes {
public:
    // Worker thread only.
    QString Meldung(const ZQMeldungRequest& request) override;
    QString Eingabe(const ZQEingabeRequest& request) override;
    QString Auswahl(const ZQAuswahlRequest& request) override;
    // Any thread.
    bool IsOpen() const override;
};
