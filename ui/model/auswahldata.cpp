/*
 * Parses a selection list from its wire form into rows. Each entry holds an optional key before
 * ListKeySep, then text, an optional detail after U+008B, and leading "{BADGE:n}" or "{picture}"
 * prefixes. ZQAuswahl_FromEntries builds the list: a first entry that starts with the key
 * separator becomes the query header and the "no value" row, and only the first 12 entries decide
 * whether the list has keys and details. ZQAuswahl_Update merges rows by key,
 * ZQAuswahl_AnzeigeText picks the button caption for a value, and ZQAuswahlFilter matches typed
 * words against each row's lowercased SuchText.
 */
#include "ui/model/auswahldata.h"

#include "core/base/exceptions.h"
#include "protocol/wire.h"
#include "ui/model/objoptions.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Separates an entry's text from its detail. Caption turns it into wire::LineSep, and the parsed
// detail turns later ones into '\n'.
constexpr QChar kDetailSep{0x008B};
// Keys and details are looked for in this many entries only.
constexpr qsizetype kErkennungsEintraege = 12;
const QString kBadgePrefix = u"{BADGE:"_s;

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == wire::LineSep;
}

void chopLineBreaks(QString& text)
{
    // Only trailing breaks are removed: "ab\r\n" becomes "ab", and breaks inside the text stay.
    qsizetype end = text.size();
    while (end > 0 && isLineBreak(text.at(end - 1)))
        --end;
    text.truncate(end);
}

// Takes the "{BADGE:n}" and "{picture}" prefixes off the front of text, in any order.
void takePrefixes(QString& text, ZQAuswahlEintrag& eintrag)
{
    // Stops at the first character that is not '{' or at a '{' with no closing '}'. Example:
    // "{BADGE:3}{img}Kunde" gives badge 3, picture "img" and text "Kunde".
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos) == u'{') {
        const qsizetype close = text.indexOf(u'}', pos + 1);
        if (close < 0)
            break;
        const QStringView inner = QStringView(text).mid(pos + 1, close - pos - 1);
        if (QStringView(text).mid(pos).startsWith(kBadgePrefix)) {
            bool ok = false;
            // inner starts after the '{', so skipping kBadgePrefix.size() - 1 characters passes
            // "BADGE:". A count that is not a number or is not positive leaves the badge unset,
            // but its prefix is still removed.
            const int n = inner.mid(kBadgePrefix.size() - 1).toInt(&ok);
            if (ok && n > 0)
                eintrag.badge = std::min(n, ZQAuswahl_MaxBadge);
        } else if (!inner.isEmpty()) {
            // Empty braces "{}" are removed without setting a picture; a later picture replaces an
            // earlier one.
            eintrag.bild = inner.toString();
        }
        pos = close + 1;
    }
    text.remove(0, pos);
}

// The text part of the entry as it came: behind the key's U+009C, or all of it.
QStringView textPart(const QString& raw)
{
    const qsizetype sep = raw.indexOf(wire::ListKeySep);
    return sep < 0 ? QStringView(raw) : QStringView(raw).mid(sep + 1);
}

} // namespace

bool ZQAuswahlEintrag::Waehlbar() const
{
    // Header and NoResults rows cannot be chosen, and neither can a row whose key holds a
    // character at or below U+0005.
    return (art == Art::Eintrag || art == Art::NoValue) && ZQAuswahl_KeyWaehlbar(key);
}

QString ZQAuswahlEintrag::Caption() const
{
    // Built from raw, so the caption keeps the prefixes and shows the detail on a new line, unlike
    // text.
    QString caption = textPart(raw).toString();
    caption.replace(kDetailSep, wire::LineSep);
    chopLineBreaks(caption);
    return caption;
}

QString ZQAuswahlEintrag::SuchText() const
{
    // Lowercased, because the filter's words are lowercased too.
    return detail.isEmpty() ? text.toLower() : (text + u' ' + detail).toLower();
}

ZQAuswahlEintrag ZQAuswahl_ParseEintrag(const QString& entry)
{
    ZQAuswahlEintrag e;
    e.raw = entry;
    const qsizetype keySep = entry.indexOf(wire::ListKeySep);
    e.hatKey = keySep >= 0;
    // Without a key separator, the key is the whole entry, prefixes and detail included.
    e.key = e.hatKey ? entry.left(keySep) : entry;
    QString text = e.hatKey ? entry.mid(keySep + 1) : entry;
    // Only the first detail separator splits the entry; any later ones become line breaks inside
    // the detail.
    if (const qsizetype detailSep = text.indexOf(kDetailSep); detailSep >= 0) {
        e.detail = text.mid(detailSep + 1);
        e.detail.replace(kDetailSep, u'\n');
        chopLineBreaks(e.detail);
        text.truncate(detailSep);
    }
    takePrefixes(text, e);
    // The header mark may stand anywhere in the text; the row keeps the rest.
    if (e.key == AuswahlHeaderKey || text.contains(AuswahlHeaderKey)) {
        e.art = ZQAuswahlEintrag::Art::Header;
        e.key = AuswahlHeaderKey;
        text.remove(AuswahlHeaderKey);
    } else if (e.key == AuswahlNoResultsKey) {
        e.art = ZQAuswahlEintrag::Art::NoResults;
    } else if (e.key == AuswahlNoValueKey) {
        e.art = ZQAuswahlEintrag::Art::NoValue;
    }
    chopLineBreaks(text);
    e.text = text;
    return e;
}

ZQAuswahlDaten ZQAuswahl_FromEntries(const QStringList& entries)
{
    // An oversized list throws before any entry is parsed.
    if (entries.size() > ZQAuswahl_MaxEintraege)
        throw EZQException(u"Auswahlliste zu groß: "_s + QString::number(entries.size()) + u" Einträge (höchstens "_s +
                           QString::number(ZQAuswahl_MaxEintraege) + u")"_s);
    ZQAuswahlDaten daten;
    daten.eintraege.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& entry = entries.at(i);
        // Only the very first entry can be the query header.
        if (i == 0 && entry.startsWith(wire::ListKeySep)) {
            // The query header: its text is the button's caption while nothing is chosen,
            // and its row stands for "no value".
            QString caption = entry.mid(1);
            // "{pic}Kunden" gives the picture "pic" and the caption "Kunden"; without a closing
            // '}' the caption keeps the brace.
            if (caption.startsWith(u'{')) {
                if (const qsizetype close = caption.indexOf(u'}'); close > 0) {
                    daten.queryBild = caption.mid(1, close - 1);
                    caption.remove(0, close + 1);
                }
            }
            daten.hatQueryHeader = true;
            daten.queryText = caption;
            // The NoValue key is placed before the entry's own key separator, so this row's key is
            // AuswahlNoValueKey.
            daten.eintraege.append(ZQAuswahl_ParseEintrag(AuswahlNoValueKey + entry));
        } else {
            daten.eintraege.append(ZQAuswahl_ParseEintrag(entry));
        }
        const ZQAuswahlEintrag& e = daten.eintraege.last();
        // Keys and details count only in the first 12 entries, while pictures count in every
        // entry.
        if (i < kErkennungsEintraege) {
            daten.hasKey = daten.hasKey || e.hatKey;
            daten.mehrspaltig = daten.mehrspaltig || !e.detail.isEmpty();
        }
        // Any '{' anywhere in the entry sets mitBild, even inside a detail.
        daten.mitBild = daten.mitBild || entry.contains(u'{');
    }
    return daten;
}

ZQAuswahlDaten ZQAuswahl_Parse(const QString& data)
{
    return ZQAuswahl_FromEntries(wire::SplitFields(wire::DecodeParameterBlock(data)));
}

qsizetype ZQAuswahlDaten::IndexOf(const QString& key) const
{
    // A linear search that returns the first row with this key, or -1.
    for (qsizetype i = 0; i < eintraege.size(); ++i)
        if (eintraege.at(i).key == key)
            return i;
    return -1;
}

QString ZQAuswahlDaten::Text() const
{
    qsizetype total = 0;
    for (const ZQAuswahlEintrag& e : eintraege)
        total += e.raw.size() + 1;
    QString text;
    text.reserve(total);
    for (const ZQAuswahlEintrag& e : eintraege) {
        text += e.raw;
        text += wire::ListEntrySep;
    }
    return text;
}

QString ZQAuswahl_AnzeigeText(const ZQAuswahlDaten& daten, const QString& value, const QString& queryBild,
                              const QString& queryText)
{
    const auto lines = [](QString text) { return text.replace(kDetailSep, wire::LineSep); };
    // With no value, the header's picture wins if it is not empty, but the header's text is used
    // whenever a header exists, even when that text is empty.
    if (value.isEmpty()) {
        const QString bild = daten.hatQueryHeader && !daten.queryBild.isEmpty() ? daten.queryBild : queryBild;
        const QString text = daten.hatQueryHeader ? daten.queryText : queryText;
        return lines((bild.isEmpty() ? QString() : u'{' + bild + u'}') + text);
    }
    const qsizetype at = daten.IndexOf(value);
    if (at < 0)
        return lines(u"Unbekannter Eintrag '"_s + value + u"'"_s);
    // Without keys the value is the entry as it came.
    return daten.hasKey ? daten.eintraege.at(at).Caption() : lines(value);
}

void ZQAuswahlFilter::SetText(const QString& text)
{
    // The same text keeps the words already split.
    if (text == FText)
        return;
    FText = text;
    // Splits on single blanks and drops empty words; an empty text gives no words, so every row
    // passes.
    FWoerter = text.toLower().split(u' ', Qt::SkipEmptyParts);
}

bool ZQAuswahlFilter::PasstText(const QString& suchText) const
{
    // Each word must appear somewhere in the search text, in any order and as any substring.
    return std::all_of(FWoerter.cbegin(), FWoerter.cend(),
                       [&suchText](const QString& word) { return suchText.contains(word); });
}

QList<qsizetype> ZQAuswahl_Update(ZQAuswahlDaten& daten, const QString& update)
{
    const QStringList items = wire::SplitFields(update);
    if (items.isEmpty())
        return {};
    // One look-up table for the whole update: an update of thousands of rows must not
    // search the list once per row.
    QHash<QString, qsizetype> index;
    index.reserve(daten.eintraege.size());
    // Filling the table from the back lets the lowest index win for a duplicate key, matching
    // IndexOf.
    for (qsizetype i = daten.eintraege.size() - 1; i >= 0; --i)
        index.insert(daten.eintraege.at(i).key, i);
    QList<qsizetype> changed;
    QSet<qsizetype> seen;
    for (const QString& item : items) {
        ZQAuswahlEintrag e = ZQAuswahl_ParseEintrag(item);
        qsizetype at = index.value(e.key, -1);
        if (at < 0) {
            // The size limit is checked only when a new row is appended.
            if (daten.eintraege.size() >= ZQAuswahl_MaxEintraege)
                throw EZQException(u"Auswahlliste zu groß: mehr als "_s + QString::number(ZQAuswahl_MaxEintraege) +
                                   u" Einträge"_s);
            at = daten.eintraege.size();
            index.insert(e.key, at);
            daten.eintraege.append(std::move(e));
        } else {
            daten.eintraege[at] = std::move(e);
        }
        daten.mitBild = daten.mitBild || item.contains(u'{');
        // Each touched index is listed once, in the order first seen: items with keys b, a, b give
        // the indexes of b, then a.
        if (!seen.contains(at)) {
            seen.insert(at);
            changed.append(at);
        }
    }
    return changed;
}

ZQAuswahlSpezial ZQAuswahl_Spezial(const QString& options)
{
    return {ZQOpt_Value(options, u"CANCEL_TEXT"_s), ZQOpt_Value(options, u"SNAP_CTRL"_s)};
}

QString ZQAuswahl_SuchText(const QString& typed)
{
    QString text = typed;
    // Removes every character at or below U+0005, the same range that makes a key unselectable.
    text.removeIf([](QChar c) { return c.unicode() <= 0x0005; });
    return text;
}

bool ZQAuswahl_KeyWaehlbar(const QString& key)
{
    return std::none_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() <= 0x0005; });
}
