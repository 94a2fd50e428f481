#include "ui/model/eingabeformat.h"

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Marks a position of a mask that has no character yet; never a character the user typed.
constexpr QChar kFreeMarker = QChar(char16_t{0x00FF});
constexpr QChar kLineMarker = QChar(char16_t{0x008A});
constexpr QChar kWireEuro = QChar(char16_t{0x0080});
constexpr QChar kEuro = QChar(char16_t{0x20AC});

const QString kDateMask = u"00.00.0000"_s;
const QString kTimeMask = u"00:00"_s;
const QString kNoDate = u"00.00.0000"_s;
const QString kNoDateWire = u"00000000"_s;
const QString kNoTime = u"00:00"_s;

// Only the ten ASCII digits count: other scripts' digits do not survive the 8-bit wire.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allZeros(const QString& digits)
{
    return std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
}

QString withoutLeadingZeros(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0')
        ++first;
    return digits.mid(first);
}

QString withoutTrailingZeros(const QString& digits)
{
    qsizetype end = digits.size();
    while (end > 0 && digits.at(end - 1) == u'0')
        --end;
    return digits.left(end);
}

QString digitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (isDigit(c))
            digits.append(c);
    }
    return digits;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// A number as decimal digit strings: exact for any length, unlike a double.
struct Decimal {
    bool negativ = false;
    QString ganz;
    QString bruch;
};

// One text per numeric value: "-0", "007" and "7.50" read as "0", "7" and "7.5".
QString canonical(const Decimal& d)
{
    QString ganz = withoutLeadingZeros(d.ganz);
    const QString bruch = withoutTrailingZeros(d.bruch);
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

// Moves the decimal point by an exponent ("1.5E+2" → 150).
void shiftPoint(Decimal& d, int exponent)
{
    if (exponent > 0) {
        if (d.bruch.size() < exponent)
            d.bruch += QString(exponent - d.bruch.size(), u'0');
        d.ganz += d.bruch.left(exponent);
        d.bruch = d.bruch.mid(exponent);
    } else if (exponent < 0) {
        const int shift = -exponent;
        if (d.ganz.size() < shift)
            d.ganz.prepend(QString(shift - d.ganz.size(), u'0'));
        d.bruch.prepend(d.ganz.right(shift));
        d.ganz.chop(shift);
    }
}

// A number in wire form: "." before the decimals, "," between thousands. The server's
// float texts may carry an exponent ("1E-5"); anything else is not a number.
std::optional<Decimal> readWireNumber(const QString& wire)
{
    // Larger exponents cannot come from a float text and would only blow up the digits.
    constexpr int kMaxExponent = 400;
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
    if (d.ganz.isEmpty() && d.bruch.isEmpty())
        return std::nullopt;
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
        if (significant.size() > 3 || significant.toInt() > kMaxExponent)
            return std::nullopt;
        const int exponent = significant.toInt();
        shiftPoint(d, negativeExponent ? -exponent : exponent);
    }
    return d;
}

// Numeric value of a wire number; a text that is not a number counts as 0, as it shows.
QString wireNumberValue(const QString& wire)
{
    const std::optional<Decimal> d = readWireNumber(wire);
    return d ? canonical(*d) : u"0"_s;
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
    if (significant.isEmpty())
        ganz.clear();
    else if (significant.size() > vorkomma)
        ganz = QString(vorkomma, u'9');

    QString bruch = parts.bruch.left(dec);
    bruch += QString(dec - bruch.size(), u'0');

    if (ganz.isEmpty())
        ganz = u"0"_s;
    if (ganz.size() > vorkomma)
        ganz = ganz.right(vorkomma);
    if (n.fix) {
        ganz = ganz.rightJustified(vorkomma, u'0');
    } else {
        ganz = withoutLeadingZeros(ganz);
        if (ganz.isEmpty())
            ganz = u"0"_s;
    }

    const bool negativ = parts.negativ && n.negativ && !(allZeros(ganz) && allZeros(bruch));

    QString grouped = ganz;
    if (n.hat_tausend_trenner) {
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
        if (place.inFraction && dec > 0) {
            *caret = ganzEnd + 1 + std::min(place.digitsLeft, dec);
        } else {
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
            parts.negativ = !selected;
        } else if (!isDigit(c)) {
            continue;
        } else if (sepAt < 0 || i < sepAt) {
            if (!selected)
                parts.ganz.append(c);
        } else {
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
            if (ganz.size() > vorkomma) {
                if (ganz.at(0) != u'0')
                    return false;
                ganz.remove(0, 1);
            }
            place.digitsRight = right;
        }
    } else {
        ganz.insert(at, digit);
        if (withoutLeadingZeros(ganz).size() > vorkomma)
            return false;
        place.digitsRight = right;
    }
    parts.ganz = ganz;
    place.inFraction = false;
    return true;
}

RZQEditState caretState(const QString& text, int caret)
{
    RZQEditState s;
    s.text = text;
    s.caret = caret;
    s.selStart = caret;
    s.selLength = 0;
    return s;
}

// The selection as [from, to) within the text, whichever way it was dragged.
std::pair<int, int> selectionRange(const RZQEditState& state, int length)
{
    int from = state.selStart;
    int to = state.selStart + state.selLength;
    if (from > to)
        std::swap(from, to);
    return {std::clamp(from, 0, length), std::clamp(to, 0, length)};
}

// ---------------------------------------------------------------------------------------
// Mask engine

bool isMaskInput(QChar m)
{
    return u"#0AaZzXx"_s.contains(m);
}

bool fitsMask(QChar m, QChar c)
{
    if (c == kFreeMarker)
        return false;
    switch (m.unicode()) {
    case u'#':
        return isDigit(c) || c == u' ';
    case u'0':
        return isDigit(c);
    case u'A':
    case u'a':
        return c.isLetter();
    case u'Z':
    case u'z':
        return c.isLetter() || isDigit(c);
    case u'X':
    case u'x':
        return c.category() != QChar::Other_Control;
    default:
        return false;
    }
}

QChar maskDefault(QChar m)
{
    if (m == u'#')
        return u' ';
    if (m == u'0')
        return u'0';
    return u'_';
}

QChar maskConvert(QChar m, QChar c)
{
    if (m == u'A' || m == u'Z' || m == u'X') {
        const QChar upper = c.toUpper();
        // An upper case outside 8 bits would not survive the wire.
        return upper.unicode() <= 0xFF ? upper : c;
    }
    return c;
}

// Literals are written; a text character equal to the literal is consumed by it, any
// other waits for the next input position. keepFree leaves free input positions marked
// instead of giving them their default.
QString walkMask(const QString& mask, const QString& text, bool keepFree)
{
    QString t = text.left(mask.size());
    t += QString(mask.size() - t.size(), kFreeMarker);
    QString out;
    out.reserve(mask.size());
    qsizetype j = 0;
    for (const QChar m : mask) {
        if (!isMaskInput(m)) {
            out.append(m);
            if (t.at(j) == m)
                ++j;
            continue;
        }
        const QChar c = t.at(j++);
        if (fitsMask(m, c))
            out.append(maskConvert(m, c));
        else
            out.append(keepFree ? kFreeMarker : maskDefault(m));
    }
    return out;
}

// Editing without a mask: the plain edit behaviour.
RZQEditState plainKey(const RZQEditState& state, TZQEditKey key, QChar typed)
{
    QString text = state.text;
    const int length = static_cast<int>(text.size());
    int caret = std::clamp(state.caret, 0, length);
    const auto [from, to] = selectionRange(state, length);
    if (from < to) {
        text.remove(from, to - from);
        caret = from;
        if (key != TZQEditKey::Character)
            return caretState(text, caret);
    } else if (key == TZQEditKey::Backspace) {
        if (caret == 0)
            return state;
        text.remove(--caret, 1);
        return caretState(text, caret);
    } else if (key == TZQEditKey::Delete) {
        if (caret >= length)
            return state;
        text.remove(caret, 1);
        return caretState(text, caret);
    }
    text.insert(caret, typed);
    return caretState(text, caret + 1);
}

// ---------------------------------------------------------------------------------------
// Dates and times

bool validDate(int year, int month, int day)
{
    if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= days;
}

QString dateWireToDisplay(const QString& wire)
{
    const QString value = wire == u"99999999"_s ? u"20991231"_s : wire;
    if (value.size() != 8 || digitsOnly(value) != value)
        return kNoDate;
    const int year = value.left(4).toInt();
    const int month = value.mid(4, 2).toInt();
    const int day = value.mid(6, 2).toInt();
    if (!validDate(year, month, day))
        return kNoDate;
    return value.mid(6, 2) + u'.' + value.mid(4, 2) + u'.' + value.left(4);
}

QString dateDisplayToWire(const QString& display)
{
    if (display.size() != 10)
        return kNoDateWire;
    const QString day = display.left(2);
    const QString month = display.mid(3, 2);
    const QString year = display.mid(6, 4);
    if (digitsOnly(day + month + year).size() != 8)
        return kNoDateWire;
    if (!validDate(year.toInt(), month.toInt(), day.toInt()))
        return kNoDateWire;
    return year + month + day;
}

// Decimal hours: hours truncated, minutes rounded from the exact fraction.
QString hoursWireToDisplay(const QString& wire)
{
    const std::optional<Decimal> d = readWireNumber(wire);
    if (!d)
        return kNoTime;
    const QString ganz = withoutLeadingZeros(d->ganz);
    const bool fractionZero = allZeros(d->bruch);
    if (d->negativ && !(ganz.isEmpty() && fractionZero))
        return kNoTime;
    if (ganz.size() > 2)
        return kNoTime;
    const int hours = ganz.toInt();
    if (hours > 24 || (hours == 24 && !fractionZero))
        return kNoTime;
    // fraction × 60 exactly: the digits times 60, with as many decimals as the fraction.
    int minutes = 0;
    if (!d->bruch.isEmpty()) {
        QString product;
        int carry = 0;
        for (qsizetype i = d->bruch.size() - 1; i >= 0; --i) {
            const int v = (d->bruch.at(i).unicode() - u'0') * 60 + carry;
            product.prepend(QChar(char16_t(u'0' + v % 10)));
            carry = v / 10;
        }
        while (carry > 0) {
            product.prepend(QChar(char16_t(u'0' + carry % 10)));
            carry /= 10;
        }
        const qsizetype wholeDigits = product.size() - d->bruch.size();
        minutes = wholeDigits > 0 ? product.left(wholeDigits).toInt() : 0;
        // Half to even: exactly half a minute goes to the even neighbour.
        const qsizetype first = std::max<qsizetype>(wholeDigits, 0);
        const QChar dropped = product.at(first);
        const bool moreAfterHalf = !allZeros(product.mid(first + 1));
        if (dropped > u'5' || (dropped == u'5' && (moreAfterHalf || minutes % 2 == 1)))
            ++minutes;
    }
    minutes = std::min(minutes, 59);
    return twoDigits(hours) + u':' + twoDigits(minutes);
}

QString minutesWireToDisplay(const QString& wire)
{
    const std::optional<Decimal> d = readWireNumber(wire);
    if (!d || d->negativ)
        return kNoTime;
    const QString ganz = withoutLeadingZeros(d->ganz);
    if (ganz.size() > 9)
        return u"23:59"_s;
    const qint64 total = ganz.toLongLong();
    const qint64 hours = total / 60;
    if (hours > 23)
        return u"23:59"_s;
    return twoDigits(static_cast<int>(hours)) + u':' + twoDigits(static_cast<int>(total % 60));
}

// "HH:MM" → hours and minutes, clamped to a day; anything else is 00:00. The end of
// the day, "24:00", reads as itself when `endOfDay` allows it: the hour value 24 shows
// so, and an untouched field must give back the value it showed.
std::pair<int, int> readTime(const QString& display, bool endOfDay)
{
    if (display.size() != 5)
        return {0, 0};
    const QString hours = display.left(2);
    const QString minutes = display.mid(3, 2);
    if (digitsOnly(hours + minutes).size() != 4)
        return {0, 0};
    if (endOfDay && display == u"24:00")
        return {24, 0};
    return {std::min(hours.toInt(), 23), std::min(minutes.toInt(), 59)};
}

// num / den (both positive) as a general decimal number: at most `significant`
// significant digits, rounded, no trailing zeros, "." before the decimals.
QString generalDecimal(qint64 num, qint64 den, int significant)
{
    const QString ganz = num / den == 0 ? QString() : QString::number(num / den);
    qint64 rest = num % den;
    QString bruch;
    auto decimalsKept = [&]() {
        if (!ganz.isEmpty())
            return std::max(0, significant - static_cast<int>(ganz.size()));
        return static_cast<int>(bruch.size() - withoutLeadingZeros(bruch).size()) + significant;
    };
    // One decimal more than kept, to round on.
    while (rest != 0 && bruch.size() <= decimalsKept()) {
        rest *= 10;
        bruch.append(QChar(char16_t(u'0' + rest / den)));
        rest %= den;
    }
    const int keep = decimalsKept();
    QString digits = ganz + bruch.left(keep);
    qsizetype ganzLength = ganz.size();
    if (bruch.size() > keep && bruch.at(keep) >= u'5') {
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == u'9')
            digits[i--] = u'0';
        if (i >= 0) {
            digits[i] = QChar(char16_t(digits.at(i).unicode() + 1));
        } else {
            digits.prepend(u'1');
            ++ganzLength;
        }
    }
    Decimal d;
    d.ganz = digits.left(ganzLength);
    d.bruch = digits.mid(ganzLength);
    return canonical(d);
}

QString timeDisplayToWire(const QString& display, bool inMinutes)
{
    const auto [hours, minutes] = readTime(display, !inMinutes);
    if (inMinutes)
        return QString::number(minutes + hours * 60);
    return generalDecimal(hours * 60 + minutes, 60, 15);
}

// ---------------------------------------------------------------------------------------
// Display comparison at commit

// The value the number engine reads from a display text; no digits read as 0.
QString displayNumberValue(const QString& display, QChar dezimal)
{
    const NumberParts parts = splitNumberText(display, dezimal, 0, nullptr);
    Decimal d;
    d.negativ = parts.negativ;
    d.ganz = parts.ganz;
    d.bruch = parts.bruch;
    return canonical(d);
}

QString digitValue(const QString& text)
{
    const QString digits = withoutLeadingZeros(digitsOnly(text));
    return digits.isEmpty() ? u"0"_s : digits;
}

bool equalDisplayValues(const RZQEingabeFormat& f, const QString& a, const QString& b, const RZQEingabeLocale& locale)
{
    if (a == b)
        return true;
    switch (f.FormatType) {
    case TZQEingabeFormatType::teef_number:
        return displayNumberValue(a, locale.dezimal) == displayNumberValue(b, locale.dezimal);
    case TZQEingabeFormatType::teef_date:
    case TZQEingabeFormatType::teef_time:
    case TZQEingabeFormatType::teef_time_min:
        return digitValue(a) == digitValue(b);
    default:
        return false;
    }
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
        if (point + 1 < t.size() && t.at(point + 1) == u'#')
            n.InputType = TZQEingabe_Nummer_InputType::teent_dz;
    }
    n.anz_vorkomma = std::max(1, n.anz_vorkomma);
    if (n.anz_vorkomma > 1 && n.InputType == TZQEingabe_Nummer_InputType::teent_vorne)
        n.InputType = TZQEingabe_Nummer_InputType::teent_hinten;
    n.max_txt = QString(n.anz_vorkomma, u'9');
    if (n.anz_dec > 0)
        n.max_txt += locale.dezimal + QString(n.anz_dec, u'9');
    if (n.negativ)
        n.min_txt = u'-' + n.max_txt;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------

RZQEingabeFormat ZQEingabe_Format(const QString& format, const RZQEingabeLocale& locale, bool withPicker)
{
    RZQEingabeFormat f;
    f.Format = format;
    if (format == u"HTML"_s) {
        f.FormatType = TZQEingabeFormatType::teef_html;
        f.NoQuery = true;
    } else if (format == u"MEHRZEILIG"_s) {
        f.FormatType = TZQEingabeFormatType::teef_mehrzeilig;
        f.ReturnQuery = true;
    } else if (!format.isEmpty()) {
        f.AlignTrailing = false;
        f.CounterActive = false;
        if (format == u"PASSWORD"_s) {
            f.FormatType = TZQEingabeFormatType::teef_password;
        } else {
            f.FormatType = TZQEingabeFormatType::teef_custom;
            f.FormatInput = format;
            f.FormatCheckType = TZQEingabeFormatCheck::teefc_KeyInputs;
            if (format == u"DATUM"_s)
                f.FormatType = TZQEingabeFormatType::teef_date;
            else if (format == u"ZEIT"_s)
                f.FormatType = TZQEingabeFormatType::teef_time;
            else if (format == u"ZEIT_MINUTEN"_s)
                f.FormatType = TZQEingabeFormatType::teef_time_min;
            else if (ZQEingabe_IsNumberFormat(format))
                f.FormatType = TZQEingabeFormatType::teef_number;
        }
    }

    f.Keyboard = TZQEingabeKeyboard::Default;
    switch (f.FormatType) {
    case TZQEingabeFormatType::teef_password:
        f.Password = true;
        f.Keyboard = TZQEingabeKeyboard::Alphabet;
        break;
    case TZQEingabeFormatType::teef_number:
        f.Nummer = parseNumberFormat(format, locale, f.FormatCheckType, &f.MaxLength);
        f.AlignTrailing = true;
        f.Keyboard = TZQEingabeKeyboard::Decimal;
        break;
    case TZQEingabeFormatType::teef_date:
    case TZQEingabeFormatType::teef_time:
    case TZQEingabeFormatType::teef_time_min:
        f.FormatInput = f.FormatType == TZQEingabeFormatType::teef_date ? kDateMask : kTimeMask;
        f.MaxLength = static_cast<int>(f.FormatInput.size());
        f.Keyboard = TZQEingabeKeyboard::Number;
        if (withPicker)
            f.FormatCheckType = TZQEingabeFormatCheck::teefc_Prompt;
        break;
    case TZQEingabeFormatType::teef_custom: {
        f.MaxLength = static_cast<int>(format.size());
        const bool digitsOnlyMask = std::none_of(format.cbegin(), format.cend(),
                                                 [](QChar m) { return isMaskInput(m) && m != u'0' && m != u'#'; });
        f.Keyboard = digitsOnlyMask ? TZQEingabeKeyboard::Number : TZQEingabeKeyboard::Alphabet;
        break;
    }
    default:
        break;
    }
    return f;
}

bool ZQEingabe_IsNumberFormat(const QString& format)
{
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
    const NumberParts parts = splitNumberText(text, locale.dezimal, caret ? *caret : 0, &place);
    return renderNumber(n, parts, locale, place, caret);
}

QString ZQEingabe_ApplyMask(const QString& mask, const QString& text)
{
    if (mask.isEmpty())
        return text;
    return walkMask(mask, text, false);
}

RZQEditState ZQEingabe_MaskKey(const QString& mask, const RZQEditState& state, TZQEditKey key, QChar typed)
{
    if (mask.isEmpty())
        return plainKey(state, key, typed);

    const int length = static_cast<int>(mask.size());
    auto isLiteral = [&mask](int at) { return !isMaskInput(mask.at(at)); };
    // Literals in place and free positions marked, so that positions match the mask
    // one to one while the key is applied.
    QString work = walkMask(mask, state.text, true);
    int caret = std::clamp(state.caret, 0, length);
    const auto [from, to] = selectionRange(state, length);
    if (from < to) {
        for (int at = from; at < to; ++at) {
            if (!isLiteral(at))
                work[at] = kFreeMarker;
        }
        caret = from;
    }

    switch (key) {
    case TZQEditKey::Character: {
        int at = caret;
        while (at < length && isLiteral(at))
            ++at;
        if (at >= length || !fitsMask(mask.at(at), typed)) {
            // A selection typed over is gone even when the character does not fit.
            if (from < to)
                return caretState(walkMask(mask, work, false), from);
            return state;
        }
        work[at] = maskConvert(mask.at(at), typed);
        caret = at + 1;
        while (caret < length && isLiteral(caret))
            ++caret;
        break;
    }
    case TZQEditKey::Backspace:
        if (from < to)
            break;
        {
            int at = caret - 1;
            while (at >= 0 && isLiteral(at))
                --at;
            if (at >= 0)
                work[at] = kFreeMarker;
            caret = std::max(at, 0);
        }
        break;
    case TZQEditKey::Delete:
        if (from == to && caret < length && !isLiteral(caret))
            work[caret] = kFreeMarker;
        break;
    }
    return caretState(walkMask(mask, work, false), caret);
}

RZQEditState ZQEingabe_NumberKey(const RZQEingabe_Nummer& n, const RZQEditState& state, TZQEditKey key,
                                 const RZQEingabeLocale& locale, QChar typed)
{
    const QChar dezimal = locale.dezimal;
    if (key == TZQEditKey::Character && !isDigit(typed) && typed != dezimal && typed != u'-')
        return state;

    const int length = static_cast<int>(state.text.size());
    const std::pair<int, int> selection = selectionRange(state, length);
    int from = selection.first;
    int to = selection.second;
    const bool wholeText = length == 0 || (from == 0 && to >= length);
    int caret = std::clamp(state.caret, 0, length);

    // The engine works on the formatted text; a field shows it already.
    const QString shown = ZQEingabe_NumberDisplay(n, state.text, locale);
    if (shown != state.text) {
        ZQEingabe_NumberDisplay(n, state.text, locale, &caret);
        ZQEingabe_NumberDisplay(n, state.text, locale, &from);
        ZQEingabe_NumberDisplay(n, state.text, locale, &to);
    }
    const int dec = decimalsOf(n);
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
            parts.negativ = !parts.negativ;
            return result();
        }
        if (typed == dezimal) {
            if (sepAt < 0)
                return state;
            return caretState(shown, static_cast<int>(sepAt) + 1);
        }
        if (wholeText) {
            // A digit over the whole text starts a new number.
            parts = {};
            place = {};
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
        const int index = static_cast<int>(parts.ganz.size()) - place.digitsRight - (backspace ? 1 : 0);
        parts.ganz.remove(index, 1);
        if (!backspace)
            --place.digitsRight;
        return result();
    }
    const int index = backspace ? place.digitsLeft - 1 : place.digitsLeft;
    if (isDecimalShift(n)) {
        shiftOutFractionDigit(parts, index);
        place.digitsLeft = index + 1;
    } else {
        parts.bruch[index] = u'0';
        place.digitsLeft = backspace ? index : index + 1;
    }
    return result();
}

QString ZQEingabe_WireToDisplay(const RZQEingabeFormat& f, const QString& wire, const RZQEingabeLocale& locale)
{
    switch (f.FormatType) {
    case TZQEingabeFormatType::teef_number: {
        const std::optional<Decimal> d = readWireNumber(wire);
        if (!d)
            return ZQEingabe_NumberDisplay(f.Nummer, u"0"_s, locale);
        QString text = d->negativ ? u"-"_s : QString();
        text += d->ganz;
        if (!d->bruch.isEmpty())
            text += locale.dezimal + d->bruch;
        return ZQEingabe_NumberDisplay(f.Nummer, text, locale);
    }
    case TZQEingabeFormatType::teef_date:
        return dateWireToDisplay(wire);
    case TZQEingabeFormatType::teef_time:
        return hoursWireToDisplay(wire);
    case TZQEingabeFormatType::teef_time_min:
        return minutesWireToDisplay(wire);
    case TZQEingabeFormatType::teef_mehrzeilig: {
        QString text = wire;
        text.replace(kWireEuro, kEuro);
        text.replace(kLineMarker, u"\r\n"_s);
        return text;
    }
    default: {
        QString text = wire;
        text.replace(kWireEuro, kEuro);
        text.replace(kLineMarker, u'|');
        return text;
    }
    }
}

QString ZQEingabe_DisplayToWire(const RZQEingabeFormat& f, const QString& display, const RZQEingabeLocale& locale)
{
    switch (f.FormatType) {
    case TZQEingabeFormatType::teef_number: {
        QString text = ZQEingabe_NumberDisplay(f.Nummer, display, locale);
        for (QChar& c : text) {
            if (c == locale.dezimal)
                c = u'.';
            else if (c == locale.tausend)
                c = u',';
        }
        return text;
    }
    case TZQEingabeFormatType::teef_date:
        return dateDisplayToWire(display);
    case TZQEingabeFormatType::teef_time:
        return timeDisplayToWire(display, false);
    case TZQEingabeFormatType::teef_time_min:
        return timeDisplayToWire(display, true);
    case TZQEingabeFormatType::teef_mehrzeilig: {
        QString text = display;
        if (text.endsWith(u'\r'))
            text.chop(1);
        text.replace(u"\r\n"_s, QString(kLineMarker));
        // The toolkit's memo may hand out bare line feeds.
        text.replace(u'\n', kLineMarker);
        text.replace(kEuro, kWireEuro);
        return ZQEingabe_WireSafe(text);
    }
    default: {
        // A single line shows the server's line marker as "|", and gives it back. The
        // HTML editor's text is markup of its own.
        QString text = display;
        if (f.FormatType != TZQEingabeFormatType::teef_html)
            text.replace(u'|', kLineMarker);
        text.replace(kEuro, kWireEuro);
        return ZQEingabe_WireSafe(text);
    }
    }
}

QString ZQEingabe_FormatDisplay(const RZQEingabeFormat& f, const QString& display, const RZQEingabeLocale& locale)
{
    switch (f.FormatType) {
    case TZQEingabeFormatType::teef_number:
        return ZQEingabe_NumberDisplay(f.Nummer, display, locale);
    case TZQEingabeFormatType::teef_custom:
    case TZQEingabeFormatType::teef_date:
    case TZQEingabeFormatType::teef_time:
    case TZQEingabeFormatType::teef_time_min:
        return ZQEingabe_ApplyMask(f.FormatInput, display);
    default:
        return display;
    }
}

bool ZQEingabe_EqualValues(const RZQEingabeFormat& f, const QString& a, const QString& b)
{
    if (a == b)
        return true;
    switch (f.FormatType) {
    case TZQEingabeFormatType::teef_number:
    case TZQEingabeFormatType::teef_time:
    case TZQEingabeFormatType::teef_time_min:
        return wireNumberValue(a) == wireNumberValue(b);
    case TZQEingabeFormatType::teef_date:
        return digitValue(a) == digitValue(b);
    default:
        return false;
    }
}

RZQEingabeCommit ZQEingabe_Commit(const RZQEingabeFormat& f, const QString& typed, const RZQEingabeLocale& locale)
{
    RZQEingabeCommit commit;
    if (f.FormatType == TZQEingabeFormatType::teef_html) {
        // The editor's HTML is the value as it stands.
        commit.display = typed;
        commit.wire = ZQEingabe_DisplayToWire(f, typed, locale);
        return commit;
    }
    QString text = typed;
    if (f.FormatType == TZQEingabeFormatType::teef_mehrzeilig) {
        // Line breaks in display form, so that a memo with bare line feeds is not
        // mistaken for a correction.
        text.replace(u"\r\n"_s, u"\n"_s);
        text.replace(u"\n"_s, u"\r\n"_s);
    }
    commit.wire = ZQEingabe_DisplayToWire(f, ZQEingabe_FormatDisplay(f, text, locale), locale);
    commit.display = ZQEingabe_WireToDisplay(f, commit.wire, locale);
    if (commit.display != text)
        commit.ok = equalDisplayValues(f, commit.display, text, locale);
    return commit;
}

QString ZQEingabe_WireSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0x0005)
            safe.append(c);
    }
    return safe;
}
