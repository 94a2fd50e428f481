#pragma once

#include <QChar>
#include <QString>

// Formats of the input control: which format a format text selects, the number and mask
// engines that run while typing, and the conversion between the value as it travels
// (wire form) and what the user sees (display form). Pure functions; any thread.
//
// Numbers are handled as decimal digit strings, never as double: more than 15 digits
// must survive, and equal values are compared in normalised form.

enum class TZQEingabeFormatType {
    teef_none,
    teef_mehrzeilig,
    teef_custom,
    teef_password,
    teef_number,
    teef_date,
    teef_time,
    teef_time_min,
    teef_html,
};

// How typing is checked.
enum class TZQEingabeFormatCheck {
    teefc_KeyInputs,         // every typed character goes through the mask or number engine
    teefc_ChangeAndKeyInput, // only digits do
    teefc_ChangeOnly,        // no checking while typing
    teefc_Prompt,            // the value is shown as the placeholder (native picker)
};

enum class TZQEingabe_Nummer_InputType { teent_dz, teent_vorne, teent_hinten };

// The on-screen keyboard a format asks for.
enum class TZQEingabeKeyboard { Default, Alphabet, Number, Decimal };

// The separators of the system locale the display uses.
struct RZQEingabeLocale {
    QChar dezimal = u',';
    QChar tausend = u'.';
};

struct RZQEingabe_Nummer {
    bool negativ = false;
    bool hat_tausend_trenner = false;
    bool fix = true;
    int anz_dec = 0;
    int anz_vorkomma = 1;
    // Bounds as text (digits with the local decimal separator, "-" in front for min).
    QString min_txt = QStringLiteral("0");
    QString max_txt = QStringLiteral("9");
    TZQEingabe_Nummer_InputType InputType = TZQEingabe_Nummer_InputType::teent_vorne;
};

struct RZQEingabeFormat {
    TZQEingabeFormatType FormatType = TZQEingabeFormatType::teef_none;
    // The format text as set.
    QString Format;
    // The mask in force (empty: none).
    QString FormatInput;
    TZQEingabeFormatCheck FormatCheckType = TZQEingabeFormatCheck::teefc_ChangeOnly;
    // Maximum number of characters the format allows; 0 = the format sets none.
    int MaxLength = 0;
    // The remaining-characters counter is shown.
    bool CounterActive = true;
    // Text aligned to the trailing edge (numbers) instead of the leading edge.
    bool AlignTrailing = false;
    // The edit hides its characters.
    bool Password = false;
    // The query button shows the return picture (multi-line).
    bool ReturnQuery = false;
    // The query button is removed (HTML).
    bool NoQuery = false;
    TZQEingabeKeyboard Keyboard = TZQEingabeKeyboard::Default;
    RZQEingabe_Nummer Nummer;
};

// The text, the caret (0 = before the first character) and the selection of an edit.
struct RZQEditState {
    QString text;
    int caret = 0;
    int selStart = 0;
    int selLength = 0;
};

// A key the engines handle besides typed characters.
enum class TZQEditKey { Character, Backspace, Delete };

// Selects the format for a format text ("", "MEHRZEILIG", "HTML", "PASSWORD", "DATUM",
// "ZEIT", "ZEIT_MINUTEN", a number format like "-#,##0.00", any other text = a mask).
// withPicker: a native date/time picker is used (check teefc_Prompt); this desktop
// build has none.
RZQEingabeFormat ZQEingabe_Format(const QString& format, const RZQEingabeLocale& locale, bool withPicker = false);
bool ZQEingabe_IsNumberFormat(const QString& format);

// Turns any text into the display form of a number format. caret, when given, is a
// position in text on entry and the matching position in the result on return.
QString ZQEingabe_NumberDisplay(const RZQEingabe_Nummer& n, const QString& text, const RZQEingabeLocale& locale,
                                int* caret = nullptr);

// Applies a mask to a text (cut to the mask length, free positions take their default).
QString ZQEingabe_ApplyMask(const QString& mask, const QString& text);

// One key typed into a masked or number field: the state afterwards. typed is the
// character for TZQEditKey::Character. Characters the field does not take leave the
// state as it was (the result's text equals the input's).
RZQEditState ZQEingabe_MaskKey(const QString& mask, const RZQEditState& state, TZQEditKey key, QChar typed = {});
RZQEditState ZQEingabe_NumberKey(const RZQEingabe_Nummer& n, const RZQEditState& state, TZQEditKey key,
                                 const RZQEingabeLocale& locale, QChar typed = {});

// Value (wire form) → display form, and back.
QString ZQEingabe_WireToDisplay(const RZQEingabeFormat& f, const QString& wire, const RZQEingabeLocale& locale);
QString ZQEingabe_DisplayToWire(const RZQEingabeFormat& f, const QString& display, const RZQEingabeLocale& locale);

// The display text after the mask or number engine (what a commit shows).
QString ZQEingabe_FormatDisplay(const RZQEingabeFormat& f, const QString& display, const RZQEingabeLocale& locale);

// Two values (wire form) are equal: same text, or for numbers, dates and times the same
// numeric value.
bool ZQEingabe_EqualValues(const RZQEingabeFormat& f, const QString& a, const QString& b);

// Committing what the user typed: the display after formatting, wire form and back;
// ok is false when that display differs from the typed text and the two are not equal
// values (the user must see the correction before it is reported).
struct RZQEingabeCommit {
    bool ok = true;
    QString display;
    QString wire;
};
RZQEingabeCommit ZQEingabe_Commit(const RZQEingabeFormat& f, const QString& typed, const RZQEingabeLocale& locale);

// User text becoming wire text: U+0000..U+0005 removed (they frame messages and lists).
QString ZQEingabe_WireSafe(const QString& text);
