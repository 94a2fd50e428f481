/*
 * FakeBoxes stands in for IZQBoxes so a test decides each box's answer through onMeldung,
 * onEingabe or onAuswahl. An unset function falls back to a fixed reply, and IsOpen reports
 * whatever the test puts into open.
 */
#pragma once

#include "commands/boxes.h"

#include <functional>

// Boxes that answer through the test's functions; an empty function answers "OK".
struct FakeBoxes final : IZQBoxes {
    std::function<QString(const ZQMeldungRequest&)> onMeldung;
    std::function<QString(const ZQEingabeRequest&)> onEingabe;
    std::function<QString(const ZQAuswahlRequest&)> onAuswahl;
    bool open = false;

    QString Meldung(const ZQMeldungRequest& request) override
    {
        return onMeldung ? onMeldung(request) : QStringLiteral("OK");
    }
    QString Eingabe(const ZQEingabeRequest& request) override
    {
        return onEingabe ? onEingabe(request) : QStringLiteral("OK");
    }
    // An unset onAuswahl answers "CANCEL", not "OK" like the other two boxes.
    QString Auswahl(const ZQAuswahlRequest& request) override
    {
        return onAuswahl ? onAuswahl(request) : QStringLiteral("CANCEL");
    }
    bool IsOpen() const override { return open; }
};
