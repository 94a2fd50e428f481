/*
 * Builds the demo server's application as a list of packets and answers the events the client
 * reports back. DemoApplication creates and fills two windows from object descriptions, each a
 * field list joined by Description, then shows the start window and ends with a pause marker that
 * PausePacket writes and PauseOf reads back. DemoEvent splits an event text into fields and maps a
 * popup search, a window's own event or a control of either window to the packets to send;
 * DemoFollowUp turns the client's answer to a message box or input prompt into a text change on
 * the start window.
 */
#include "server/demoapp.h"

#include "protocol/wire.h"
#include "server/packets.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace demo {

namespace {

// Descriptions inside a command's parameter list are field lists of their own; their
// separator never occurs in the texts.
constexpr QChar kDescSep(0x0004);

// Nine items: content, format and options go to items 4, 5 and 9, with items 6 to 8 empty.
QString text(const QString& window, const QString& name, const QString& content, const QString& format = {},
             const QString& options = {})
{
    return Description({window, u"TEXT"_s, name, content, format, QString(), QString(), QString(), options});
}

// An input with a value, its format and a prompt (items 7 to 11 empty).
QString input(const QString& window, const QString& name, const QString& value, const QString& format,
              const QString& prompt)
{
    return Description({window, u"EINGABE"_s, name, value, format, u"0"_s, prompt, QString(), QString(), QString(),
                        QString(), QString()});
}

// Six items: picture name as item 4, caption as item 5, options as item 6.
QString button(const QString& window, const QString& name, const QString& picture, const QString& caption,
               const QString& options = {})
{
    return Description({window, u"BUTTON"_s, name, picture, caption, options});
}

// A selection control: the value, the entries (a field list ending in U+009B), options.
QString auswahl(const QString& window, const QString& name, const QString& value, const QStringList& entries,
                const QString& options)
{
    // The entries are joined with wire::ListEntrySep into a single item, so one description
    // carries the whole list.
    return Description({window, u"AUSWAHL"_s, name, value, wire::JoinFields(entries, wire::ListEntrySep), options});
}

QString entry(const QString& key, const QString& text)
{
    // Key, wire::ListKeySep, text; kundenwahl's first entry uses an empty key.
    return key + wire::ListKeySep + text;
}

const QStringList& firms()
{
    static const QStringList names{u"Weber GmbH"_s,      u"Schulz & Partner"_s, u"Nordlicht AG"_s,
                                   u"Becker Logistik"_s, u"Hansen Bau"_s,       u"Krüger Elektro"_s,
                                   u"Meyer & Söhne"_s,   u"Lindner IT"_s,       u"Vogt Maschinenbau"_s,
                                   u"Brandt Feinkost"_s, u"Ostsee Reisen"_s,    u"Fischer Druck"_s};
    return names;
}

const QStringList& cities()
{
    static const QStringList names{u"Hamburg"_s, u"Bremen"_s,    u"Kiel"_s,      u"Lübeck"_s,  u"Hannover"_s,
                                   u"Rostock"_s, u"Flensburg"_s, u"Oldenburg"_s, u"Schwerin"_s};
    return names;
}

// Customer r (1 to CustomerRows), made up but always the same.
QString customerNumber(int r)
{
    // Row 1 gives KD4701, row 20 gives KD4720.
    return u"KD"_s + QString::number(4700 + r);
}
QString customerFirm(int r)
{
    // The 12 names repeat; past row 12 a number r / 12 + 1 is appended. Example: row 12 gives the
    // first name without suffix, row 13 the second name with " 2", row 25 the second name with "
    // 3".
    return firms().at(r % firms().size()) +
           (r > firms().size() ? u" "_s + QString::number(r / firms().size() + 1) : QString());
}
QString customerCity(int r)
{
    // Steps through the nine cities five at a time: row 1 gets index 5, row 2 index 1, row 3 index
    // 6.
    return cities().at((r * 5) % cities().size());
}

// The customers whose number, firm or city hold every word of the search, as entries
// with the city as their second line; at most 50.
QStringList customersMatching(const QString& search)
{
    // Matching ignores case and word order; an empty or blank search has no words, so every
    // customer matches and the first 50 rows come back.
    const QStringList words = search.toLower().split(u' ', Qt::SkipEmptyParts);
    QStringList found;
    // Stops once 50 hits are found; later rows are not looked at.
    for (int r = 1; r <= CustomerRows && found.size() < 50; ++r) {
        const QString haystack = (customerNumber(r) + u' ' + customerFirm(r) + u' ' + customerCity(r)).toLower();
        if (std::all_of(words.cbegin(), words.cend(), [&haystack](const QString& w) { return haystack.contains(w); }))
            found.append(entry(customerNumber(r), customerFirm(r) + QChar(0x008B) + customerCity(r)));
    }
    // An empty result still yields one entry, under the key *AC_NO_RESULTS*, so the list is never
    // empty.
    if (found.isEmpty())
        found.append(entry(u"*AC_NO_RESULTS*"_s, u"Kein Kunde gefunden"_s));
    return found;
}

// The product list: header rows per group, two-line entries with pictures and badges.
QStringList products()
{
    // Separates an entry's first line from its second; productName cuts at it to find the name.
    const QChar detail(0x008B);
    return {
        entry(u"*AC_HEADER*"_s, u"Büro"_s),
        entry(u"P100"_s, u"{IP_32_LIST}Ordner A4, blau"_s + detail + u"Karton mit 10 Stück"_s),
        entry(u"P101"_s, u"{BADGE:2}{IP_32_LIST}Kopierpapier"_s + detail + u"500 Blatt, 80 g/m²"_s),
        entry(u"P102"_s, u"{IP_32_LIST}Kugelschreiber"_s + detail + u"Packung mit 20 Stück"_s),
        entry(u"*AC_HEADER*"_s, u"Technik"_s),
        entry(u"P200"_s, u"{BADGE:5}{IP_32_INFORMATION}Dockingstation"_s + detail + u"USB-C, zwei Bildschirme"_s),
        entry(u"P201"_s, u"{IP_32_INFORMATION}Headset"_s + detail + u"Kabellos, mit Ladeschale"_s),
        entry(u"P202"_s, u"{IP_32_INFORMATION}Tastatur"_s + detail + u"Deutsches Layout"_s),
        entry(u"*AC_HEADER*"_s, u"Service"_s),
        entry(u"P300"_s, u"{IP_32_HELP}Einrichtung vor Ort"_s + detail + u"Pauschal, bis zwei Stunden"_s),
        entry(u"P301"_s, u"{IP_32_HELP}Wartungsvertrag"_s + detail + u"Zwölf Monate"_s),
    };
}

QString productName(const QString& key)
{
    // products() is rebuilt on every call; the key must match up to the separator, so P10 does not
    // match P101. The text after the key is cut to its first line and then after the last closing
    // brace, dropping the picture and badge tags: P101 gives Kopierpapier. A key not found is
    // returned as it is.
    for (const QString& e : products())
        if (e.startsWith(key + wire::ListKeySep))
            return e.section(wire::ListKeySep, 1).section(QChar(0x008B), 0, 0).section(u'}', -1);
    return key;
}

} // namespace

// The caller puts each object type's items in their fixed positions, empty items included.
QString Description(const QStringList& items)
{
    return wire::JoinFields(items, kDescSep);
}

QStringList CustomerTable(const QString& window)
{
    // Four people and five states; "aktiv" is listed twice, so it comes up twice as often.
    static const QStringList people{u"E. Mustermann"_s, u"J. Petersen"_s, u"A. Yilmaz"_s, u"M. Nowak"_s};
    static const QStringList states{u"aktiv"_s, u"aktiv"_s, u"Angebot offen"_s, u"Rückruf"_s, u"ruht"_s};
    const QStringList headers{u"Kunde"_s,     u"Firma"_s, u"Ort"_s, u"Umsatz (EUR)"_s, u"Letzte Bestellung"_s,
                              u"Betreuung"_s, u"Status"_s};
    // ROWS counts the header row too, so the grid has CustomerRows + 1 rows; COLUMNS is 7,
    // matching the seven headers and the seven widths in the width list.
    QStringList d{
        Description({window, u"GRIDBOX"_s, u"tabelle"_s, u"1"_s, u"Alle Kunden"_s, u"10;22;14;14;14;14;12;"_s,
                     u"ROWS="_s + QString::number(CustomerRows + 1) + u";COLUMNS="_s + QString::number(headers.size()) +
                         u";FIXROWS=1;FIXCOLUMNS=1;OBJBREITE=3;OBJHOEHE=60;RESIZABLE;"_s})};
    // Header cells kopf1 to kopf7 come first, then each row's seven cells in header order, then
    // GRID_ENDE.
    for (int c = 0; c < headers.size(); ++c)
        d.append(text(window, u"kopf"_s + QString::number(c + 1), headers.at(c), u"B"_s));
    for (int r = 1; r <= CustomerRows; ++r) {
        const QString row = u"z"_s + QString::number(r) + u"_"_s;
        // Made up, but always the same: the table looks alike on every start.
        const int revenue = (r * 7919) % 250000 + 1200;
        const QString amount = QLocale(QLocale::German).toString(revenue) + u",00"_s;
        const QString date = QDate(2026, 1, 1).addDays((r * 37) % 340).toString(u"dd.MM.yyyy"_s);
        d.append(text(window, row + u"nr"_s, customerNumber(r), u"B"_s));
        d.append(text(window, row + u"firma"_s, customerFirm(r)));
        d.append(text(window, row + u"ort"_s, customerCity(r)));
        d.append(text(window, row + u"umsatz"_s, amount, u"R"_s));
        d.append(text(window, row + u"datum"_s, date, u"C"_s));
        d.append(text(window, row + u"betreuung"_s, people.at((r * 3) % people.size())));
        d.append(text(window, row + u"status"_s, states.at((r * 11) % states.size())));
    }
    d.append(Description({window, u"GRID_ENDE"_s, u"tabelle_ende"_s}));
    return d;
}

QStringList DemoApplication()
{
    // These window names are the first item of every description and the prefix DemoEvent reads
    // from an event source, such as Start_kundenwahl.
    const QString start = u"Start"_s;
    const QString kunden = u"Kunden"_s;
    const QString lb(wire::LineSep);
    const QStringList welcome{
        Description({start, u"TITEL"_s, u"titel"_s, u"Willkommen bei pelmora"_s}),
        text(start, u"intro"_s,
             u"Dies ist die Anwendung des mitgelieferten Demo-Servers. Der Server beschreibt die Fenster, "
             u"der Client baut sie aus seinen eigenen Steuerelementen."_s,
             u"C"_s, u"TEXT_BREIT"_s),
        text(start, u"info"_s, u"Klicken Sie auf einen Knopf, tippen Sie einen Wert, drücken Sie F5 oder Escape."_s,
             u"C"_s, u"TEXT_BREIT"_s),
        button(start, u"aufgaben"_s, u"IP_32_LIST"_s, u"Aufgaben"_s, u"BADGE=3;TAB"_s),
        button(start, u"kunden"_s, u"IP_32_INFORMATION"_s, u"Kunden"_s, u"TAB"_s),
        button(start, u"hilfe"_s, u"IP_32_HELP"_s, u"Hilfe"_s, u"TAB"_s),
        button(start, u"abmelden"_s, u"IP_32_CANCEL"_s, u"Abmelden"_s, u"TAB"_s),
        Description({start, u"GRUPPEBOX"_s, u"kontakt"_s, u"OBJBREITE=2;"_s, u"Ihr Kontakt"_s, u"1"_s}),
        text(start, u"name"_s, u"Erika Mustermann"_s, u"B"_s),
        text(start, u"rolle"_s, u"Kundenbetreuung, Standort Nord"_s),
        text(start, u"telefon"_s, u"Telefon: 040 123 456"_s),
        text(start, u"mail"_s, u"E-Mail: erika.mustermann@example.org"_s),
        Description({start, u"SWITCH"_s, u"benachrichtigen"_s, u"Benachrichtigungen"_s, QString(), QString(), QString(),
                     QString(), u"J"_s}),
        Description({start, u"GRUPPEBOX_ENDE"_s, u"kontakt_ende"_s}),
        Description({start, u"VERTGRUPPEBOX"_s, u"heute"_s, QString(), u"Heute"_s, u"1"_s}),
        text(start, u"termin1"_s, u"09:30  Abstimmung Lieferplan"_s),
        text(start, u"termin2"_s, u"13:00  Rückruf Firma Weber"_s),
        text(start, u"termin3"_s, u"16:15  Angebot prüfen"_s),
        Description({start, u"VERTGRUPPEBOX_ENDE"_s, u"heute_ende"_s}),
        Description({start, u"GRUPPE"_s, u"notizen_zeile"_s}),
        Description({start, u"TEXT_FELD"_s, u"notizen"_s,
                     u"Notizen"_s + lb + u"- Lieferung 4711 ist unterwegs"_s + lb +
                         u"- Rechnung 2026-118 wurde bezahlt"_s + lb + u"- Neue Preisliste ab Januar"_s + lb +
                         u"- Messe im März: Stand reservieren"_s + lb + u"- Jahresgespräch vorbereiten"_s,
                     QString(), QString(), QString(), QString(), u"MAXZEILEN=4"_s}),
        Description({start, u"GRUPPEBOX"_s, u"auftrag"_s, u"OBJBREITE=2;"_s, u"Neuer Auftrag"_s, u"1"_s}),
        text(start, u"betrag_text"_s, u"Betrag (EUR)"_s),
        input(start, u"betrag"_s, u"1234.5"_s, u"#,##0.00"_s, u"Betrag"_s),
        text(start, u"termin_text"_s, u"Liefertermin"_s),
        input(start, u"termin"_s, u"20261218"_s, u"DATUM"_s, u"TT.MM.JJJJ"_s),
        text(start, u"kunde_text"_s, u"Kundennummer"_s),
        input(start, u"kunde"_s, u"KD4711"_s, u"AA-0000"_s, u"Kundennummer"_s),
        // The customer from the server's search: the popup shows the first ones and asks
        // the server for every search typed in it.
        text(start, u"kundenwahl_text"_s, u"Kunde"_s),
        auswahl(start, u"kundenwahl"_s, QString(),
                QStringList{wire::ListKeySep + u"{IP_32_LIST}Kunde suchen"_s} + customersMatching(QString()).mid(0, 20),
                u"QUERY_TEXT=Kunde suchen;SEARCHLIST;"_s),
        text(start, u"produkt_text"_s, u"Produkt"_s),
        auswahl(start, u"produkt"_s, u"P101"_s, products(), u"ART=LISTE;"_s),
        text(start, u"notiz_text"_s, u"Lieferhinweis"_s),
        Description({start, u"EINGABE_FELD"_s, u"notiz"_s, u"Bitte vor 10 Uhr liefern"_s + lb + u"Tor 3"_s, QString(),
                     u"500"_s, u"Hinweis für den Fahrer"_s, QString(), QString(), QString(), QString(),
                     u"MAXZEILEN=4;"_s}),
        button(start, u"speichern"_s, QString(), u"Speichern"_s, u"TAB"_s),
        button(start, u"name_aendern"_s, QString(), u"Name ändern"_s, u"TAB"_s),
        text(start, u"echo"_s, QString()),
        text(start, u"antwort_meldung"_s, QString()),
        text(start, u"antwort_eingabe"_s, QString()),
        Description({start, u"GRUPPEBOX_ENDE"_s, u"auftrag_ende"_s}),
        Description({start, u"GRUPPE"_s, u"hinweis_zeile"_s}),
        Description({start, u"BILD"_s, u"hinweis_bild"_s, u"IP_32_EXCLAMATION"_s, QString()}),
        text(start, u"hinweis"_s, u"Die neue Preisliste gilt ab dem 1. Januar. Bitte offene Angebote vorher prüfen."_s),
    };
    // A title, a hint, the grid, and the back button after the grid's end.
    QStringList customers{
        Description({kunden, u"TITEL"_s, u"titel"_s, u"Kunden"_s}),
        text(kunden, u"k_info"_s,
             u"Kopfzeile und Kundennummer bleiben stehen, während die Tabelle rollt. Die Spaltenränder der "
             u"Kopfzeile lassen sich ziehen."_s,
             u"C"_s, u"TEXT_BREIT"_s),
    };
    customers += CustomerTable(kunden);
    customers.append(button(kunden, u"zurueck"_s, u"IW_ZQ_NAVI_ZURUECK_64"_s, u"Zurück"_s, u"TAB"_s));
    // Each window is created before its objects are sent, and the start window is shown only once
    // both windows exist.
    return {
        // The start window has no back button; the customers go back to it.
        CommandPacket(u"FENSTER_ERSTELLEN"_s, {start, u"pelmora - Start"_s, u"NOCLOSE"_s}),
        CommandPacket(u"FENSTER_OBJEKTE_ERSTELLEN"_s, welcome),
        CommandPacket(u"FENSTER_ERSTELLEN"_s, {kunden, u"Kunden"_s, QString()}),
        CommandPacket(u"FENSTER_OBJEKTE_ERSTELLEN"_s, customers),
        // The status cleared: the start screen gives way to the windows.
        CommandPacket(u"STATUS"_s, {QString()}),
        CommandPacket(u"FENSTER_ANZEIGEN"_s, {start}),
        CommandPacket(u"OBJEKT_SET_FOKUS"_s, {start, u"kunden"_s}),
        // A status while the application "loads"; then it waits for the user.
        CommandPacket(u"STATUS"_s, {u"Aufträge werden geladen..."_s}),
        PausePacket(1000),
        CommandPacket(u"STATUS"_s, {QString()}),
    };
}

// A marker in the packet list rather than a command; PauseOf recognises it.
QString PausePacket(int ms)
{
    return u"#PAUSE:"_s + QString::number(ms);
}

std::optional<int> PauseOf(const QString& packet)
{
    // A packet without the prefix gives nullopt; after the seven-character prefix a non-number
    // also gives nullopt, while a negative number passes. Example: "#PAUSE:1000" gives 1000.
    if (!packet.startsWith(u"#PAUSE:"_s))
        return std::nullopt;
    bool ok = false;
    const int ms = packet.mid(7).toInt(&ok);
    return ok ? std::optional<int>(ms) : std::nullopt;
}

namespace {

// Changes the content of an object of the start window.
QString show(const QString& name, const QString& text)
{
    // Sends one INHALT item, key and text joined by wire::KeyValueSep, to the named object of the
    // Start window.
    return CommandPacket(u"OBJEKT_AENDERN"_s,
                         {u"Start"_s, name, wire::JoinFields({u"INHALT"_s + wire::KeyValueSep + text}, QChar(0x0006))});
}

// The field names of the start window as the user reads them.
QString fieldLabel(const QString& name)
{
    if (name == u"betrag"_s)
        return u"Betrag"_s;
    if (name == u"termin"_s)
        return u"Liefertermin"_s;
    if (name == u"kunde"_s)
        return u"Kundennummer"_s;
    if (name == u"notiz"_s)
        return u"Lieferhinweis"_s;
    return name;
}

// An event the active window itself sent: "FENSTER:" window ":" what.
QStringList windowEvent(const QString& window, const QString& what)
{
    // Back navigation is answered only for the Kunden window: Start is shown again and the focus
    // returns to its kunden button.
    if (what == u"*NAVI:BACK"_s && window == u"Kunden"_s)
        return {CommandPacket(u"FENSTER_ANZEIGEN"_s, {u"Start"_s}),
                CommandPacket(u"OBJEKT_SET_FOKUS"_s, {u"Start"_s, u"kunden"_s})};
    // F5 is tested before the general function-key case so it gets its own answer.
    if (what.startsWith(u"*FTASTE:F5@"_s))
        return {show(u"info"_s, u"Aktualisiert um "_s + QTime::currentTime().toString(u"HH:mm:ss"_s))};
    if (what.startsWith(u"*FTASTE:"_s)) {
        // Example: "*FTASTE:F4@betrag" gives key F4 and field betrag; without an @ the field is
        // empty and the message names only the key.
        const QString key = what.mid(8).section(u'@', 0, 0);
        const QString field = what.section(u'@', 1);
        return {show(u"info"_s, u"Taste "_s + key + (field.isEmpty() ? QString() : u" im Feld "_s + field))};
    }
    return {};
}

} // namespace

// Dispatches on the first field: a popup search, a window's own event, or an object event named
// window_name. Button names are checked before the value cases, and an unknown window or name
// yields no packets.
QStringList DemoEvent(const QString& daten)
{
    // Not every event text ends with the separator (a window's own events do not).
    const QStringList fields = daten.split(wire::FieldSep);
    // value() gives an empty string for a missing field, so a text without separators fills only
    // source.
    const QString source = fields.value(0);
    // A search typed into a selection's popup: "**ACSEARCH**" {02} name {03} text {02}.
    if (source == u"**ACSEARCH**"_s) {
        // Example: field 1 holds AUSWBOX_Start_kundenwahl, wire::ErrorSep and "kiel"; the prefix
        // is stripped for the name check and put back on the answer, so the reply goes to the
        // popup when the search came from there.
        QString control = fields.value(1).section(wire::ErrorSep, 0, 0);
        const QString search = fields.value(1).section(wire::ErrorSep, 1);
        const bool popup = control.startsWith(u"AUSWBOX_"_s);
        if (popup)
            control.remove(0, 8);
        if (control != u"Start_kundenwahl"_s)
            return {};
        // The matches replace the control's entries as one AC_WERTE item, entries joined by
        // wire::ListEntrySep.
        const QString item = wire::JoinFields(
            {u"AC_WERTE"_s + wire::KeyValueSep + wire::JoinFields(customersMatching(search), wire::ListEntrySep)},
            QChar(0x0006));
        return {CommandPacket(u"OBJEKT_AENDERN"_s,
                              {u"Start"_s, (popup ? u"AUSWBOX_"_s : QString()) + u"kundenwahl"_s, item})};
    }
    if (source.startsWith(u"FENSTER:"_s)) {
        // Only the first colon after the window name splits: "Kunden:*FTASTE:F5@x" gives window
        // Kunden and "*FTASTE:F5@x", colons kept.
        const QString rest = source.mid(8);
        return windowEvent(rest.section(u':', 0, 0), rest.section(u':', 1));
    }
    // Only the first underscore splits, so Start_name_aendern gives window Start and name
    // name_aendern.
    const QString window = source.section(u'_', 0, 0);
    const QString name = source.section(u'_', 1);
    const QString value = fields.value(1);
    // The customer window's back button takes the same path as its back navigation.
    if (window == u"Kunden"_s && name == u"zurueck"_s)
        return windowEvent(window, u"*NAVI:BACK"_s);
    if (window != u"Start"_s)
        return {};
    if (name == u"aufgaben"_s)
        return {show(u"info"_s, u"Offene Aufgaben: Lieferplan abstimmen, Rückruf Weber, Angebot prüfen"_s)};
    if (name == u"kunden"_s)
        return {CommandPacket(u"FENSTER_ANZEIGEN"_s, {u"Kunden"_s}),
                CommandPacket(u"OBJEKT_SET_FOKUS"_s, {u"Kunden"_s, u"zurueck"_s})};
    if (name == u"hilfe"_s)
        return {CommandPacket(u"MELDUNG"_s, {u"Hilfe"_s,
                                             u"Die Fenster beschreibt der Server; pelmora baut sie und meldet, was "
                                             u"Sie tun. F4 geht zurück, Escape beendet die Sitzung."_s,
                                             u"OK"_s, u"0"_s, u"I"_s})};
    if (name == u"abmelden"_s)
        return {CommandPacket(u"RELEASE"_s, {u"Abgemeldet"_s, u"Sie haben sich abgemeldet. Bis bald!"_s})};
    if (name == u"speichern"_s)
        return {CommandPacket(
            u"MELDUNG"_s, {u"Neuer Auftrag"_s, u"Soll der Auftrag gespeichert werden?"_s, u"YESNO"_s, u"1"_s, u"?"_s})};
    if (name == u"name_aendern"_s)
        return {CommandPacket(u"EINGABE"_s,
                              {u"Rückfrage"_s, u"Wer hat den Auftrag angenommen?"_s, QString(), QString(), u"Name"_s})};
    // Three fields mean name, value and the empty field after the final separator, so the event
    // carries a value.
    if (name == u"kundenwahl"_s && fields.size() >= 3)
        return {show(u"echo"_s, value.isEmpty() ? u"Kein Kunde gewählt."_s : u"Kunde: "_s + value)};
    if (name == u"produkt"_s && fields.size() >= 3)
        return {show(u"echo"_s, u"Produkt: "_s + productName(value))};
    if (name == u"benachrichtigen"_s)
        return {
            show(u"echo"_s, value == u"1"_s ? u"Benachrichtigungen sind an."_s : u"Benachrichtigungen sind aus."_s)};
    // "name" {02} value {02}: a value the user typed.
    if (fields.size() >= 3)
        return {show(u"echo"_s, u"Eingegeben: "_s + fieldLabel(name) + u" = "_s + value)};
    return {};
}

// Gets the command that asked and the client's answer; YES and NO are translated, any other answer
// is shown as sent, and other commands yield nothing.
QStringList DemoFollowUp(const QString& command, const QString& answer)
{
    if (command == u"MELDUNG"_s) {
        const QString said = answer == u"YES"_s ? u"Ja"_s : answer == u"NO"_s ? u"Nein"_s : answer;
        return {show(u"antwort_meldung"_s, u"Speichern? Ihre Antwort: "_s + said)};
    }
    if (command == u"EINGABE"_s) {
        // Both spellings of the empty-answer marker count as no name; CANCEL means the prompt was
        // dismissed.
        const QString who = answer == u"<leer>"_s || answer == u"<LEER>"_s ? u"(niemand)"_s
                            : answer == u"CANCEL"_s                        ? u"(abgebrochen)"_s
                                                                           : answer;
        return {show(u"antwort_eingabe"_s, u"Angenommen von: "_s + who)};
    }
    return {};
}

} // namespace demo
