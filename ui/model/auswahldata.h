#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Widget-free rules of the selection lists: the data the server sends, what the query
// button reads, the local search, single-entry updates and the special options of the
// selection box.

// Keys with a meaning of their own.
inline const QString AuswahlHeaderKey = QStringLiteral("*AC_HEADER*");
inline const QString AuswahlNoResultsKey = QStringLiteral("*AC_NO_RESULTS*");
inline const QString AuswahlNoValueKey = QStringLiteral("*AC_NO_VALUE*");

// A list longer than this fails like any faulty description: the server's longest pick
// lists are a few thousand entries, and every entry costs a row of the view.
inline constexpr qsizetype ZQAuswahl_MaxEintraege = 100000;
// From this many entries on, the selection box shows the loading status while it builds.
inline constexpr qsizetype ZQAuswahl_LadestatusAb = 500;
// The largest badge number an entry shows.
inline constexpr int ZQAuswahl_MaxBadge = 10;

struct ZQAuswahlEintrag {
    enum class Art { Eintrag, Header, NoResults, NoValue };

    QString raw; // the entry as it came, for the data the control hands back
    QString key; // with U+009C the part before it, else the whole entry
    bool hatKey = false;
    QString text;   // without prefixes and detail, trailing line breaks removed
    QString detail; // the second line; empty when there is none
    QString bild;   // picture name; empty when there is none
    int badge = 0;  // 0: none
    Art art = Art::Eintrag;

    // A row the user can choose: not a header or a "nothing found" row, and a key that
    // can travel in an event or an answer (no U+0000 to U+0005).
    bool Waehlbar() const;
    // What the query button shows for it: the text part as it came, prefixes and detail
    // included (the button draws the picture), U+008B as a line break.
    QString Caption() const;
    // The lower-cased text the local search looks in: what the row shows, its second
    // line included.
    QString SuchText() const;
};

struct ZQAuswahlDaten {
    QList<ZQAuswahlEintrag> eintraege;
    bool hasKey = false;      // one of the first 12 entries has a key
    bool mehrspaltig = false; // one of the first 12 entries has a detail
    bool mitBild = false;     // the data hold a "{": rows with pictures
    // A first entry that began with U+009C: the query button's caption and picture
    // while no value is chosen.
    bool hatQueryHeader = false;
    QString queryText;
    QString queryBild;

    // The entry with this key; -1 when there is none.
    qsizetype IndexOf(const QString& key) const;
    // The entries, each followed by U+009B.
    QString Text() const;
};

// Reads selection data: a field list whose last character separates the entries, or
// "*ZQCOMP*" and its compressed form. Throws EZQException for a list longer than
// ZQAuswahl_MaxEintraege, and the decoder's errors for a broken compressed block.
ZQAuswahlDaten ZQAuswahl_Parse(const QString& data);
// The same from ready entries.
ZQAuswahlDaten ZQAuswahl_FromEntries(const QStringList& entries);
// One entry as the list shows it.
ZQAuswahlEintrag ZQAuswahl_ParseEintrag(const QString& entry);

// What the query button reads for value: the chosen entry's caption, "Unbekannter
// Eintrag '<value>'" when no entry matches, or "{" queryBild "}" queryText without a value.
QString ZQAuswahl_AnzeigeText(const ZQAuswahlDaten& daten, const QString& value, const QString& queryBild,
                              const QString& queryText);

// The local search: the words of the search text, lower-cased; a row stays when every
// word occurs in its text.
class ZQAuswahlFilter {
public:
    void SetText(const QString& text);
    QString Text() const { return FText; }
    bool Aktiv() const { return !FWoerter.isEmpty(); }
    bool Passt(const ZQAuswahlEintrag& eintrag) const { return PasstText(eintrag.SuchText()); }
    // suchText: the entry's SuchText, made once for a long list.
    bool PasstText(const QString& suchText) const;

private:
    QString FText;
    QStringList FWoerter;
};

// Merges an update (a field list of KEY U+009C TEXT items) into the data: each item
// replaces the entry with its key or is appended. The indexes of the entries that
// changed or came, in order.
QList<qsizetype> ZQAuswahl_Update(ZQAuswahlDaten& daten, const QString& update);

// The special options of AUSWAHL: "CANCEL_TEXT" (the cancel button's caption) and
// "SNAP_CTRL" (the control to attach the box to).
struct ZQAuswahlSpezial {
    QString cancelText;
    QString snapCtrl;
};
ZQAuswahlSpezial ZQAuswahl_Spezial(const QString& options);

// A key that can travel in an event or an answer: no U+0000 to U+0005.
bool ZQAuswahl_KeyWaehlbar(const QString& key);

// The search text as it may go into an event: without U+0000 to U+0005.
QString ZQAuswahl_SuchText(const QString& typed);
