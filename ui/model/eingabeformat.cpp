/*
 * Chooses the field format for a format text and converts values between the wire form and the
 * display form for every format type, handing numbers to the number engine and masks to the mask
 * engine. ZQEingabe_Format fills an RZQEingabeFormat once, and the conversion, formatting,
 * comparison and commit functions then switch on its FormatType. Dates travel as eight digits,
 * year then month then day, and show as day.month.year. Times travel either as decimal hours or as
 * whole minutes and show as HH:MM. ZQEingabe_Commit chains the steps: it formats the typed text,
 * turns it into wire form and back, and compares the round-tripped display with what was typed.
 */
#include "ui/model/eingabeformat.h"

#include "ui/model/eingabeintern.h"

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using eingabe_intern::allZeros;
using eingabe_intern::canonical;
using eingabe_intern::Decimal;
using eingabe_intern::digitsOnly;
using eingabe_intern::displayNumberValue;
using eingabe_intern::isMaskInput;
using eingabe_intern::numberDisplayToWire;
using eingabe_intern::numberWireToDisplay;
using eingabe_intern::parseNumberFormat;
using eingabe_intern::readWireNumber;
using eingabe_intern::wireNumberValue;
using eingabe_intern::withoutLeadingZeros;

namespace eingabe_intern {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// True for an empty string as well, so a number with no fraction digits counts as having a zero
// fraction.
bool allZeros(const QString& digits)
{
    return std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0'; });
}

// An all-zero text gives an empty string, not "0"; callers that need a digit put one back, as
// digitValue does.
QString withoutLeadingZeros(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0')
        ++first;
    return digits.mid(first);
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

} // namespace eingabe_intern

namespace {

// These are the characters the wire uses in place of a line break and of the euro sign;
// ZQEingabe_WireToDisplay and ZQEingabe_DisplayToWire swap them with their display forms.
constexpr QChar kLineMarker = QChar(char16_t{0x008A});
constexpr QChar kWireEuro = QChar(char16_t{0x0080});
constexpr QChar kEuro = QChar(char16_t{0x20AC});

// kDateMask and kNoDate share a text but not a role: one is the mask handed to the mask engine,
// the other the display of a value that is no valid date, as kNoTime is for times.
const QString kDateMask = u"00.00.0000"_s;
const QString kTimeMask = u"00:00"_s;
const QString kNoDate = u"00.00.0000"_s;
const QString kNoDateWire = u"00000000"_s;
const QString kNoTime = u"00:00"_s;

// Pads to at least two digits and never cuts, so 5 gives "05" and 123 stays "123".
QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// ---------------------------------------------------------------------------------------
// Dates and times

bool validDate(int year, int month, int day)
{
    // Years outside 1900..2099 count as invalid, so such a value shows as no date at all.
    if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule, so 1900 counts as a common year and 2000 as a leap year.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= days;
}

QString dateWireToDisplay(const QString& wire)
{
    // The all-nines wire value reads as the last day of 2099, the end of the accepted range.
    const QString value = wire == u"99999999"_s ? u"20991231"_s : wire;
    // Anything but eight digits, and any impossible day such as the 31st of a 30-day month, shows
    // as kNoDate.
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
    // Only the characters at 0-1, 3-4 and 6-9 are read, as day, month and year; the characters
    // between them are not checked. A short or partly empty text gives the all-zero wire value.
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
    // A negative value passes only when it is zero. The whole hours may not exceed 24, and 24
    // itself only with a zero fraction; any other value shows as kNoTime.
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
    // Example: wire "0.125" has the fraction "125". 125 × 60 = 7500, so product is "7500" and
    // wholeDigits is 1, which gives 7 whole minutes with "500" left to round on.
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
        // The first dropped digit decides. In the example it is 5, only zeros follow and 7 is odd,
        // so 7.5 minutes becomes 8. Wire "1.5" gives product "300" and 30 minutes, with nothing to
        // round.
        if (dropped > u'5' || (dropped == u'5' && (moreAfterHalf || minutes % 2 == 1)))
            ++minutes;
    }
    // Rounding up a fraction just below a full hour would reach 60; the cap keeps the display at
    // :59 instead of carrying into the hours.
    minutes = std::min(minutes, 59);
    return twoDigits(hours) + u':' + twoDigits(minutes);
}

QString minutesWireToDisplay(const QString& wire)
{
    const std::optional<Decimal> d = readWireNumber(wire);
    // Only whole minutes count and a fraction is ignored. A negative value shows as kNoTime, and a
    // value of a day or more, or one too long to convert, stays at 23:59. Example: "90" gives
    // "01:30".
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
    // Only the four digit positions are checked; the character between them may be anything.
    if (display.size() != 5)
        return {0, 0};
    const QString hours = display.left(2);
    const QString minutes = display.mid(3, 2);
    if (digitsOnly(hours + minutes).size() != 4)
        return {0, 0};
    if (endOfDay && display == u"24:00")
        return {24, 0};
    // Without endOfDay, "24:00" and any hour past 23 read as 23, and minutes past 59 read as 59.
    return {std::min(hours.toInt(), 23), std::min(minutes.toInt(), 59)};
}

// num / den (both positive) as a general decimal number: at most `significant`
// significant digits, rounded, no trailing zeros, "." before the decimals.
QString generalDecimal(qint64 num, qint64 den, int significant)
{
    // Example: 90/60 gives ganz "1" and rest 30; one step yields bruch "5" and rest 0, so the
    // result is "1.5". 20/60 has no integer part, so the digits run on to 15 significant threes,
    // and a 16th three decides the rounding.
    const QString ganz = num / den == 0 ? QString() : QString::number(num / den);
    qint64 rest = num % den;
    QString bruch;
    // Counts the decimals allowed. With an integer part, these are the significant digits left
    // after it. Without one, they are the leading fraction zeros plus all significant digits, so
    // 1/60 keeps "0" and then 15 more digits.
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
    // Rounds half up on the first digit beyond keep. A run of nines carries to the left, and a
    // carry out of every digit adds a leading 1 that lengthens the integer part.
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
    // The end of the day is allowed only for decimal hours, where "24:00" gives 1440/60 = "24". In
    // the minutes format it reads as 23:00, which gives "1380".
    const auto [hours, minutes] = readTime(display, !inMinutes);
    if (inMinutes)
        return QString::number(minutes + hours * 60);
    return generalDecimal(hours * 60 + minutes, 60, 15);
}

// ---------------------------------------------------------------------------------------
// Display comparison at commit

QString digitValue(const QString& text)
{
    // Only the digits count, with leading zeros stripped, so "00:30" and "0:30" both give "30",
    // and a text without digits gives "0".
    const QString digits = withoutLeadingZeros(digitsOnly(text));
    return digits.isEmpty() ? u"0"_s : digits;
}

bool equalDisplayValues(const RZQEingabeFormat& f, const QString& a, const QString& b, const RZQEingabeLocale& locale)
{
    // Decides whether a corrected display still holds the value the user typed. Numbers compare by
    // the value the number engine reads, dates and times by their digits, and anything else only
    // by identical text.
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

} // namespace

// ---------------------------------------------------------------------------------------

RZQEingabeFormat ZQEingabe_Format(const QString& format, const RZQEingabeLocale& locale, bool withPicker)
{
    RZQEingabeFormat f;
    f.Format = format;
    // The format text is matched exactly, case included. The empty text keeps the teef_none
    // defaults, with the counter on and leading alignment.
    if (format == u"HTML"_s) {
        f.FormatType = TZQEingabeFormatType::teef_html;
        f.NoQuery = true;
    } else if (format == u"MEHRZEILIG"_s) {
        f.FormatType = TZQEingabeFormatType::teef_mehrzeilig;
        f.ReturnQuery = true;
    } else if (!format.isEmpty()) {
        // Every non-empty format other than HTML and multi-line turns the counter off; number
        // formats set trailing alignment again below.
        f.AlignTrailing = false;
        f.CounterActive = false;
        if (format == u"PASSWORD"_s) {
            f.FormatType = TZQEingabeFormatType::teef_password;
        } else {
            f.FormatType = TZQEingabeFormatType::teef_custom;
            f.FormatInput = format;
            // Starts as a mask whose text is the format itself, checked per key. The special names
            // and number formats then replace the type, and the switch below replaces the mask for
            // dates and times.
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
        // The check type passed here is still teefc_KeyInputs, set above, because the picker only
        // affects dates and times; parseNumberFormat also sets MaxLength.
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
        // With a picker the value is shown as the placeholder instead of being checked per key.
        if (withPicker)
            f.FormatCheckType = TZQEingabeFormatCheck::teefc_Prompt;
        break;
    case TZQEingabeFormatType::teef_custom: {
        f.MaxLength = static_cast<int>(format.size());
        // The number keyboard is chosen when every input position of the mask takes only digits
        // ('0') or digits and blanks ('#'). A mask with no input positions at all also gets it.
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

QString ZQEingabe_WireToDisplay(const RZQEingabeFormat& f, const QString& wire, const RZQEingabeLocale& locale)
{
    switch (f.FormatType) {
    case TZQEingabeFormatType::teef_number:
        return numberWireToDisplay(f.Nummer, wire, locale);
    case TZQEingabeFormatType::teef_date:
        return dateWireToDisplay(wire);
    case TZQEingabeFormatType::teef_time:
        return hoursWireToDisplay(wire);
    case TZQEingabeFormatType::teef_time_min:
        return minutesWireToDisplay(wire);
    case TZQEingabeFormatType::teef_mehrzeilig: {
        // Line markers become CRLF in a multi-line field and "|" in a single line.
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
    case TZQEingabeFormatType::teef_number:
        return numberDisplayToWire(f.Nummer, display, locale);
    case TZQEingabeFormatType::teef_date:
        return dateDisplayToWire(display);
    case TZQEingabeFormatType::teef_time:
        return timeDisplayToWire(display, false);
    case TZQEingabeFormatType::teef_time_min:
        return timeDisplayToWire(display, true);
    case TZQEingabeFormatType::teef_mehrzeilig: {
        QString text = display;
        // A lone CR at the very end is dropped, so it does not reach the wire; then CRLF pairs and
        // bare LFs both become line markers.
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

// Custom, date and time texts get their mask applied, so the wire conversion always sees a
// complete mask; other types pass the text unchanged.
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

// Numbers and both time forms compare by canonical wire value, so "1.50", "1.5" and "1.5E0" are
// equal. Text that is not a number counts as 0, so any two such texts compare equal. Dates compare
// by their digits.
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
    // Example: with the format "0.00" and ',' as decimal separator, typed "1,5" formats to "1,50",
    // the wire is "1.50" and it shows again as "1,50". The displays differ, but both values read
    // "1.5", so ok stays true. An impossible date, by contrast, comes back as "00.00.0000", whose
    // digits differ, so ok turns false.
    commit.wire = ZQEingabe_DisplayToWire(f, ZQEingabe_FormatDisplay(f, text, locale), locale);
    commit.display = ZQEingabe_WireToDisplay(f, commit.wire, locale);
    // ok can only turn false here; identical displays skip the comparison.
    if (commit.display != text)
        commit.ok = equalDisplayValues(f, commit.display, text, locale);
    return commit;
}

QString ZQEingabe_WireSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        // Every code up to 5 is dropped wherever it stands; all other characters pass unchanged.
        if (c.unicode() > 0x0005)
            safe.append(c);
    }
    return safe;
}
