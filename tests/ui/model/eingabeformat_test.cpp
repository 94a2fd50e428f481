/*
 * Exercises the input-field formatting model with gtest. ZQEingabe_Format turns a format text and
 * a locale into an RZQEingabeFormat, and the other calls work from that record, its Nummer part or
 * its FormatInput mask. They build display text, apply single keystrokes to an RZQEditState,
 * convert between the wire form and the display form, compare values and commit typed text. Most
 * tests walk a table of cases under SCOPED_TRACE, so a failure names its input. The closing
 * scenarios chain the calls in the order a field uses them: wire to display, keys, commit, then
 * comparison.
 */
#include "ui/model/eingabeformat.h"

#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The scenario test reads the first member as `dezimal`, so kDeutsch writes decimals with ',' and,
// as the number cases show, groups thousands with '.'. kEnglisch swaps both characters.
const RZQEingabeLocale kDeutsch{u',', u'.'};
const RZQEingabeLocale kEnglisch{u'.', u','};

using FT = TZQEingabeFormatType;
using FC = TZQEingabeFormatCheck;
using KB = TZQEingabeKeyboard;
using IT = TZQEingabe_Nummer_InputType;
using Key = TZQEditKey;

// Builds an edit state for the key tests. A negative selStart means "no explicit start", and the
// start then falls back to the caret. The caret may lie outside the selection, and selLength may
// be negative. For example, edit("ABC-123", 1, 5, -4) covers the same four characters as
// edit("ABC-123", 5, 1, 4).
RZQEditState edit(const QString& text, int caret, int selStart = -1, int selLength = 0)
{
    RZQEditState s;
    s.text = text;
    s.caret = caret;
    // Without this default, a state with no selection would carry a start of -1 rather than the
    // caret position that the key functions report back.
    s.selStart = selStart < 0 ? caret : selStart;
    s.selLength = selLength;
    return s;
}

// ---------------------------------------------------------------------------------------
// Format selection

TEST(EingabeFormat, FormatTextSelectsTypeMaskAndEditBehaviour)
{
    // One expected RZQEingabeFormat per format text. Each field mirrors the member of the same
    // meaning, so one row states the whole outcome of ZQEingabe_Format.
    struct Case {
        QString format;
        FT type;
        QString mask;
        FC check;
        int maxLength;
        bool counter;
        bool trailing;
        bool password;
        bool returnQuery;
        bool noQuery;
        KB keyboard;
    };
    // Across these rows, only the empty, HTML and MEHRZEILIG formats keep the counter on, and only
    // the number formats align trailing. MaxLength equals the mask length for custom masks. Masks
    // made of digit places and literals, such as "(000) ###-0000", get the Number keyboard, while
    // any letter place ('A', 'z', 'X') switches to Alphabet.
    const Case cases[] = {
        {u""_s, FT::teef_none, u""_s, FC::teefc_ChangeOnly, 0, true, false, false, false, false, KB::Default},
        {u"HTML"_s, FT::teef_html, u""_s, FC::teefc_ChangeOnly, 0, true, false, false, false, true, KB::Default},
        {u"MEHRZEILIG"_s, FT::teef_mehrzeilig, u""_s, FC::teefc_ChangeOnly, 0, true, false, false, true, false,
         KB::Default},
        {u"PASSWORD"_s, FT::teef_password, u""_s, FC::teefc_ChangeOnly, 0, false, false, true, false, false,
         KB::Alphabet},
        {u"DATUM"_s, FT::teef_date, u"00.00.0000"_s, FC::teefc_KeyInputs, 10, false, false, false, false, false,
         KB::Number},
        {u"ZEIT"_s, FT::teef_time, u"00:00"_s, FC::teefc_KeyInputs, 5, false, false, false, false, false, KB::Number},
        {u"ZEIT_MINUTEN"_s, FT::teef_time_min, u"00:00"_s, FC::teefc_KeyInputs, 5, false, false, false, false, false,
         KB::Number},
        // A leading "-" makes room for the sign.
        {u"-#,##0.00"_s, FT::teef_number, u"-#,##0.00"_s, FC::teefc_KeyInputs, 10, false, true, false, false, false,
         KB::Decimal},
        {u"0.00"_s, FT::teef_number, u"0.00"_s, FC::teefc_KeyInputs, 4, false, true, false, false, false, KB::Decimal},
        {u"AAA-000"_s, FT::teef_custom, u"AAA-000"_s, FC::teefc_KeyInputs, 7, false, false, false, false, false,
         KB::Alphabet},
        {u"(000) ###-0000"_s, FT::teef_custom, u"(000) ###-0000"_s, FC::teefc_KeyInputs, 14, false, false, false, false,
         false, KB::Number},
        // Two points: a date-like mask, not a number.
        {u"00.00.0000"_s, FT::teef_custom, u"00.00.0000"_s, FC::teefc_KeyInputs, 10, false, false, false, false, false,
         KB::Number},
        {u"zz"_s, FT::teef_custom, u"zz"_s, FC::teefc_KeyInputs, 2, false, false, false, false, false, KB::Alphabet},
        {u"0X"_s, FT::teef_custom, u"0X"_s, FC::teefc_KeyInputs, 2, false, false, false, false, false, KB::Alphabet},
        // The keywords are exact: other spellings are masks.
        {u"Datum"_s, FT::teef_custom, u"Datum"_s, FC::teefc_KeyInputs, 5, false, false, false, false, false,
         KB::Alphabet},
        {u"PASSWORD "_s, FT::teef_custom, u"PASSWORD "_s, FC::teefc_KeyInputs, 9, false, false, false, false, false,
         KB::Alphabet},
    };
    // The format text must come back unchanged in f.Format, including the odd spellings that fall
    // through to custom masks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        const RZQEingabeFormat f = ZQEingabe_Format(c.format, kDeutsch);
        EXPECT_EQ(f.Format, c.format);
        EXPECT_EQ(f.FormatType, c.type);
        EXPECT_EQ(f.FormatInput, c.mask);
        EXPECT_EQ(f.FormatCheckType, c.check);
        EXPECT_EQ(f.MaxLength, c.maxLength);
        EXPECT_EQ(f.CounterActive, c.counter);
        EXPECT_EQ(f.AlignTrailing, c.trailing);
        EXPECT_EQ(f.Password, c.password);
        EXPECT_EQ(f.ReturnQuery, c.returnQuery);
        EXPECT_EQ(f.NoQuery, c.noQuery);
        EXPECT_EQ(f.Keyboard, c.keyboard);
    }
}

// The third argument of ZQEingabe_Format asks for a native picker. It changes only the check type
// of DATUM, ZEIT and ZEIT_MINUTEN, from KeyInputs to Prompt. Every other format keeps its check
// type, and type and mask stay identical in all rows.
TEST(EingabeFormat, NativePickerOnlyTurnsDatesAndTimesIntoPrompts)
{
    struct Case {
        QString format;
        FC check;
        int maxLength;
    };
    // MaxLength keeps the same value with or without the picker, e.g. 10 for DATUM and 5 for both
    // time formats.
    const Case cases[] = {
        {u"DATUM"_s, FC::teefc_Prompt, 10},         {u"ZEIT"_s, FC::teefc_Prompt, 5},
        {u"ZEIT_MINUTEN"_s, FC::teefc_Prompt, 5},   {u"-#,##0.00"_s, FC::teefc_KeyInputs, 10},
        {u"AAA-000"_s, FC::teefc_KeyInputs, 7},     {u""_s, FC::teefc_ChangeOnly, 0},
        {u"MEHRZEILIG"_s, FC::teefc_ChangeOnly, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        // Both variants are built from the same text and locale so that FormatType and FormatInput
        // can be compared field by field.
        const RZQEingabeFormat withPicker = ZQEingabe_Format(c.format, kDeutsch, true);
        const RZQEingabeFormat without = ZQEingabe_Format(c.format, kDeutsch, false);
        EXPECT_EQ(withPicker.FormatCheckType, c.check);
        EXPECT_EQ(withPicker.MaxLength, c.maxLength);
        EXPECT_EQ(withPicker.FormatType, without.FormatType);
        EXPECT_EQ(withPicker.FormatInput, without.FormatInput);
    }
}

// In the accepted rows a number format holds at most one leading '-', then starts with a '0' or
// '#' place, followed by places, ',' groupings and at most one '.'. It rejects a leading separator
// (".0", ",0"), a second '.' ("0.0.0"), a trailing or doubled sign, other characters such as ':'
// or 'A', the digit '1', and blanks at either end.
TEST(EingabeFormat, NumberFormatsAreRecognised)
{
    struct Case {
        QString format;
        bool number;
    };
    const Case cases[] = {
        {u"0"_s, true},         {u"#"_s, true},     {u"-0"_s, true},    {u"0.00"_s, true}, {u"#,##0.00"_s, true},
        {u"-#,##0.##"_s, true}, {u"000"_s, true},   {u"0."_s, true},    {u"0,"_s, true},   {u"#.#"_s, true},
        {u""_s, false},         {u"-"_s, false},    {u".0"_s, false},   {u",0"_s, false},  {u"0.0.0"_s, false},
        {u"0-"_s, false},       {u"--0"_s, false},  {u"0:00"_s, false}, {u"A0"_s, false},  {u"-."_s, false},
        {u"-,"_s, false},       {u"1.00"_s, false}, {u" 0"_s, false},   {u"0 "_s, false},
    };
    // An empty format is not a number format, which matches the teef_none row of the first test.
    for (const Case& c : cases)
        EXPECT_EQ(ZQEingabe_IsNumberFormat(c.format), c.number) << c.format.toStdString();
}

// Worked row: "#,##0.00" has four integer places and two decimal places, so anz_vorkomma is 4 and
// anz_dec is 2. max_txt is "9999,99", written with the locale's decimal character and without
// grouping. min_txt is "0" for unsigned formats and "-" plus max_txt for signed ones.
TEST(EingabeFormat, NumberFormatIsParsed)
{
    struct Case {
        QString format;
        RZQEingabeLocale locale;
        bool negativ;
        bool tausend;
        bool fix;
        int dec;
        int vorkomma;
        QString minTxt;
        QString maxTxt;
        IT inputType;
        int maxLength;
    };
    // In this table MaxLength equals the length of the format text, plus one when it starts with
    // '-'. For example, "0.00" gives 4 and "-0.00" gives 6. teent_dz goes with formats whose
    // decimals are all '#', teent_vorne with a single '0' integer place, and teent_hinten with the
    // rest.
    const Case cases[] = {
        {u"0"_s, kDeutsch, false, false, true, 0, 1, u"0"_s, u"9"_s, IT::teent_vorne, 1},
        {u"0.00"_s, kDeutsch, false, false, true, 2, 1, u"0"_s, u"9,99"_s, IT::teent_vorne, 4},
        {u"-0.00"_s, kDeutsch, true, false, true, 2, 1, u"-9,99"_s, u"9,99"_s, IT::teent_vorne, 6},
        {u"#,##0.00"_s, kDeutsch, false, true, false, 2, 4, u"0"_s, u"9999,99"_s, IT::teent_hinten, 8},
        {u"-#,##0.00"_s, kDeutsch, true, true, false, 2, 4, u"-9999,99"_s, u"9999,99"_s, IT::teent_hinten, 10},
        {u"-#,##0.00"_s, kEnglisch, true, true, false, 2, 4, u"-9999.99"_s, u"9999.99"_s, IT::teent_hinten, 10},
        {u"0.##"_s, kDeutsch, false, false, true, 2, 1, u"0"_s, u"9,99"_s, IT::teent_dz, 4},
        {u"#.#"_s, kDeutsch, false, false, false, 1, 1, u"0"_s, u"9,9"_s, IT::teent_dz, 3},
        {u"0.0#"_s, kDeutsch, false, false, true, 2, 1, u"0"_s, u"9,99"_s, IT::teent_vorne, 4},
        {u"000"_s, kDeutsch, false, false, true, 0, 3, u"0"_s, u"999"_s, IT::teent_hinten, 3},
        {u"#"_s, kDeutsch, false, false, false, 0, 1, u"0"_s, u"9"_s, IT::teent_hinten, 1},
        {u"0."_s, kDeutsch, false, false, true, 0, 1, u"0"_s, u"9"_s, IT::teent_vorne, 2},
        {u"00.##"_s, kDeutsch, false, false, true, 2, 2, u"0"_s, u"99,99"_s, IT::teent_dz, 5},
    };
    // The ASSERT stops a row early when the text was not taken as a number, because the Nummer
    // fields would then be meaningless.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        const RZQEingabeFormat f = ZQEingabe_Format(c.format, c.locale);
        ASSERT_EQ(f.FormatType, FT::teef_number);
        EXPECT_EQ(f.Nummer.negativ, c.negativ);
        EXPECT_EQ(f.Nummer.hat_tausend_trenner, c.tausend);
        EXPECT_EQ(f.Nummer.fix, c.fix);
        EXPECT_EQ(f.Nummer.anz_dec, c.dec);
        EXPECT_EQ(f.Nummer.anz_vorkomma, c.vorkomma);
        EXPECT_EQ(f.Nummer.min_txt, c.minTxt);
        EXPECT_EQ(f.Nummer.max_txt, c.maxTxt);
        EXPECT_EQ(f.Nummer.InputType, c.inputType);
        EXPECT_EQ(f.MaxLength, c.maxLength);
    }
}

// ---------------------------------------------------------------------------------------
// Number display

const QString kLang19 = u"0000000000000000000.000000"_s;
// This format and kLang19 above both have 19 integer places. kLang19 also has six decimals. With
// more significant digits than a double carries, these formats show whether values are handled
// digit by digit.
const QString kLang19Tausend = u"#,###,###,###,###,###,##0.00"_s;

// Worked row: "1234,5" under kDeutsch keeps the digits 1234, the separator and 5, pads the
// fraction to two places and groups the integer part, giving "1.234,50". Characters that are not
// digits are dropped, and an integer part above max_txt becomes all nines, so "12345" shows
// "9.999,00".
TEST(EingabeNumber, AnyTextBecomesTheDisplayForm)
{
    struct Case {
        QString format;
        RZQEingabeLocale locale;
        QString text;
        QString display;
    };
    // The rows cover both locales, stray letters, a sign in signed and unsigned formats, truncated
    // decimals, leading zeros in free and fixed formats, and the long formats, where values such
    // as 9999999999999999999,999999 must not be rounded through a double.
    const Case cases[] = {
        {u"#,##0.00"_s, kDeutsch, u"1234,5"_s, u"1.234,50"_s},
        {u"#,##0.00"_s, kDeutsch, u"1.234,50"_s, u"1.234,50"_s},
        {u"#,##0.00"_s, kEnglisch, u"1234.5"_s, u"1,234.50"_s},
        {u"#,##0.00"_s, kEnglisch, u"1,234.5"_s, u"1,234.50"_s},
        // The other locale's decimal point is just another character to drop.
        {u"#,##0.00"_s, kDeutsch, u"1.5"_s, u"15,00"_s},
        {u"#,##0.00"_s, kDeutsch, u""_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"abc"_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"1a2b3"_s, u"123,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"0001234"_s, u"1.234,00"_s},
        // Above the maximum: the integer part becomes nines.
        {u"#,##0.00"_s, kDeutsch, u"12345"_s, u"9.999,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"123456789012345678901234567890"_s, u"9.999,00"_s},
        // Decimals are cut, not rounded; only the first separator counts.
        {u"#,##0.00"_s, kDeutsch, u"1,239"_s, u"1,23"_s},
        {u"#,##0.00"_s, kDeutsch, u"1,2,3"_s, u"1,23"_s},
        {u"#,##0.00"_s, kDeutsch, u",5"_s, u"0,50"_s},
        {u"#,##0.00"_s, kDeutsch, u"-5"_s, u"5,00"_s},
        {u"-#,##0.00"_s, kDeutsch, u"-5"_s, u"-5,00"_s},
        {u"-#,##0.00"_s, kDeutsch, u"5-"_s, u"-5,00"_s},
        {u"-#,##0.00"_s, kDeutsch, u"-1234567"_s, u"-9.999,00"_s},
        // Zero never carries a sign, also when the decimals cut away were not zero.
        {u"-#,##0.00"_s, kDeutsch, u"-0"_s, u"0,00"_s},
        {u"-#,##0.00"_s, kDeutsch, u"-0,001"_s, u"0,00"_s},
        {u"-#,##0.00"_s, kDeutsch, u"-0,01"_s, u"-0,01"_s},
        {u"-0.00"_s, kDeutsch, u"-0,00"_s, u"0,00"_s},
        {u"-0"_s, kDeutsch, u"-0,9"_s, u"0"_s},
        // Fixed formats keep the leading zeros, free ones drop them.
        {u"000"_s, kDeutsch, u"5"_s, u"005"_s},
        {u"000"_s, kDeutsch, u"00012"_s, u"012"_s},
        {u"000"_s, kDeutsch, u"12345"_s, u"999"_s},
        {u"0,000.00"_s, kDeutsch, u"5"_s, u"0.005,00"_s},
        {u"#"_s, kDeutsch, u"0"_s, u"0"_s},
        {u"#"_s, kDeutsch, u"007"_s, u"7"_s},
        {u"0.##"_s, kDeutsch, u"3"_s, u"3,00"_s},
        {u"0"_s, kDeutsch, u"3,7"_s, u"3"_s},
        // More digits than a double holds survive unchanged.
        {kLang19Tausend, kDeutsch, u"1234567890123456789,12"_s, u"1.234.567.890.123.456.789,12"_s},
        {kLang19Tausend, kEnglisch, u"1234567890123456789.12"_s, u"1,234,567,890,123,456,789.12"_s},
        {kLang19, kDeutsch, u"12345678901234567,123456"_s, u"0012345678901234567,123456"_s},
        {kLang19, kDeutsch, u"9999999999999999999,999999"_s, u"9999999999999999999,999999"_s},
    };
    // Each row checks three things: the display form, that formatting the display again leaves it
    // unchanged, and that ZQEingabe_FormatDisplay gives the same text for a number format.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " / " + c.text.toStdString());
        const RZQEingabeFormat f = ZQEingabe_Format(c.format, c.locale);
        ASSERT_EQ(f.FormatType, FT::teef_number);
        const QString display = ZQEingabe_NumberDisplay(f.Nummer, c.text, c.locale);
        EXPECT_EQ(display, c.display);
        // Formatting is stable: the display form stays as it is.
        EXPECT_EQ(ZQEingabe_NumberDisplay(f.Nummer, display, c.locale), display);
        // The generic entry point must reach the same result as the number-specific one, so a
        // change to either must keep them in step.
        EXPECT_EQ(ZQEingabe_FormatDisplay(f, c.text, c.locale), c.display);
    }
}

// The caret is measured against the digits, not the characters. In "1234,5" a caret at 1 sits
// before '2'. After grouping to "1.234,50" that '2' is at index 2, so the caret becomes 2.
TEST(EingabeNumber, CaretFollowsTheDigits)
{
    struct Case {
        QString format;
        QString text;
        int caretIn;
        QString display;
        int caretOut;
    };
    // Edge rows: an empty text gives caret 1, just after the "0" integer digit. A caret past the
    // end (99) lands at the end of the integer part, index 2 of "12,00", and a negative caret
    // becomes 0. In "000" the padding zeros move the caret right by two.
    const Case cases[] = {
        {u"#,##0.00"_s, u"1234,5"_s, 4, u"1.234,50"_s, 5},
        // Counted from the right, the caret stays before the same digit.
        {u"#,##0.00"_s, u"1234,5"_s, 1, u"1.234,50"_s, 2},
        {u"#,##0.00"_s, u"1234,5"_s, 0, u"1.234,50"_s, 0},
        {u"#,##0.00"_s, u"1234,5"_s, 6, u"1.234,50"_s, 7},
        {u"#,##0.00"_s, u"1234,5"_s, 5, u"1.234,50"_s, 6},
        {u"#,##0.00"_s, u""_s, 0, u"0,00"_s, 1},
        {u"#,##0.00"_s, u"12"_s, 99, u"12,00"_s, 2},
        {u"#,##0.00"_s, u"12"_s, -3, u"12,00"_s, 0},
        {u"000"_s, u"5"_s, 1, u"005"_s, 3},
        {u"000"_s, u"5"_s, 0, u"005"_s, 2},
        {u"-0.00"_s, u"-5"_s, 0, u"-5,00"_s, 1},
        {u"0"_s, u"3,7"_s, 3, u"3"_s, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " / " + c.text.toStdString() + " @" + std::to_string(c.caretIn));
        const RZQEingabeFormat f = ZQEingabe_Format(c.format, kDeutsch);
        // The caret goes in by pointer and is rewritten in place, so it is copied out of the case
        // first.
        int caret = c.caretIn;
        EXPECT_EQ(ZQEingabe_NumberDisplay(f.Nummer, c.text, kDeutsch, &caret), c.display);
        EXPECT_EQ(caret, c.caretOut);
    }
}

// ---------------------------------------------------------------------------------------
// Masks

TEST(EingabeMask, MaskIsAppliedPositionByPosition)
{
    // Each row feeds a text through a mask and expects the result shown. A fills uppercased
    // letters, a keeps the case, and X and x accept any printable character, uppercasing only for
    // X. Z takes letters or digits, '0' and '#' take digits, and '#' also takes a blank. Free
    // letter places show '_', free '0' places show '0' and free '#' places show a blank.
    struct Case {
        QString mask;
        QString text;
        QString result;
    };
    // A text character equal to an upcoming literal jumps to that literal and leaves the places it
    // passes free. "1.1.2024" in "00.00.0000" becomes "10.10.2024", and "8:30" in "00:00" becomes
    // "80:30". Literals at the start, as in "(000)", are inserted without being typed.
    const Case cases[] = {
        {u"AAA-000"_s, u""_s, u"___-000"_s},
        {u"AAA-000"_s, u"abc123"_s, u"ABC-123"_s},
        {u"AAA-000"_s, u"abc-123"_s, u"ABC-123"_s},
        {u"AAA-000"_s, u"ab1-234"_s, u"AB_-234"_s},
        {u"AAA-000"_s, u"ABC-1234"_s, u"ABC-123"_s},
        {u"aaa"_s, u"AbC"_s, u"AbC"_s},
        {u"xXx"_s, u"abc"_s, u"aBc"_s},
        {u"ZZz"_s, u"a1b"_s, u"A1b"_s},
        {u"ZZ"_s, u"!1"_s, u"_1"_s},
        {u"AA"_s, u"\u00e4\u00df"_s, u"\u00c4\u00df"_s},
        {u"##"_s, u"1 "_s, u"1 "_s},
        {u"##"_s, u"a"_s, u"  "_s},
        {u"00"_s, u" 7"_s, u"07"_s},
        {u"00.00.0000"_s, u"29022024"_s, u"29.02.2024"_s},
        {u"00.00.0000"_s, u"29.02.2024xyz"_s, u"29.02.2024"_s},
        // A character that is not the literal waits for the next input position.
        {u"00.00.0000"_s, u"1.1.2024"_s, u"10.10.2024"_s},
        {u"(000)"_s, u"12"_s, u"(120)"_s},
        {u"X"_s, u"\u0007"_s, u"_"_s},
        {u"X"_s, u"\u20ac"_s, u"\u20ac"_s},
        // The free-position marker is never a character of the text.
        {u"X"_s, u"\u00ff"_s, u"_"_s},
        {u"0"_s, u"\u00ff"_s, u"0"_s},
        {u"00:00"_s, u"8:30"_s, u"80:30"_s},
        {u""_s, u"free text"_s, u"free text"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString() + " / " + c.text.toStdString());
        // The masked text is fed back through the mask, which must return it unchanged. A later
        // commit or redisplay of an already masked text therefore cannot shift it.
        const QString masked = ZQEingabe_ApplyMask(c.mask, c.text);
        EXPECT_EQ(masked, c.result);
        EXPECT_EQ(ZQEingabe_ApplyMask(c.mask, masked), masked);
    }
}

// The caret always ends on the next free input place: after 'c' it skips the '-' literal to index
// 4. Backspace from 4 steps back over the literal, frees index 2 and leaves the caret at 2. Extra
// characters past the last place, and Backspace at index 0, change nothing.
TEST(EingabeMask, TypingLettersAndDigitsIntoAMask)
{
    // Each step starts from the state the previous one left.
    struct Step {
        Key key;
        QChar typed;
        QString text;
        int caret;
    };
    const Step steps[] = {
        {Key::Character, u'a', u"A__-000"_s, 1},
        {Key::Character, u'b', u"AB_-000"_s, 2},
        // A digit does not fit a letter position: nothing changes.
        {Key::Character, u'1', u"AB_-000"_s, 2},
        // The caret skips the literal after the last letter.
        {Key::Character, u'c', u"ABC-000"_s, 4},
        {Key::Character, u'1', u"ABC-100"_s, 5},
        {Key::Character, u'2', u"ABC-120"_s, 6},
        {Key::Character, u'3', u"ABC-123"_s, 7},
        {Key::Character, u'4', u"ABC-123"_s, 7},
        {Key::Backspace, {}, u"ABC-120"_s, 6},
        {Key::Backspace, {}, u"ABC-100"_s, 5},
        {Key::Backspace, {}, u"ABC-000"_s, 4},
        {Key::Backspace, {}, u"AB_-000"_s, 2},
        {Key::Backspace, {}, u"A__-000"_s, 1},
        {Key::Backspace, {}, u"___-000"_s, 0},
        {Key::Backspace, {}, u"___-000"_s, 0},
    };
    // The walk starts from an empty text, so the first key must first bring the text into mask
    // form "___-000" before placing 'A'.
    RZQEditState state = edit(u""_s, 0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text.toStdString());
        state = ZQEingabe_MaskKey(u"AAA-000"_s, state, s.key, s.typed);
        EXPECT_EQ(state.text, s.text);
        EXPECT_EQ(state.caret, s.caret);
        EXPECT_EQ(state.selLength, 0);
    }
}

// Single keys against a given state. Delete on a literal or at the end leaves the text alone. Any
// selection is freed first, placeholders only, and the caret goes to the selection's lower end. A
// typed character then lands on the next place that takes it: '9' at the literal index 3 goes to
// index 4, and the caret ends at 5.
TEST(EingabeMask, SingleKeys)
{
    struct Case {
        QString mask;
        RZQEditState state;
        Key key;
        QChar typed;
        QString text;
        int caret;
    };
    // Rows with an empty mask show plain editing: insert at the caret, Backspace removes the
    // character before it, Delete the one after it, and a selection is removed before inserting.
    // For example, "abc" with 0..2 selected and 'z' typed gives "zc", caret 1.
    const Case cases[] = {
        {u"AAA-000"_s, edit(u"ABC-123"_s, 1), Key::Delete, {}, u"A_C-123"_s, 1},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 3), Key::Delete, {}, u"ABC-123"_s, 3},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 7), Key::Delete, {}, u"ABC-123"_s, 7},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 4), Key::Backspace, {}, u"AB_-123"_s, 2},
        // A selection is freed first, literals stay.
        {u"AAA-000"_s, edit(u"ABC-123"_s, 5, 1, 4), Key::Backspace, {}, u"A__-023"_s, 1},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 5, 1, 4), Key::Delete, {}, u"A__-023"_s, 1},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 1, 5, -4), Key::Delete, {}, u"A__-023"_s, 1},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 5, 1, 4), Key::Character, u'x', u"AX_-023"_s, 2},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 3), Key::Character, u'9', u"ABC-923"_s, 5},
        {u"AAA-000"_s, edit(u"ABC-123"_s, 0, 0, 7), Key::Character, u'q', u"Q__-000"_s, 1},
        {u"aaa"_s, edit(u""_s, 0), Key::Character, u'Q', u"Q__"_s, 1},
        {u"aaa"_s, edit(u""_s, 0), Key::Character, u'q', u"q__"_s, 1},
        {u"##"_s, edit(u""_s, 0), Key::Character, u' ', u"  "_s, 1},
        {u"##"_s, edit(u"12"_s, 0), Key::Character, u' ', u" 2"_s, 1},
        {u"(000)"_s, edit(u""_s, 0), Key::Character, u'5', u"(500)"_s, 2},
        {u"(000)"_s, edit(u"(123)"_s, 1), Key::Backspace, {}, u"(123)"_s, 0},
        // A text that does not follow the mask yet is brought into it first.
        {u"AAA-000"_s, edit(u"abc"_s, 3), Key::Character, u'1', u"ABC-100"_s, 5},
        {u"00.00.0000"_s, edit(u""_s, 6), Key::Character, u'2', u"00.00.2000"_s, 7},
        // Without a mask the field edits plainly.
        {u""_s, edit(u"abc"_s, 1), Key::Character, u'x', u"axbc"_s, 2},
        {u""_s, edit(u"abc"_s, 1), Key::Backspace, {}, u"bc"_s, 0},
        {u""_s, edit(u"abc"_s, 1), Key::Delete, {}, u"ac"_s, 1},
        {u""_s, edit(u"abc"_s, 2, 0, 2), Key::Delete, {}, u"c"_s, 0},
        {u""_s, edit(u"abc"_s, 2, 0, 2), Key::Character, u'z', u"zc"_s, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString() + " / " + c.state.text.toStdString() + " @" + std::to_string(c.state.caret));
        // After every accepted key the selection collapses onto the caret, which is checked
        // through selStart and selLength as well as caret.
        const RZQEditState after = ZQEingabe_MaskKey(c.mask, c.state, c.key, c.typed);
        EXPECT_EQ(after.text, c.text);
        EXPECT_EQ(after.caret, c.caret);
        EXPECT_EQ(after.selStart, c.caret);
        EXPECT_EQ(after.selLength, 0);
    }
}

// A typed character that no reachable place accepts returns the exact input state, including the
// caret and any selection.
TEST(EingabeMask, CharactersTheFieldDoesNotTakeLeaveTheStateAsItWas)
{
    struct Case {
        QString mask;
        RZQEditState state;
        QChar typed;
    };
    // Rejected cases: 'x' at the literal before digit places, '9' past the last place of "AAA-000"
    // or "(000)", control characters and U+00FF for X, a blank for '0', and '-' for Z.
    const Case cases[] = {
        {u"AAA-000"_s, edit(u"ABC-123"_s, 3), u'x'}, {u"AAA-000"_s, edit(u"ABC-123"_s, 7), u'9'},
        {u"(000)"_s, edit(u"(123)"_s, 4), u'9'},     {u"XX"_s, edit(u"ab"_s, 0), u'\u0001'},
        {u"XX"_s, edit(u"ab"_s, 0), u'\u00ff'},      {u"00"_s, edit(u"12"_s, 0), u' '},
        {u"ZZ"_s, edit(u"12"_s, 0), u'-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.toStdString() + " / " + c.state.text.toStdString());
        const RZQEditState after = ZQEingabe_MaskKey(c.mask, c.state, Key::Character, c.typed);
        EXPECT_EQ(after.text, c.state.text);
        EXPECT_EQ(after.caret, c.state.caret);
        EXPECT_EQ(after.selStart, c.state.selStart);
        EXPECT_EQ(after.selLength, c.state.selLength);
    }
    // A selection typed over is freed even when the character does not fit.
    const RZQEditState over = ZQEingabe_MaskKey(u"AAA-000"_s, edit(u"ABC-123"_s, 5, 1, 4), Key::Character, u'9');
    EXPECT_EQ(over.text, u"A__-023"_s);
    EXPECT_EQ(over.caret, 1);
}

// ---------------------------------------------------------------------------------------
// Typing into numbers

struct NumberKeyCase {
    // One keystroke into a number field: format text, locale, starting state, key and typed
    // character, and the expected text and caret afterwards.
    QString format;
    RZQEingabeLocale locale;
    RZQEditState state;
    Key key;
    QChar typed;
    QString text;
    int caret;
};

// Takes a pointer range so that each test can pass its own local array through std::begin and
// std::end.
void checkNumberKeys(const NumberKeyCase* begin, const NumberKeyCase* end)
{
    for (const NumberKeyCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->format.toStdString() + " / " + c->state.text.toStdString() + " @" +
                     std::to_string(c->state.caret) + " key " + QString(c->typed).toStdString());
        const RZQEingabeFormat f = ZQEingabe_Format(c->format, c->locale);
        // ZQEingabe_NumberKey only sees the Nummer part. A format that did not parse as a number
        // would test meaningless defaults, so the row stops here.
        ASSERT_EQ(f.FormatType, FT::teef_number);
        const RZQEditState after = ZQEingabe_NumberKey(f.Nummer, c->state, c->key, c->locale, c->typed);
        EXPECT_EQ(after.text, c->text);
        EXPECT_EQ(after.caret, c->caret);
    }
}

// In "#,##0.00" under kDeutsch, digits typed into the integer part insert and regroup. "534,00"
// with '1' at 3 becomes "5341", then "5.341,00", and the caret moves to 5, just after the '1'.
// Once four integer digits are present, further digits are refused wherever the caret is.
TEST(EingabeNumber, TypingIntoAFreeFormat)
{
    const QString f = u"#,##0.00"_s;
    // The two "whole text selected" rows and the empty text all start a new number: the integer
    // part becomes just the typed digit and the fraction is reset to zeros, with the caret after
    // that digit.
    const NumberKeyCase cases[] = {
        // The whole text selected: a digit starts a new number.
        {f, kDeutsch, edit(u"0,00"_s, 4, 0, 4), Key::Character, u'5', u"5,00"_s, 1},
        {f, kDeutsch, edit(u"1.234,56"_s, 0, 0, 8), Key::Character, u'5', u"5,00"_s, 1},
        {f, kDeutsch, edit(u""_s, 0), Key::Character, u'7', u"7,00"_s, 1},
        // A zero integer part is replaced, not extended.
        {f, kDeutsch, edit(u"0,00"_s, 1), Key::Character, u'5', u"5,00"_s, 1},
        {f, kDeutsch, edit(u"0,00"_s, 0), Key::Character, u'5', u"5,00"_s, 1},
        {f, kDeutsch, edit(u"5,00"_s, 1), Key::Character, u'3', u"53,00"_s, 2},
        {f, kDeutsch, edit(u"534,00"_s, 3), Key::Character, u'1', u"5.341,00"_s, 5},
        {f, kDeutsch, edit(u"534,00"_s, 0), Key::Character, u'1', u"1.534,00"_s, 2},
        // The integer part never grows beyond four digits.
        {f, kDeutsch, edit(u"5.341,00"_s, 5), Key::Character, u'2', u"5.341,00"_s, 5},
        {f, kDeutsch, edit(u"5.341,00"_s, 0), Key::Character, u'9', u"5.341,00"_s, 0},
        // The decimal separator moves the caret behind itself.
        {f, kDeutsch, edit(u"5.341,00"_s, 2), Key::Character, u',', u"5.341,00"_s, 6},
        {f, kEnglisch, edit(u"5,341.00"_s, 2), Key::Character, u'.', u"5,341.00"_s, 6},
        // Digits in the fraction overwrite it.
        {f, kDeutsch, edit(u"5.341,00"_s, 6), Key::Character, u'7', u"5.341,70"_s, 7},
        {f, kDeutsch, edit(u"5.341,70"_s, 7), Key::Character, u'9', u"5.341,79"_s, 8},
        {f, kDeutsch, edit(u"5.341,79"_s, 8), Key::Character, u'1', u"5.341,79"_s, 8},
        // A text not yet in display form is formatted first.
        {f, kDeutsch, edit(u"1234,5"_s, 6), Key::Character, u'1', u"1.234,51"_s, 8},
        // Characters the format does not take.
        {f, kDeutsch, edit(u"5.341,79"_s, 3), Key::Character, u'a', u"5.341,79"_s, 3},
        {f, kDeutsch, edit(u"5.341,79"_s, 3), Key::Character, u'-', u"5.341,79"_s, 3},
        {f, kDeutsch, edit(u"5.341,79"_s, 3), Key::Character, u'.', u"5.341,79"_s, 3},
        {f, kEnglisch, edit(u"5,341.79"_s, 3), Key::Character, u',', u"5,341.79"_s, 3},
    };
    checkNumberKeys(std::begin(cases), std::end(cases));
}

// Removal in "#,##0.00". Backspace or Delete next to a separator only moves the caret across it.
// An integer digit is taken out and the rest regrouped, e.g. Delete at 4 in "5.341,79" removes '1'
// to give "534,79" with caret 3. An emptied integer part shows "0".
TEST(EingabeNumber, RemovingFromANumber)
{
    const QString f = u"#,##0.00"_s;
    // A selection that spans only the fraction "79" is zeroed rather than removed, and the caret
    // is left at the start of the fraction, index 6.
    const NumberKeyCase cases[] = {
        // In the fraction a removed digit becomes "0".
        {f, kDeutsch, edit(u"5.341,79"_s, 8), Key::Backspace, {}, u"5.341,70"_s, 7},
        {f, kDeutsch, edit(u"5.341,79"_s, 6), Key::Delete, {}, u"5.341,09"_s, 7},
        // Separators are not removed, the caret passes them.
        {f, kDeutsch, edit(u"5.341,79"_s, 6), Key::Backspace, {}, u"5.341,79"_s, 5},
        {f, kDeutsch, edit(u"5.341,79"_s, 2), Key::Backspace, {}, u"5.341,79"_s, 1},
        {f, kDeutsch, edit(u"5.341,79"_s, 1), Key::Delete, {}, u"5.341,79"_s, 2},
        {f, kDeutsch, edit(u"5.341,79"_s, 5), Key::Delete, {}, u"5.341,79"_s, 6},
        // Integer digits go.
        {f, kDeutsch, edit(u"5.341,79"_s, 1), Key::Backspace, {}, u"341,79"_s, 0},
        {f, kDeutsch, edit(u"5.341,79"_s, 0), Key::Delete, {}, u"341,79"_s, 0},
        {f, kDeutsch, edit(u"5.341,79"_s, 4), Key::Delete, {}, u"534,79"_s, 3},
        {f, kDeutsch, edit(u"5,79"_s, 1), Key::Backspace, {}, u"0,79"_s, 1},
        // Nothing before or after the caret.
        {f, kDeutsch, edit(u"5.341,79"_s, 0), Key::Backspace, {}, u"5.341,79"_s, 0},
        {f, kDeutsch, edit(u"5.341,79"_s, 8), Key::Delete, {}, u"5.341,79"_s, 8},
        // Selections.
        {f, kDeutsch, edit(u"5.341,79"_s, 8, 0, 8), Key::Backspace, {}, u"0,00"_s, 1},
        {f, kDeutsch, edit(u"5.341,79"_s, 4, 2, 2), Key::Delete, {}, u"51,79"_s, 1},
        {f, kDeutsch, edit(u"5.341,79"_s, 4, 2, 2), Key::Character, u'9', u"591,79"_s, 2},
        {f, kDeutsch, edit(u"5.341,79"_s, 8, 6, 2), Key::Backspace, {}, u"5.341,00"_s, 6},
    };
    checkNumberKeys(std::begin(cases), std::end(cases));
}

// In signed formats '-' toggles the sign wherever the caret is. The caret moves by one to stay
// before the same digit, and a zero value never takes the sign. In "000" each new digit drops one
// leading zero, so "005" with '3' gives "053". A full "953" refuses more digits, and ',' is
// refused because there are no decimals.
TEST(EingabeNumber, SignAndFixedFormats)
{
    const QString s = u"-0.00"_s;
    // With a selected "5,25", '-' still toggles rather than replacing the text, and the caret 4
    // becomes 5 because a character was added in front.
    const NumberKeyCase cases[] = {
        // "-" toggles the sign.
        {s, kDeutsch, edit(u"5,00"_s, 0), Key::Character, u'-', u"-5,00"_s, 1},
        {s, kDeutsch, edit(u"-5,00"_s, 3), Key::Character, u'-', u"5,00"_s, 2},
        {s, kDeutsch, edit(u"5,25"_s, 4, 0, 4), Key::Character, u'-', u"-5,25"_s, 5},
        // Zero never shows a minus sign.
        {s, kDeutsch, edit(u"0,00"_s, 1), Key::Character, u'-', u"0,00"_s, 1},
        {s, kDeutsch, edit(u"-5,00"_s, 1), Key::Backspace, {}, u"5,00"_s, 0},
        {s, kDeutsch, edit(u"-5,00"_s, 0), Key::Delete, {}, u"5,00"_s, 0},
        {s, kDeutsch, edit(u"-5,00"_s, 2), Key::Backspace, {}, u"0,00"_s, 1},
        {s, kEnglisch, edit(u"5.00"_s, 1), Key::Character, u'.', u"5.00"_s, 2},
        // A fixed integer part of one digit: typing over its zero, never growing.
        {s, kDeutsch, edit(u"0,00"_s, 4, 0, 4), Key::Character, u'5', u"5,00"_s, 1},
        {s, kDeutsch, edit(u"0,00"_s, 0), Key::Character, u'3', u"3,00"_s, 1},
        {s, kDeutsch, edit(u"0,00"_s, 1), Key::Character, u'3', u"3,00"_s, 1},
        {s, kDeutsch, edit(u"5,00"_s, 1), Key::Character, u'3', u"5,00"_s, 1},
        {s, kDeutsch, edit(u"5,00"_s, 0), Key::Character, u'3', u"5,00"_s, 0},
        // Leading zeros of a fixed format make room for new digits.
        {u"000"_s, kDeutsch, edit(u"005"_s, 3), Key::Character, u'3', u"053"_s, 3},
        {u"000"_s, kDeutsch, edit(u"053"_s, 0), Key::Character, u'9', u"953"_s, 1},
        {u"000"_s, kDeutsch, edit(u"953"_s, 3), Key::Character, u'1', u"953"_s, 3},
        {u"000"_s, kDeutsch, edit(u"053"_s, 3), Key::Character, u',', u"053"_s, 3},
        {u"000"_s, kDeutsch, edit(u"053"_s, 2), Key::Backspace, {}, u"003"_s, 2},
        {u"000"_s, kDeutsch, edit(u"953"_s, 3, 0, 3), Key::Character, u'4', u"004"_s, 3},
        // More digits than a double holds are typed and kept.
        {u"0000000000000000000"_s, kDeutsch, edit(u"0123456789012345678"_s, 19), Key::Character, u'9',
         u"1234567890123456789"_s, 19},
        {u"0000000000000000000"_s, kDeutsch, edit(u"1234567890123456789"_s, 19), Key::Character, u'1',
         u"1234567890123456789"_s, 19},
    };
    checkNumberKeys(std::begin(cases), std::end(cases));
}

// For "0.##" the caret at the very end makes digits enter from the right and push left through the
// separator. "0,05", then '3' gives "0,53", then '7' gives "5,37". Once the single integer place
// is filled the next digit is refused. Backspace or Delete at the end shifts the other way.
TEST(EingabeNumber, DecimalsShiftInFromTheRight)
{
    const QString dz = u"0.##"_s;
    // A selection of the whole text removed with Delete yields "0,00" with the caret at 1, like a
    // fresh number, not the shift-right result.
    const NumberKeyCase cases[] = {
        {dz, kDeutsch, edit(u"0,00"_s, 4, 0, 4), Key::Character, u'5', u"0,05"_s, 4},
        {dz, kDeutsch, edit(u"0,05"_s, 4), Key::Character, u'3', u"0,53"_s, 4},
        {dz, kDeutsch, edit(u"0,53"_s, 4), Key::Character, u'7', u"5,37"_s, 4},
        {dz, kDeutsch, edit(u"5,37"_s, 4), Key::Character, u'1', u"5,37"_s, 4},
        // Removing shifts the other way.
        {dz, kDeutsch, edit(u"5,37"_s, 4), Key::Backspace, {}, u"0,53"_s, 4},
        {dz, kDeutsch, edit(u"0,53"_s, 4), Key::Backspace, {}, u"0,05"_s, 4},
        {dz, kDeutsch, edit(u"5,37"_s, 3), Key::Delete, {}, u"0,53"_s, 4},
        {dz, kDeutsch, edit(u"5,37"_s, 4, 0, 4), Key::Delete, {}, u"0,00"_s, 1},
        // Inside the fraction a digit still overwrites.
        {dz, kDeutsch, edit(u"5,37"_s, 2), Key::Character, u'9', u"5,97"_s, 3},
        {u"#.#"_s, kDeutsch, edit(u"0,0"_s, 3, 0, 3), Key::Character, u'4', u"0,4"_s, 3},
        {u"#.#"_s, kDeutsch, edit(u"0,4"_s, 3), Key::Character, u'2', u"4,2"_s, 3},
        {u"00.##"_s, kEnglisch, edit(u"01.23"_s, 5), Key::Character, u'4', u"12.34"_s, 5},
        {u"00.##"_s, kEnglisch, edit(u"12.34"_s, 5), Key::Character, u'5', u"12.34"_s, 5},
    };
    checkNumberKeys(std::begin(cases), std::end(cases));
}

// ---------------------------------------------------------------------------------------
// Wire and display forms

struct FormCase {
    QString format;
    RZQEingabeLocale locale;
    QString wire;
    QString display;
};

// Each row must convert in both directions. Number wires use '.' for decimals and ',' for grouping
// in both locales. DATUM wires are YYYYMMDD, ZEIT wires are decimal hours ("8.5" shows "08:30"),
// and ZEIT_MINUTEN wires are minutes ("135" shows "02:15"). In text formats U+0080 on the wire
// shows as the euro sign, and U+008A shows as CRLF in MEHRZEILIG or as "|" in PASSWORD.
TEST(EingabeForms, WireAndDisplayConvertBothWays)
{
    // "00000000" is the empty date in both directions, and the long kLang19 value passes through
    // without losing any of its 25 digits.
    const FormCase cases[] = {
        {u"#,##0.00"_s, kDeutsch, u"1,234.50"_s, u"1.234,50"_s},
        {u"#,##0.00"_s, kEnglisch, u"1,234.50"_s, u"1,234.50"_s},
        {u"-#,##0.00"_s, kDeutsch, u"-1,234.50"_s, u"-1.234,50"_s},
        {u"0.00"_s, kDeutsch, u"0.50"_s, u"0,50"_s},
        {u"0"_s, kDeutsch, u"7"_s, u"7"_s},
        {kLang19, kDeutsch, u"1234567890123456789.123456"_s, u"1234567890123456789,123456"_s},
        {u"DATUM"_s, kDeutsch, u"20240229"_s, u"29.02.2024"_s},
        {u"DATUM"_s, kDeutsch, u"20000229"_s, u"29.02.2000"_s},
        {u"DATUM"_s, kDeutsch, u"19000101"_s, u"01.01.1900"_s},
        {u"DATUM"_s, kDeutsch, u"20991231"_s, u"31.12.2099"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"00.00.0000"_s},
        {u"ZEIT"_s, kDeutsch, u"8.5"_s, u"08:30"_s},
        {u"ZEIT"_s, kDeutsch, u"0"_s, u"00:00"_s},
        {u"ZEIT"_s, kDeutsch, u"12"_s, u"12:00"_s},
        {u"ZEIT"_s, kDeutsch, u"23.9833333333333"_s, u"23:59"_s},
        {u"ZEIT"_s, kDeutsch, u"0.0166666666666667"_s, u"00:01"_s},
        {u"ZEIT"_s, kDeutsch, u"10.1666666666667"_s, u"10:10"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"90"_s, u"01:30"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"135"_s, u"02:15"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"0"_s, u"00:00"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"1439"_s, u"23:59"_s},
        {u""_s, kDeutsch, u"Preis 5\u0080"_s, u"Preis 5\u20ac"_s},
        {u"MEHRZEILIG"_s, kDeutsch, u"a\u008ab\u008a\u0080"_s, u"a\r\nb\r\n\u20ac"_s},
        {u"PASSWORD"_s, kDeutsch, u"x\u008ay"_s, u"x|y"_s},
        {u"AAA-000"_s, kDeutsch, u"ABC-123"_s, u"ABC-123"_s},
        {u"HTML"_s, kDeutsch, u"<p>5 \u0080</p>"_s, u"<p>5 \u20ac</p>"_s},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " / " + c.wire.toStdString());
        const RZQEingabeFormat f = ZQEingabe_Format(c.format, c.locale);
        EXPECT_EQ(ZQEingabe_WireToDisplay(f, c.wire, c.locale), c.display);
        EXPECT_EQ(ZQEingabe_DisplayToWire(f, c.display, c.locale), c.wire);
    }
}

// Wire texts that are not numbers ("abc", "12a", "-", "1E") show 0, while blanks around a number,
// a leading '+', a bare ".5" and exponents are accepted. Dates outside 1900–2099 or not on the
// calendar show the empty date, except "99999999", which gives "31.12.2099". ZEIT accepts 24 as
// "24:00" and shows "00:00" for anything negative or past 24.
TEST(EingabeForms, WireToDisplay)
{
    // Minute rounding, traced: 8.0083 h is 0.498 min, shown as 00. 8.0084 h is 0.504 min, shown as
    // 01. 8.175 h is exactly 10.5 min, shown as 10. 8.075 h is 4.5 min and shows 04, while 8.125 h
    // is 7.5 min and shows 08. ZEIT_MINUTEN instead drops the fraction, 90.9 showing "01:30", and
    // caps at "23:59".
    const FormCase cases[] = {
        {u"#,##0.00"_s, kDeutsch, u"1234.5"_s, u"1.234,50"_s},
        {u"#,##0.00"_s, kEnglisch, u"1234.5"_s, u"1,234.50"_s},
        // A value that is not a number shows 0.
        {u"#,##0.00"_s, kDeutsch, u""_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"abc"_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"12a"_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"1.2.3"_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"-"_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"1E"_s, u"0,00"_s},
        {u"#,##0.00"_s, kDeutsch, u" 42 "_s, u"42,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"+42"_s, u"42,00"_s},
        {u"#,##0.00"_s, kDeutsch, u".5"_s, u"0,50"_s},
        {u"#,##0.00"_s, kDeutsch, u"1.5E+2"_s, u"150,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"1E-2"_s, u"0,01"_s},
        {u"#,##0.00"_s, kDeutsch, u"-5"_s, u"5,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"12345"_s, u"9.999,00"_s},
        {u"#,##0.00"_s, kDeutsch, u"1,234.567"_s, u"1.234,56"_s},
        {u"-0.00"_s, kDeutsch, u"-0.001"_s, u"0,00"_s},
        {u"DATUM"_s, kDeutsch, u"99999999"_s, u"31.12.2099"_s},
        {u"DATUM"_s, kDeutsch, u"20230229"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"19000229"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"18991231"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"21000101"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"20241301"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"20240431"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"20240100"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"2024022"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"202402290"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u"2024022a"_s, u"00.00.0000"_s},
        {u"DATUM"_s, kDeutsch, u""_s, u"00.00.0000"_s},
        {u"ZEIT"_s, kDeutsch, u"24"_s, u"24:00"_s},
        {u"ZEIT"_s, kDeutsch, u"24.5"_s, u"00:00"_s},
        {u"ZEIT"_s, kDeutsch, u"-1"_s, u"00:00"_s},
        {u"ZEIT"_s, kDeutsch, u"-0"_s, u"00:00"_s},
        {u"ZEIT"_s, kDeutsch, u"100"_s, u"00:00"_s},
        {u"ZEIT"_s, kDeutsch, u"abc"_s, u"00:00"_s},
        {u"ZEIT"_s, kDeutsch, u""_s, u"00:00"_s},
        {u"ZEIT"_s, kDeutsch, u"08.5"_s, u"08:30"_s},
        {u"ZEIT"_s, kDeutsch, u"8.25"_s, u"08:15"_s},
        // Minutes are rounded, 60 becomes 59.
        {u"ZEIT"_s, kDeutsch, u"8.999"_s, u"08:59"_s},
        {u"ZEIT"_s, kDeutsch, u"8.0083"_s, u"08:00"_s},
        {u"ZEIT"_s, kDeutsch, u"8.00833333"_s, u"08:00"_s},
        {u"ZEIT"_s, kDeutsch, u"8.0084"_s, u"08:01"_s},
        // Exactly half a minute goes to the even minute.
        {u"ZEIT"_s, kDeutsch, u"8.175"_s, u"08:10"_s},
        {u"ZEIT"_s, kDeutsch, u"8.075"_s, u"08:04"_s},
        {u"ZEIT"_s, kDeutsch, u"8.125"_s, u"08:08"_s},
        {u"ZEIT"_s, kDeutsch, u"8.17501"_s, u"08:11"_s},
        {u"ZEIT"_s, kDeutsch, u"23.99999999999999999999"_s, u"23:59"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"1440"_s, u"23:59"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"99999999999999999999"_s, u"23:59"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"59"_s, u"00:59"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"90.9"_s, u"01:30"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"-5"_s, u"00:00"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"abc"_s, u"00:00"_s},
        // Single-line fields show the line marker as "|".
        {u""_s, kDeutsch, u"a\u008ab"_s, u"a|b"_s},
        {u"PASSWORD"_s, kDeutsch, u"a\u008ab"_s, u"a|b"_s},
        {u"AAA-000"_s, kDeutsch, u"a\u008ab"_s, u"a|b"_s},
        {u"HTML"_s, kDeutsch, u"a\u008ab"_s, u"a|b"_s},
    };
    // Each row is a one-way check, because several wire texts map to the same display.
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " / " + c.wire.toStdString());
        EXPECT_EQ(ZQEingabe_WireToDisplay(ZQEingabe_Format(c.format, c.locale), c.wire, c.locale), c.display);
    }
}

// Display to wire, one way only. "12,345" under "0.00" has two integer digits where one fits, so
// it clamps to 9 and the decimals are cut to 34, giving "9.34". Dates must be complete, valid and
// blank-free, or give "00000000". ZEIT needs two-digit hours and minutes: "8:30", "08:3a" and
// "08:300" all give "0".
TEST(EingabeForms, DisplayToWire)
{
    // Clamping, traced: "25:70" becomes 23 h 59 min, so 23.9833333333333 hours or 1439 minutes.
    // "24:01" keeps its minutes but drops to 23 hours, giving 23.0166666666667. "00:60" counts as
    // 59 minutes. Under ZEIT_MINUTEN, "24:00" becomes 23 × 60 = 1380.
    const FormCase cases[] = {
        {u"#,##0.00"_s, kDeutsch, u"1,234.50"_s, u"1234,5"_s},
        {u"#,##0.00"_s, kDeutsch, u"0.00"_s, u""_s},
        {u"#,##0.00"_s, kEnglisch, u"1,234.50"_s, u"1234.5"_s},
        {u"0.00"_s, kDeutsch, u"9.34"_s, u"12,345"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"31.02.2024"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"29.02.2023"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"29.02.1900"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"31.12.1899"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"01.01.2100"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"1.1.2024"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"29.02.2024 "_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u"29.0a.2024"_s},
        {u"DATUM"_s, kDeutsch, u"00000000"_s, u""_s},
        {u"ZEIT"_s, kDeutsch, u"23.9833333333333"_s, u"25:70"_s},
        // The end of the day reads back as itself; past it the hours are clamped.
        {u"ZEIT"_s, kDeutsch, u"24"_s, u"24:00"_s},
        {u"ZEIT"_s, kDeutsch, u"23.0166666666667"_s, u"24:01"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"1380"_s, u"24:00"_s},
        {u"ZEIT"_s, kDeutsch, u"0.983333333333333"_s, u"00:60"_s},
        {u"ZEIT"_s, kDeutsch, u"0"_s, u"8:30"_s},
        {u"ZEIT"_s, kDeutsch, u"0"_s, u"08:3a"_s},
        {u"ZEIT"_s, kDeutsch, u"0"_s, u"08:300"_s},
        {u"ZEIT"_s, kDeutsch, u"0"_s, u""_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"1439"_s, u"25:70"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"1439"_s, u"99:99"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"0"_s, u"2:15"_s},
        // A trailing CR is dropped; bare line feeds count as line breaks too.
        {u"MEHRZEILIG"_s, kDeutsch, u"a\u008ab"_s, u"a\r\nb\r"_s},
        {u"MEHRZEILIG"_s, kDeutsch, u"a\u008ab"_s, u"a\nb"_s},
        {u"MEHRZEILIG"_s, kDeutsch, u"a\u008a"_s, u"a\r\n"_s},
        {u"MEHRZEILIG"_s, kDeutsch, u"\u0080x"_s, u"\u20ac\u0001x"_s},
        // A single line gives "|" back as the line marker.
        {u""_s, kDeutsch, u"a\u008ab"_s, u"a|b"_s},
        {u"PASSWORD"_s, kDeutsch, u"p\u008aw\u0080"_s, u"p|w\u20ac"_s},
        // Framing characters never reach the wire.
        {u""_s, kDeutsch, u"xy\u0006"_s, u"x\u0000\u0002\u0005y\u0006"_s},
        {u"PASSWORD"_s, kDeutsch, u"ab"_s, u"a\u0001b"_s},
        {u"HTML"_s, kDeutsch, u"<b>a</b>"_s, u"<b>\u0002a</b>"_s},
    };
    // Framing rows: U+0000 to U+0005 are stripped from every format's wire, while U+0006 passes
    // through, matching the wire-cleaning test further down.
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " / " + c.display.toStdString());
        EXPECT_EQ(ZQEingabe_DisplayToWire(ZQEingabe_Format(c.format, c.locale), c.display, c.locale), c.wire);
    }
}

// Runs all 24 × 60 = 1440 minutes through both time formats. For example, "08:30" must give hours
// wire "8.5" and minutes wire "510", and both must read back to "08:30".
TEST(EingabeForms, EveryMinuteOfTheDayRoundTrips)
{
    const RZQEingabeFormat hours = ZQEingabe_Format(u"ZEIT"_s, kDeutsch);
    const RZQEingabeFormat minutes = ZQEingabe_Format(u"ZEIT_MINUTEN"_s, kDeutsch);
    for (int h = 0; h < 24; ++h) {
        for (int m = 0; m < 60; ++m) {
            const QString display =
                QString::number(h).rightJustified(2, u'0') + u':' + QString::number(m).rightJustified(2, u'0');
            SCOPED_TRACE(display.toStdString());
            // A general decimal number of 15 significant digits, as printf's %.15g writes it.
            const QString decimalHours = QString::number(h + m / 60.0, 'g', 15);
            EXPECT_EQ(ZQEingabe_DisplayToWire(hours, display, kDeutsch), decimalHours);
            EXPECT_EQ(ZQEingabe_WireToDisplay(hours, decimalHours, kDeutsch), display);
            EXPECT_EQ(ZQEingabe_DisplayToWire(minutes, display, kDeutsch), QString::number(h * 60 + m));
            EXPECT_EQ(ZQEingabe_WireToDisplay(minutes, QString::number(h * 60 + m), kDeutsch), display);
        }
    }
}

// ZQEingabe_FormatDisplay picks the engine by format type. Numbers are grouped, and dates and
// times go through their mask. That is why "215" under ZEIT_MINUTEN fills "21:50" instead of being
// read as 215 minutes. Masked codes are uppercased and padded, and plain, password and multi-line
// texts come back unchanged.
TEST(EingabeForms, FormatDisplayUsesTheEngineOfTheFormat)
{
    struct Case {
        QString format;
        QString text;
        QString display;
    };
    const Case cases[] = {
        {u"#,##0.00"_s, u"1234,5"_s, u"1.234,50"_s}, {u"DATUM"_s, u"29022024"_s, u"29.02.2024"_s},
        {u"ZEIT"_s, u"0830"_s, u"08:30"_s},          {u"ZEIT_MINUTEN"_s, u"215"_s, u"21:50"_s},
        {u"AAA-000"_s, u"abc1"_s, u"ABC-100"_s},     {u""_s, u"abc1"_s, u"abc1"_s},
        {u"PASSWORD"_s, u"abc1"_s, u"abc1"_s},       {u"MEHRZEILIG"_s, u"a\r\nb"_s, u"a\r\nb"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        EXPECT_EQ(ZQEingabe_FormatDisplay(ZQEingabe_Format(c.format, kDeutsch), c.text, kDeutsch), c.display);
    }
}

// ---------------------------------------------------------------------------------------
// Equal values

TEST(EingabeValues, EqualByTextOrByNumericValue)
{
    struct Case {
        QString format;
        QString a;
        QString b;
        bool equal;
    };
    // Rows such as "-0.00" against "0" and "1E2" against "100" show that sign-of-zero, trailing
    // zeros and exponent notation do not make values unequal.
    const Case cases[] = {
        {u"#,##0.00"_s, u"1,234.50"_s, u"1234.5"_s, true},
        {u"#,##0.00"_s, u"0"_s, u"-0"_s, true},
        {u"#,##0.00"_s, u"-0.00"_s, u"0"_s, true},
        {u"#,##0.00"_s, u"007"_s, u"7"_s, true},
        {u"#,##0.00"_s, u"1.5"_s, u"1.50"_s, true},
        {u"#,##0.00"_s, u"1E2"_s, u"100"_s, true},
        {u"#,##0.00"_s, u"1.5"_s, u"1.51"_s, false},
        {u"#,##0.00"_s, u"-1"_s, u"1"_s, false},
        // Beyond the precision of a double: still different values.
        {u"#,##0.00"_s, u"12345678901234567"_s, u"12345678901234568"_s, false},
        {u"#,##0.00"_s, u"0.10000000000000000001"_s, u"0.1"_s, false},
        {u"#,##0.00"_s, u"12345678901234567.1"_s, u"12345678901234567.10"_s, true},
        // A value that is not a number counts as the 0 it shows.
        {u"#,##0.00"_s, u""_s, u"0.00"_s, true},
        {u"#,##0.00"_s, u"abc"_s, u"0"_s, true},
        {u"#,##0.00"_s, u"abc"_s, u"1"_s, false},
        {u"DATUM"_s, u"20240229"_s, u"20240229"_s, true},
        {u"DATUM"_s, u"20240229"_s, u"2024.02.29"_s, true},
        {u"DATUM"_s, u"20240229"_s, u"20240228"_s, false},
        {u"DATUM"_s, u""_s, u"00000000"_s, true},
        {u"ZEIT"_s, u"8.5"_s, u"8.50"_s, true},
        {u"ZEIT"_s, u"8.5"_s, u"08.5"_s, true},
        {u"ZEIT"_s, u"8.5"_s, u"8.6"_s, false},
        {u"ZEIT_MINUTEN"_s, u"90"_s, u"090"_s, true},
        {u"ZEIT_MINUTEN"_s, u"90"_s, u"91"_s, false},
        // Texts compare as texts.
        {u""_s, u"a"_s, u"a"_s, true},
        {u""_s, u"a"_s, u"A"_s, false},
        {u""_s, u"0"_s, u"0.0"_s, false},
        {u"AAA-000"_s, u"1"_s, u"01"_s, false},
        {u"PASSWORD"_s, u"x"_s, u"x "_s, false},
        {u"MEHRZEILIG"_s, u"1.5"_s, u"1.50"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " / " + c.a.toStdString() + " / " + c.b.toStdString());
        const RZQEingabeFormat f = ZQEingabe_Format(c.format, kDeutsch);
        // Both argument orders are checked, so the comparison must stay symmetric.
        EXPECT_EQ(ZQEingabe_EqualValues(f, c.a, c.b), c.equal);
        EXPECT_EQ(ZQEingabe_EqualValues(f, c.b, c.a), c.equal);
    }
}

// ---------------------------------------------------------------------------------------
// Commit

TEST(EingabeCommit, CorrectedValuesFailAndAreShown)
{
    struct Case {
        QString format;
        RZQEingabeLocale locale;
        QString typed;
        bool ok;
        QString display;
        QString wire;
    };
    // Traced row: "8:30" under ZEIT is masked to "80:30", and the hours are clamped to 23. The
    // result is display "23:30" with wire 23.5 and ok false. The same row under DisplayToWire
    // gives "0", because there the text is not masked first.
    const Case cases[] = {
        {u"DATUM"_s, kDeutsch, u"29.02.2024"_s, true, u"29.02.2024"_s, u"20240229"_s},
        {u"DATUM"_s, kDeutsch, u"31.02.2024"_s, false, u"00.00.0000"_s, u"00000000"_s},
        {u"DATUM"_s, kDeutsch, u"29.02.1900"_s, false, u"00.00.0000"_s, u"00000000"_s},
        {u"DATUM"_s, kDeutsch, u"00.00.0000"_s, true, u"00.00.0000"_s, u"00000000"_s},
        // Empty is the empty date: shown in mask form, nothing corrected.
        {u"DATUM"_s, kDeutsch, u""_s, true, u"00.00.0000"_s, u"00000000"_s},
        {u"ZEIT"_s, kDeutsch, u"25:70"_s, false, u"23:59"_s, u"23.9833333333333"_s},
        {u"ZEIT"_s, kDeutsch, u"23:59"_s, true, u"23:59"_s, u"23.9833333333333"_s},
        {u"ZEIT"_s, kDeutsch, u"08:30"_s, true, u"08:30"_s, u"8.5"_s},
        {u"ZEIT"_s, kDeutsch, u"8:30"_s, false, u"23:30"_s, u"23.5"_s},
        {u"ZEIT"_s, kDeutsch, u""_s, true, u"00:00"_s, u"0"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"02:15"_s, true, u"02:15"_s, u"135"_s},
        {u"ZEIT_MINUTEN"_s, kDeutsch, u"24:00"_s, false, u"23:00"_s, u"1380"_s},
        {u"#,##0.00"_s, kDeutsch, u"1234,5"_s, true, u"1.234,50"_s, u"1,234.50"_s},
        {u"#,##0.00"_s, kDeutsch, u"1.234,50"_s, true, u"1.234,50"_s, u"1,234.50"_s},
        {u"#,##0.00"_s, kDeutsch, u""_s, true, u"0,00"_s, u"0.00"_s},
        {u"#,##0.00"_s, kDeutsch, u"12345"_s, false, u"9.999,00"_s, u"9,999.00"_s},
        {u"#,##0.00"_s, kDeutsch, u"1,239"_s, false, u"1,23"_s, u"1.23"_s},
        {u"#,##0.00"_s, kDeutsch, u"-5"_s, false, u"5,00"_s, u"5.00"_s},
        {u"#,##0.00"_s, kEnglisch, u"1234.5"_s, true, u"1,234.50"_s, u"1,234.50"_s},
        {u"-0.00"_s, kDeutsch, u"-0,00"_s, true, u"0,00"_s, u"0.00"_s},
        {u"-0.00"_s, kDeutsch, u"-0,50"_s, true, u"-0,50"_s, u"-0.50"_s},
        {kLang19, kDeutsch, u"1234567890123456789,123456"_s, true, u"1234567890123456789,123456"_s,
         u"1234567890123456789.123456"_s},
        {u"AAA-000"_s, kDeutsch, u"ABC-100"_s, true, u"ABC-100"_s, u"ABC-100"_s},
        {u"AAA-000"_s, kDeutsch, u"ab"_s, false, u"AB_-000"_s, u"AB_-000"_s},
        {u""_s, kDeutsch, u"Preis 5\u20ac"_s, true, u"Preis 5\u20ac"_s, u"Preis 5\u0080"_s},
        {u""_s, kDeutsch, u"a\u0002b"_s, false, u"ab"_s, u"ab"_s},
        {u"PASSWORD"_s, kDeutsch, u"x|y\u20ac"_s, true, u"x|y\u20ac"_s, u"x\u008ay\u0080"_s},
        {u"MEHRZEILIG"_s, kDeutsch, u"a\r\nb"_s, true, u"a\r\nb"_s, u"a\u008ab"_s},
        {u"MEHRZEILIG"_s, kDeutsch, u"a\nb"_s, true, u"a\r\nb"_s, u"a\u008ab"_s},
        {u"MEHRZEILIG"_s, kDeutsch, u"a\r\nb\r"_s, false, u"a\r\nb"_s, u"a\u008ab"_s},
        {u"HTML"_s, kDeutsch, u"<b>a|b</b>\u20ac"_s, true, u"<b>a|b</b>\u20ac"_s, u"<b>a|b</b>\u0080"_s},
    };
    // Display and wire are checked even when ok is false, since the field shows the corrected
    // display and sends the corrected wire.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + " / " + c.typed.toStdString());
        const RZQEingabeCommit commit = ZQEingabe_Commit(ZQEingabe_Format(c.format, c.locale), c.typed, c.locale);
        EXPECT_EQ(commit.ok, c.ok);
        EXPECT_EQ(commit.display, c.display);
        EXPECT_EQ(commit.wire, c.wire);
    }
}

// The wire cleaning drops U+0000 through U+0005 wherever they occur, and can leave an empty text.
// U+0006 and the wire's U+0080, U+008A and U+00FF pass through unchanged.
TEST(EingabeWire, FramingCharactersAreRemoved)
{
    struct Case {
        QString text;
        QString safe;
    };
    const Case cases[] = {
        {u""_s, u""_s},
        {u"abc"_s, u"abc"_s},
        {u"\u0000a\u0001b\u0002c\u0003d\u0004e\u0005f\u0006"_s, u"abcdef\u0006"_s},
        {u"\u0001\u0001"_s, u""_s},
        {u"\u008a\u0080\u00ff"_s, u"\u008a\u0080\u00ff"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZQEingabe_WireSafe(c.text), c.safe) << c.text.toStdString();
}

// ---------------------------------------------------------------------------------------
// Whole scenarios, as the field runs them

// Types a text key by key into a masked field.
RZQEditState typeIntoMask(const QString& mask, RZQEditState state, const QString& keys)
{
    for (const QChar c : keys)
        state = ZQEingabe_MaskKey(mask, state, Key::Character, c);
    return state;
}

// A stored date is shown, the field selects it all, and "3102 2024" is typed. The blank is
// refused, so the eight digits fill "31.02.2024" with the caret at the end. The commit then
// rejects 31 February and shows the empty date instead.
TEST(EingabeScenario, DateTypedOverAndCommitted)
{
    const RZQEingabeFormat f = ZQEingabe_Format(u"DATUM"_s, kDeutsch);
    const QString shown = ZQEingabe_FormatDisplay(f, ZQEingabe_WireToDisplay(f, u"20240229"_s, kDeutsch), kDeutsch);
    EXPECT_EQ(shown, u"29.02.2024"_s);
    // The focus selects all; the blank does not fit a digit position.
    const RZQEditState typed = typeIntoMask(
        f.FormatInput, edit(shown, static_cast<int>(shown.size()), 0, static_cast<int>(shown.size())), u"3102 2024"_s);
    EXPECT_EQ(typed.text, u"31.02.2024"_s);
    EXPECT_EQ(typed.caret, 10);
    const RZQEingabeCommit commit = ZQEingabe_Commit(f, typed.text, kDeutsch);
    EXPECT_FALSE(commit.ok);
    EXPECT_EQ(commit.display, u"00.00.0000"_s);
    EXPECT_EQ(ZQEingabe_WireToDisplay(f, u"99999999"_s, kDeutsch), u"31.12.2099"_s);
}

// "2570" typed over a selected "08:30" fills "25:70". The first commit clamps it to "23:59" and
// reports ok false. Committing that corrected display again then succeeds, with the 15-digit
// decimal-hours wire.
TEST(EingabeScenario, TimeClampedThenConfirmed)
{
    const RZQEingabeFormat f = ZQEingabe_Format(u"ZEIT"_s, kDeutsch);
    EXPECT_EQ(ZQEingabe_WireToDisplay(f, u"8.5"_s, kDeutsch), u"08:30"_s);
    const RZQEditState typed = typeIntoMask(f.FormatInput, edit(u"08:30"_s, 5, 0, 5), u"2570"_s);
    EXPECT_EQ(typed.text, u"25:70"_s);
    const RZQEingabeCommit first = ZQEingabe_Commit(f, typed.text, kDeutsch);
    EXPECT_FALSE(first.ok);
    EXPECT_EQ(first.display, u"23:59"_s);
    const RZQEingabeCommit second = ZQEingabe_Commit(f, first.display, kDeutsch);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.wire, u"23.9833333333333"_s);
}

// "0215" typed into the minutes field commits as 2 × 60 + 15 = 135. That value must compare
// unequal to the stored 90, so the field can tell that the value changed.
TEST(EingabeScenario, MinutesShownAndReported)
{
    const RZQEingabeFormat f = ZQEingabe_Format(u"ZEIT_MINUTEN"_s, kDeutsch);
    EXPECT_EQ(ZQEingabe_WireToDisplay(f, u"90"_s, kDeutsch), u"01:30"_s);
    const RZQEditState typed = typeIntoMask(f.FormatInput, edit(u"01:30"_s, 5, 0, 5), u"0215"_s);
    const RZQEingabeCommit commit = ZQEingabe_Commit(f, typed.text, kDeutsch);
    EXPECT_TRUE(commit.ok);
    EXPECT_EQ(commit.wire, u"135"_s);
    EXPECT_FALSE(ZQEingabe_EqualValues(f, u"90"_s, commit.wire));
}

// In both locales the whole display is selected. '9' starts a new number, '8' extends it, and the
// decimal character jumps into the fraction. '7' overwrites its first digit, and '-' toggles the
// sign, giving "-98,70" or "-98.70". The wire is "-98.70" in either locale and compares equal to
// "-98.7".
TEST(EingabeScenario, NumberTypedKeyByKey)
{
    for (const RZQEingabeLocale& locale : {kDeutsch, kEnglisch}) {
        const RZQEingabeFormat f = ZQEingabe_Format(u"-#,##0.00"_s, locale);
        const QString shown = ZQEingabe_WireToDisplay(f, u"1234.5"_s, locale);
        EXPECT_EQ(shown, locale.dezimal == u',' ? u"1.234,50"_s : u"1,234.50"_s);
        // The caret sits at 0 with the whole text selected, which the number key code treats as
        // "start a new number" like the other whole-selection rows.
        RZQEditState state = edit(shown, 0, 0, static_cast<int>(shown.size()));
        const QString keys = u"98"_s + locale.dezimal + u"7-"_s;
        for (const QChar c : keys)
            state = ZQEingabe_NumberKey(f.Nummer, state, Key::Character, locale, c);
        EXPECT_EQ(state.text, locale.dezimal == u',' ? u"-98,70"_s : u"-98.70"_s);
        const RZQEingabeCommit commit = ZQEingabe_Commit(f, state.text, locale);
        EXPECT_TRUE(commit.ok);
        EXPECT_EQ(commit.wire, u"-98.70"_s);
        EXPECT_TRUE(ZQEingabe_EqualValues(f, commit.wire, u"-98.7"_s));
    }
}

} // namespace
