#pragma once

#include <QString>

// A message box as the server or the program asks it.
struct ZQMeldungRequest {
    QString titel;
    QString text;
    // The buttons and flags, e.g. "YESNO", "SYSTEM,OK".
    QString buttons;
    // The picture key ("I", "?", ...), empty for none.
    QString bild;
    // The button Enter presses, 0 for none.
    int standard = 0;
};

// An input box: the user types one value.
struct ZQEingabeRequest {
    QString titel;
    QString text;
    QString format;
    // The value the field starts with.
    QString wert;
    QString prompt;
};

// A selection box: the user picks one entry of a list.
struct ZQAuswahlRequest {
    QString titel;
    // Selection data (entries followed by their separator, or "*ZQCOMP*" and its form).
    QString liste;
    // The key to mark.
    QString eintrag;
    // The search text to start with.
    QString suche;
    // "CANCEL_TEXT" and "SNAP_CTRL" as an option string.
    QString spezial;
};

// The boxes that ask the user, as the layers below the user interface reach them. Each
// question blocks until the user answered and returns the answer text; it is asked on a
// task, never on the main thread.
class IZQBoxes {
public:
    virtual ~IZQBoxes() = default;
    // The answer key ("YES", "NO", "OK", "CANCEL", ...) or "!RELEASE!".
    virtual QString Meldung(const ZQMeldungRequest& request) = 0;
    // The typed value, "CANCEL" or "!RELEASE!".
    virtual QString Eingabe(const ZQEingabeRequest& request) = 0;
    // The chosen key, "*AC_NO_VALUE*", "CANCEL" or "!RELEASE!".
    virtual QString Auswahl(const ZQAuswahlRequest& request) = 0;
    // A box waits for the user. Any thread.
    virtual bool IsOpen() const = 0;
};
