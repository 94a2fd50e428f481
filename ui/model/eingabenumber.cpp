/*
 * Implements the number engine. It reads wire numbers, with an optional exponent, into exact digit
 * strings, turns a number format text such as "-#,##0.00" into an RZQEingabe_Nummer, and renders
 * and edits the display form of such numbers. splitNumberText breaks a text into NumberParts, the
 * sign and the integer and fraction digits, together with a CaretPlace counted in digits. Edits
 * change the parts, and renderNumber rebuilds the text with width, padding, grouping and decimals
 * and turns the CaretPlace back into a caret position. ZQEingabe_NumberKey runs this for each key,
 * after first bringing the field text, caret and selection into display form; the wire conversions
 * use the same rendering, so wire values are clamped just as typed ones are.
 */
#include "ui/model/eingabeformat.h"

#include "ui/model/eingabeintern.h"

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using eingabe_intern::allZeros;
using eingabe_intern::caretState;
using eingabe_intern::Decimal;
using eingabe_intern::isDigit;
using eingabe_intern::selectionRange;
using eingabe_intern::withoutLeadingZeros;

namespace {

// Used for fractions only: "500" becomes "5", and "000" becomes an empty string.
QString withoutTrailingZeros(const QString& digits)
{
    qsizetype end = digits.size();
    while (end > 0 && digits.at(end - 1) == u'0')
        --end;
    return digits.left(end);
}

// Moves the decimal point by an exponent ("1.5E+2" → 150).
void shiftPoint(Decimal& d, int exponent)
{
    // Example "1.5E+2": bruch "5" is padded to "50", both digits move to ganz, giving "150", and
    // the fraction is left empty.
    if (exponent > 0) {
        if (d.bruch.size() < exponent)
            d.bruch += QString(exponent - d.bruch.size(), u'0');
        d.ganz += d.bruch.left(exponent);
        d.bruch = d.bruch.mid(exponent);
    } else if (exponent < 0) {
        // Example "1E-5": ganz "1" is padded to "00001", all five digits move into the fraction
        // and ganz becomes empty; canonical then shows "0.00001".
        const int shift = -exponent;
        if (d.ganz.size() < shift)
            d.ganz.prepend(QString(shift - d.ganz.size(), u'0'));
        d.bruch.prepend(d.ganz.right(shift));
        d.ganz.chop(shift);
    }
}

// ---------------------------------------------------------------------------------------
// Number engine

struct NumberParts {
    bool negativ = false;
    QString ganz;
    QString bruch;
};

// Where the caret stands, counted so that it survives reformatting: in the integer part
// by the digits to its right, in the fraction by the digits to its left.
struct CaretPlace {
    // inFraction selects which count is used: digitsRight in the integer part, digitsLeft in the
    // fraction.
    bool inFraction = false;
    int digitsRight = 0;
    int digitsLeft = 0;
};

// Reads what the number engine keeps of a text: digits, the first decimal separator, a
// minus sign.
NumberParts splitNumberText(const QString& text, QChar dezimal, int caret, CaretPlace* place)
{
    NumberParts parts;
    qsizetype sepAt = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Digits before the first separator go to ganz and all later digits to bruch, even after a
        // second separator. A minus anywhere makes the number negative, and every other character
        // is dropped.
        if (isDigit(c))
            (sepAt < 0 ? parts.ganz : parts.bruch).append(c);
        else if (c == dezimal && sepAt < 0)
            sepAt = i;
        else if (c == u'-')
            parts.negativ = true;
    }
    if (place) {
        *place = {};
        caret = std::clamp(caret, 0, static_cast<int>(text.size()));
        // A caret on the separator itself counts as in the integer part. Example: in "1.234,5"
        // with ',' as separator, a caret at 2 gives digitsRight 3, so it stays before "234"
        // however the grouping changes.
        if (sepAt < 0 || caret <= sepAt) {
            const qsizetype end = sepAt < 0 ? text.size() : sepAt;
            for (qsizetype i = caret; i < end; ++i)
                place->digitsRight += isDigit(text.at(i)) ? 1 : 0;
        } else {
            place->inFraction = true;
            for (qsizetype i = sepAt + 1; i < caret; ++i)
                place->digitsLeft += isDigit(text.at(i)) ? 1 : 0;
        }
    }
    return parts;
}

int vorkommaOf(const RZQEingabe_Nummer& n)
{
    return std::max(1, n.anz_vorkomma);
}

int decimalsOf(const RZQEingabe_Nummer& n)
{
    return std::max(0, n.anz_dec);
}

QString renderNumber(const RZQEingabe_Nummer& n, const NumberParts& parts, const RZQEingabeLocale& locale,
                     const CaretPlace& place, int* caret)
{
    const int vorkomma = vorkommaOf(n);
    const int dec = decimalsOf(n);

    QString ganz = parts.ganz;
    const QString significant = withoutLeadingZeros(ganz);
    // An integer part too long for the format is clamped to all nines, the largest value the width
    // holds, rather than cut.
    if (significant.isEmpty())
        ganz.clear();
    else if (significant.size() > vorkomma)
        ganz = QString(vorkomma, u'9');

    // Fraction digits beyond the format are cut off, not rounded, and missing ones are filled with
    // zeros.
    QString bruch = parts.bruch.left(dec);
    bruch += QString(dec - bruch.size(), u'0');

    if (ganz.isEmpty())
        ganz = u"0"_s;
    // After the clamp only leading zeros can exceed the width, so "0007" with width 2 becomes
    // "07".
    if (ganz.size() > vorkomma)
        ganz = ganz.right(vorkomma);
    // A fixed field pads to the full width; a free field keeps just the significant digits, or a
    // single 0.
    if (n.fix) {
        ganz = ganz.rightJustified(vorkomma, u'0');
    } else {
        ganz = withoutLeadingZeros(ganz);
        if (ganz.isEmpty())
            ganz = u"0"_s;
    }

    // A minus needs the format's permission and a non-zero value, so "-0,00" renders as "0,00".
    const bool negativ = parts.negativ && n.negativ && !(allZeros(ganz) && allZeros(bruch));

    QString grouped = ganz;
    if (n.hat_tausend_trenner) {
        // Separators go every three digits from the right, so "1234567" becomes "1.234.567".
        for (qsizetype at = grouped.size() - 3; at > 0; at -= 3)
            grouped.insert(at, locale.tausend);
    }

    QString text = negativ ? u"-"_s : QString();
    const int ganzStart = static_cast<int>(text.size());
    text += grouped;
    const int ganzEnd = static_cast<int>(text.size());
    if (dec > 0)
        text += locale.dezimal + bruch;

    if (caret) {
        // In the fraction the caret sits after the separator plus the counted digits, and never
        // beyond the last decimal.
        if (place.inFraction && dec > 0) {
            *caret = ganzEnd + 1 + std::min(place.digitsLeft, dec);
        } else {
            // In the integer part the caret walks left from the separator until digitsRight digits
            // are passed, skipping group separators and never passing the minus. Example: "1.234"
            // with digitsRight 3 stops at 2, before "234".
            int at = ganzEnd;
            int counted = 0;
            while (counted < place.digitsRight && at > ganzStart) {
                --at;
                counted += isDigit(text.at(at)) ? 1 : 0;
            }
            *caret = at;
        }
    }
    return text;
}

bool isDecimalShift(const RZQEingabe_Nummer& n)
{
    return n.InputType == TZQEingabe_Nummer_InputType::teent_dz && decimalsOf(n) > 0;
}

// Takes a fraction digit out the way a cash register does: the digits before it move one
// place to the right and a zero enters at the front.
void shiftOutFractionDigit(NumberParts& parts, int fractionIndex)
{
    // Example: ganz "12", bruch "34", fractionIndex 0. "1234" loses its third character and
    // becomes "124", and a leading zero gives "0124", so 12,34 becomes 01,24 with the fraction
    // width kept.
    QString all = parts.ganz + parts.bruch;
    all.remove(parts.ganz.size() + fractionIndex, 1);
    all.prepend(u'0');
    const qsizetype dec = parts.bruch.size();
    parts.ganz = all.left(all.size() - dec);
    parts.bruch = all.right(dec);
}

// Removes what lies in [from, to) of a formatted number: integer digits go, fraction
// digits become "0" (or shift out, in the decimal-shift mode), separators stay.
NumberParts removeNumberRange(const RZQEingabe_Nummer& n, const QString& shown, QChar dezimal, int from, int to,
                              CaretPlace* place)
{
    const bool shift = isDecimalShift(n);
    const qsizetype sepAt = shown.indexOf(dezimal);
    NumberParts parts;
    int fractionDigits = 0;
    int shiftedOut = 0;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        const bool selected = i >= from && i < to;
        if (c == u'-') {
            // A selected minus is dropped; an unselected one keeps the number negative.
            parts.negativ = !selected;
        } else if (!isDigit(c)) {
            continue;
        } else if (sepAt < 0 || i < sepAt) {
            if (!selected)
                parts.ganz.append(c);
        } else {
            // Outside the shift mode a selected decimal becomes 0, so the fraction keeps its
            // width.
            ++fractionDigits;
            if (!selected)
                parts.bruch.append(c);
            else if (shift)
                ++shiftedOut;
            else
                parts.bruch.append(u'0');
        }
    }
    if (shiftedOut > 0) {
        // The digits before the removed ones move right, zeros enter at the front.
        const QString all = QString(shiftedOut, u'0') + parts.ganz + parts.bruch;
        parts.ganz = all.left(all.size() - fractionDigits);
        parts.bruch = all.right(fractionDigits);
    }

    // A selection that starts in the fraction puts the caret at its start, moved right by the
    // digits shifted in. Otherwise the caret goes where the selection ended, counted by the
    // integer digits to its right; a selection that ends in the fraction puts it at the end of the
    // integer part.
    if (sepAt >= 0 && from > sepAt) {
        splitNumberText(shown, dezimal, from, place);
        place->digitsLeft += shiftedOut;
    } else {
        splitNumberText(shown, dezimal, to, place);
        if (place->inFraction)
            *place = {};
    }
    return parts;
}

// A digit typed into a formatted number; false when the field cannot take it.
bool insertNumberDigit(const RZQEingabe_Nummer& n, NumberParts& parts, CaretPlace& place, QChar digit)
{
    const int vorkomma = vorkommaOf(n);
    const int dec = decimalsOf(n);
    if (place.inFraction && dec > 0) {
        // At the end of the fraction in shift mode, the digit enters at the right and every digit
        // moves one place left. Example: ganz "01", bruch "24" and a typed 5 give "01245", split
        // into "012" and "45". The integer part may grow only up to the format's width.
        if (isDecimalShift(n) && place.digitsLeft >= dec) {
            const QString all = parts.ganz + parts.bruch.left(dec) + digit;
            const QString ganz = all.left(all.size() - dec);
            if (withoutLeadingZeros(ganz).size() > vorkomma)
                return false;
            parts.ganz = ganz;
            parts.bruch = all.right(dec);
            place.digitsLeft = dec;
            return true;
        }
        // Otherwise a fraction digit overwrites the one after the caret; at the last decimal there
        // is nothing left to overwrite, so the key is refused.
        if (place.digitsLeft >= dec || place.digitsLeft >= parts.bruch.size())
            return false;
        parts.bruch[place.digitsLeft] = digit;
        ++place.digitsLeft;
        return true;
    }

    QString ganz = parts.ganz;
    // A zero integer part is no digit the user typed: the first digit replaces it.
    if (!n.fix && allZeros(ganz))
        ganz.clear();
    // The insertion point is counted from the right, so keeping digitsRight leaves the caret just
    // after the new digit.
    const int right = std::min(place.digitsRight, static_cast<int>(ganz.size()));
    const int at = static_cast<int>(ganz.size()) - right;
    if (n.fix) {
        const qsizetype leadingZeros = ganz.size() - withoutLeadingZeros(ganz).size();
        if (at < leadingZeros) {
            // Typed over the padding zeros the width stays as it is.
            ganz[at] = digit;
            place.digitsRight = right - 1;
        } else {
            ganz.insert(at, digit);
            // A fixed field keeps its width: the insertion pushes out one leading zero, or is
            // refused when the leftmost digit is significant. Example: width 3, "012" and the
            // caret at the end give "0125", which drops its first zero and becomes "125".
            if (ganz.size() > vorkomma) {
                if (ganz.at(0) != u'0')
                    return false;
                ganz.remove(0, 1);
            }
            place.digitsRight = right;
        }
    } else {
        ganz.insert(at, digit);
        // A free field refuses a digit that would take the significant digits past the width.
        if (withoutLeadingZeros(ganz).size() > vorkomma)
            return false;
        place.digitsRight = right;
    }
    parts.ganz = ganz;
    place.inFraction = false;
    return true;
}

} // namespace

namespace eingabe_intern {

QString canonical(const Decimal& d)
{
    QString ganz = withoutLeadingZeros(d.ganz);
    const QString bruch = withoutTrailingZeros(d.bruch);
    // A zero value returns before the sign is added, so "-0.00" reads as "0".
    if (ganz.isEmpty() && bruch.isEmpty())
        return u"0"_s;
    if (ganz.isEmpty())
        ganz = u"0"_s;
    QString text = d.negativ ? u"-"_s : QString();
    text += ganz;
    if (!bruch.isEmpty())
        text += u'.' + bruch;
    return text;
}

std::optional<Decimal> readWireNumber(const QString& wire)
{
    // Larger exponents cannot come from a float text and would only blow up the digits.
    constexpr int kMaxExponent = 400;
    // Surrounding white space is ignored, and a sign may lead. ',' is skipped only before the
    // point, as a thousands separator; the first character that fits nowhere ends the number part.
    const QString t = wire.trimmed();
    Decimal d;
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
        d.negativ = t.at(i) == u'-';
        ++i;
    }
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (isDigit(c))
            (point ? d.bruch : d.ganz).append(c);
        else if (c == u',' && !point)
            continue;
        else if (c == u'.' && !point)
            point = true;
        else
            break;
    }
    // At least one digit is needed, so "", "-" and "." are not numbers, while "5." and ".5" are.
    if (d.ganz.isEmpty() && d.bruch.isEmpty())
        return std::nullopt;
    // Anything left over must be a complete exponent: e or E, an optional sign, then digits only.
    // Example: "1,234.5E-2" reads ganz "1234" and bruch "5"; shifted by −2 these become "12" and
    // "345".
    if (i < t.size()) {
        if (t.at(i) != u'e' && t.at(i) != u'E')
            return std::nullopt;
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) {
            negativeExponent = t.at(i) == u'-';
            ++i;
        }
        const QString exponentDigits = t.mid(i);
        if (exponentDigits.isEmpty() || digitsOnly(exponentDigits) != exponentDigits)
            return std::nullopt;
        const QString significant = withoutLeadingZeros(exponentDigits);
        // At most three significant exponent digits and a value of at most kMaxExponent are
        // accepted; leading zeros are allowed, so "1E0002" is 100.
        if (significant.size() > 3 || significant.toInt() > kMaxExponent)
            return std::nullopt;
        const int exponent = significant.toInt();
        shiftPoint(d, negativeExponent ? -exponent : exponent);
    }
    return d;
}

QString wireNumberValue(const QString& wire)
{
    const std::optional<Decimal> d = readWireNumber(wire);
    return d ? canonical(*d) : u"0"_s;
}

QString displayNumberValue(const QString& display, QChar dezimal)
{
    // Group separators are dropped, so "1.234,50" with ',' as decimal separator reads "1234.5".
    const NumberParts parts = splitNumberText(display, dezimal, 0, nullptr);
    Decimal d;
    d.negativ = parts.negativ;
    d.ganz = parts.ganz;
    d.bruch = parts.bruch;
    return canonical(d);
}

RZQEingabe_Nummer parseNumberFormat(const QString& format, const RZQEingabeLocale& locale, TZQEingabeFormatCheck check,
                                    int* maxLength)
{
    RZQEingabe_Nummer n;
    QString t = format;
    *maxLength = static_cast<int>(t.size());
    if (check == TZQEingabeFormatCheck::teefc_Prompt)
        *maxLength -= static_cast<int>(t.count(u','));
    if (t.contains(u',')) {
        n.hat_tausend_trenner = true;
        t.remove(u',');
    }
    // Example "-#,##0.00": the comma turns grouping on and is removed, and the minus allows
    // negatives. The leading '#' makes the field free, with input at the back, and the point
    // leaves 3 integer and 2 decimal positions. With ',' as decimal separator, max_txt is "999,99"
    // and min_txt "-999,99".
    if (t.startsWith(u'-')) {
        n.negativ = true;
        t.remove(0, 1);
        ++*maxLength;
    }
    if (t.startsWith(u'#')) {
        n.fix = false;
        n.InputType = TZQEingabe_Nummer_InputType::teent_hinten;
    }
    n.anz_vorkomma = static_cast<int>(t.size());
    if (const qsizetype point = t.indexOf(u'.'); point >= 0) {
        n.anz_dec = static_cast<int>(t.size() - point - 1);
        n.anz_vorkomma = static_cast<int>(point);
        // A '#' right after the point selects the decimal-shift input, as in "0.##".
        if (point + 1 < t.size() && t.at(point + 1) == u'#')
            n.InputType = TZQEingabe_Nummer_InputType::teent_dz;
    }
    n.anz_vorkomma = std::max(1, n.anz_vorkomma);
    // The front input type stays only for a single integer position; wider fields take input at
    // the back.
    if (n.anz_vorkomma > 1 && n.InputType == TZQEingabe_Nummer_InputType::teent_vorne)
        n.InputType = TZQEingabe_Nummer_InputType::teent_hinten;
    n.max_txt = QString(n.anz_vorkomma, u'9');
    if (n.anz_dec > 0)
        n.max_txt += locale.dezimal + QString(n.anz_dec, u'9');
    if (n.negativ)
        n.min_txt = u'-' + n.max_txt;
    return n;
}

QString numberWireToDisplay(const RZQEingabe_Nummer& n, const QString& wire, const RZQEingabeLocale& locale)
{
    const std::optional<Decimal> d = readWireNumber(wire);
    // A wire text that is not a number shows as zero in the field's format.
    if (!d)
        return ZQEingabe_NumberDisplay(n, u"0"_s, locale);
    // The sign and digits are rebuilt with the local separator and no grouping, then rendered. The
    // exponent has already been applied, and out-of-range values are clamped just as typed ones
    // would be.
    QString text = d->negativ ? u"-"_s : QString();
    text += d->ganz;
    if (!d->bruch.isEmpty())
        text += locale.dezimal + d->bruch;
    return ZQEingabe_NumberDisplay(n, text, locale);
}

QString numberDisplayToWire(const RZQEingabe_Nummer& n, const QString& display, const RZQEingabeLocale& locale)
{
    // The display is rendered first, so the wire carries the clamped, padded value. The local
    // separators then become "." and ",", so "1.234,50" gives "1,234.50".
    QString text = ZQEingabe_NumberDisplay(n, display, locale);
    for (QChar& c : text) {
        if (c == locale.dezimal)
            c = u'.';
        else if (c == locale.tausend)
            c = u',';
    }
    return text;
}

} // namespace eingabe_intern

// ---------------------------------------------------------------------------------------

bool ZQEingabe_IsNumberFormat(const QString& format)
{
    // Allowed are the placeholders '0' and '#', a minus as the first character, and commas and at
    // most one point anywhere but first; at least one placeholder is needed. So "0.0.0" and "-"
    // are not number formats.
    int points = 0;
    QString digits;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'0' || c == u'#')
            digits.append(u'0');
        else if (c == u'-' && i == 0)
            continue;
        else if (c == u',' && i > 0)
            continue;
        else if (c == u'.' && i > 0 && ++points == 1)
            continue;
        else
            return false;
    }
    return !digits.isEmpty();
}

QString ZQEingabe_NumberDisplay(const RZQEingabe_Nummer& n, const QString& text, const RZQEingabeLocale& locale,
                                int* caret)
{
    CaretPlace place;
    // When caret is given, it is read as a position in text and overwritten with the matching
    // position in the result.
    const NumberParts parts = splitNumberText(text, locale.dezimal, caret ? *caret : 0, &place);
    return renderNumber(n, parts, locale, place, caret);
}

RZQEditState ZQEingabe_NumberKey(const RZQEingabe_Nummer& n, const RZQEditState& state, TZQEditKey key,
                                 const RZQEingabeLocale& locale, QChar typed)
{
    const QChar dezimal = locale.dezimal;
    // Any other character is refused before anything is formatted, and the state stays as it was.
    if (key == TZQEditKey::Character && !isDigit(typed) && typed != dezimal && typed != u'-')
        return state;

    const int length = static_cast<int>(state.text.size());
    const std::pair<int, int> selection = selectionRange(state, length);
    int from = selection.first;
    int to = selection.second;
    // An empty field, or a selection from the start to the end, counts as the whole text.
    const bool wholeText = length == 0 || (from == 0 && to >= length);
    int caret = std::clamp(state.caret, 0, length);

    // The engine works on the formatted text; a field shows it already.
    const QString shown = ZQEingabe_NumberDisplay(n, state.text, locale);
    // Positions are mapped only when the field text is not yet in display form; each call maps one
    // position through renderNumber.
    if (shown != state.text) {
        ZQEingabe_NumberDisplay(n, state.text, locale, &caret);
        ZQEingabe_NumberDisplay(n, state.text, locale, &from);
        ZQEingabe_NumberDisplay(n, state.text, locale, &to);
    }
    const int dec = decimalsOf(n);
    // Without decimals there is no separator to find, so a typed separator is refused below and
    // every digit counts as an integer digit.
    const qsizetype sepAt = dec > 0 ? shown.indexOf(dezimal) : -1;

    CaretPlace place;
    NumberParts parts = splitNumberText(shown, dezimal, caret, &place);
    auto result = [&]() {
        int newCaret = 0;
        const QString text = renderNumber(n, parts, locale, place, &newCaret);
        return caretState(text, newCaret);
    };

    if (key == TZQEditKey::Character) {
        if (typed == u'-') {
            if (!n.negativ)
                return state;
            // The minus toggles the sign; renderNumber still drops it on a zero value.
            parts.negativ = !parts.negativ;
            return result();
        }
        if (typed == dezimal) {
            if (sepAt < 0)
                return state;
            // The separator moves the caret behind the shown separator and changes no text.
            return caretState(shown, static_cast<int>(sepAt) + 1);
        }
        if (wholeText) {
            // A digit over the whole text starts a new number.
            parts = {};
            place = {};
            // In shift mode the first digit becomes the last decimal: with 2 decimals, a typed 5
            // starts "0,05" in a fixed one-digit field.
            if (isDecimalShift(n)) {
                parts.bruch = QString(dec - 1, u'0') + typed;
                place.inFraction = true;
                place.digitsLeft = dec;
            } else {
                parts.ganz = typed;
            }
            return result();
        }
        if (from < to)
            parts = removeNumberRange(n, shown, dezimal, from, to, &place);
        if (!insertNumberDigit(n, parts, place, typed))
            return state;
        return result();
    }

    if (from < to) {
        parts = removeNumberRange(n, shown, dezimal, from, to, &place);
        return result();
    }

    const bool backspace = key == TZQEditKey::Backspace;
    // Backspace acts on the character left of the caret and Delete on the one right of it; at
    // either end of the text the key does nothing.
    const int at = backspace ? caret - 1 : caret;
    if (at < 0 || at >= shown.size())
        return state;
    const QChar c = shown.at(at);
    if (c == u'-') {
        parts.negativ = false;
        return result();
    }
    if (!isDigit(c)) {
        // A separator is not removed; the caret only passes it.
        return caretState(shown, backspace ? at : at + 1);
    }
    if (sepAt < 0 || at < sepAt) {
        // Backspace removes the digit just left of the counted place and Delete the one right of
        // it, after which one digit fewer stands right of the caret. Example: "1.234" with the
        // caret at 1, before the separator, has digitsRight 3, so Backspace removes index 0, the
        // "1".
        const int index = static_cast<int>(parts.ganz.size()) - place.digitsRight - (backspace ? 1 : 0);
        parts.ganz.remove(index, 1);
        if (!backspace)
            --place.digitsRight;
        return result();
    }
    const int index = backspace ? place.digitsLeft - 1 : place.digitsLeft;
    // In shift mode the removed decimal takes the digits before it along, moving them one place
    // right. The caret place stays put on Backspace and moves one decimal right on Delete.
    if (isDecimalShift(n)) {
        shiftOutFractionDigit(parts, index);
        place.digitsLeft = index + 1;
    } else {
        // Otherwise the decimal becomes 0 so the width stays; Backspace moves the caret left over
        // it and Delete moves it right.
        parts.bruch[index] = u'0';
        place.digitsLeft = backspace ? index : index + 1;
    }
    return result();
}
