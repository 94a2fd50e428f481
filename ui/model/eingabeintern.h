#pragma once

// Shared by the sources of the input formats (eingabeformat.cpp, eingabenumber.cpp,
// eingabemask.cpp) and by nothing else. Not to be included outside ui/model/.

#include "ui/model/eingabeformat.h"

#include <QChar>
#include <QString>

#include <optional>
#include <utility>

namespace eingabe_intern {

// Only the ten ASCII digits count: other scripts' digits do not survive the 8-bit wire.
bool isDigit(QChar c);
bool allZeros(const QString& digits);
QString withoutLeadingZeros(const QString& digits);
QString digitsOnly(const QString& text);

// A number as decimal digit strings: exact for any length, unlike a double.
struct Decimal {
    bool negativ = false;
    QString ganz;
    QString bruch;
};

// One text per numeric value: "-0", "007" and "7.50" read as "0", "7" and "7.5".
QString canonical(const Decimal& d);

// A number in wire form: "." before the decimals, "," between thousands. The server's
// float texts may carry an exponent ("1E-5"); anything else is not a number.
std::optional<Decimal> readWireNumber(const QString& wire);

// Numeric value of a wire number; a text that is not a number counts as 0, as it shows.
QString wireNumberValue(const QString& wire);

// The value the number engine reads from a display text; no digits read as 0.
QString displayNumberValue(const QString& display, QChar dezimal);

RZQEingabe_Nummer parseNumberFormat(const QString& format, const RZQEingabeLocale& locale, TZQEingabeFormatCheck check,
                                    int* maxLength);

// The number case of the wire <-> display conversion.
QString numberWireToDisplay(const RZQEingabe_Nummer& n, const QString& wire, const RZQEingabeLocale& locale);
QString numberDisplayToWire(const RZQEingabe_Nummer& n, const QString& display, const RZQEingabeLocale& locale);

bool isMaskInput(QChar m);

RZQEditState caretState(const QString& text, int caret);
// The selection as [from, to) within the text, whichever way it was dragged.
std::pair<int, int> selectionRange(const RZQEditState& state, int length);

} // namespace eingabe_intern
