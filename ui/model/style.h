#pragma once

#include <QColor>
#include <QString>

// Style definitions: per style class and interaction state, the value a property of a
// control takes. Two tables are loaded: the standard style ("classic", always there,
// the fallback) and the current style chosen in the settings. A style file
// "zqstyle_<name>.style" in the Resources folder replaces the built-in style of that
// name once it is released; lookups that find nothing can be recorded into it.
//
// Entry names are "class*state*property"; the state is two characters, "f" or "." for
// the focus and "h" or "." for the mouse; ".." is the base row of a class.
//
// The store is filled before any window exists and changed afterwards only by recorded
// misses. Main thread.

// The standard style's name.
inline const QString ZQStyle_Standard = QStringLiteral("classic");

// Loads a style over the standard one; "STANDARD" names the standard style. True when
// something was loaded. A standard style that cannot be loaded throws EZQException.
bool Style_Laden(const QString& name);
// The value of one entry, looked up in the current table and then in the standard one;
// empty when missing. Unless noRecord, a miss is recorded into the style that lacks it.
QString Style_Wert(const QString& fullName, bool noRecord);
// Frees both tables (program end).
void Style_Freigeben();
// The current style's name (empty before the first load).
QString Style_AktuellerName();

// A colour in the style syntax: an optional prefix "RGB: ", "RGB:", "RGB " or "RGB",
// then red, green and blue as decimal numbers separated by single blanks. Each number
// keeps its lowest 8 bits; a text that is not three numbers gives opaque black (or
// white when asked), a single number that is not decimal that default's component.
// Callers test "NONE" first. Any thread.
QColor ZQStyle_Farbe(const QString& text, bool weissAlsVorgabe = false);

// The style side of a control: its class and the row in use.
struct TZQStyleState {
    // The class the control carries ("Basis" until it sets another).
    QString StyleName = QStringLiteral("Basis");
    // The two state characters of the row in use; empty when the class is not styled.
    QString StyleZusatz;
    // A focus or hover row is in use.
    bool StyleAktiv = false;
    // What the row was last chosen for: the same state under the same styles keeps it.
    int CacheGeneration = -1;
    bool CacheFocused = false;
    bool CacheHovered = false;
    QString CacheName;
};

// Chooses the row for the control's focus and hover: "fh", ".h", "f." as far as the
// class switches them on, else the base row "..", or none when the class is unstyled.
void ZQ_StyleUpdateState(TZQStyleState& state, bool focused, bool hovered);
// The style's value of a property for this control; defaultValue when the class is
// unstyled or has no value. A state row needs only what differs from the base row.
// Throws EZQException for an empty property name.
QString ZQ_StyleGet(TZQStyleState& state, bool focused, bool hovered, const QString& property,
                    const QString& defaultValue, bool record);
// The value in the row of the current focus or hover state alone; empty when no such
// row is in use or it lacks the property.
QString ZQ_StyleStateRowValue(const TZQStyleState& state, const QString& property);
// True when the value is there and not "N".
bool ZQ_StyleIsOn(TZQStyleState& state, bool focused, bool hovered, const QString& property, bool record);
// The value read as a decimal integer; defaultValue when empty or not a number.
int ZQ_StyleGetInt(TZQStyleState& state, bool focused, bool hovered, const QString& property, int defaultValue,
                   bool record);
