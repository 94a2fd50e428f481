#include "ui/model/eingabeformat.h"

#include "ui/model/eingabeintern.h"

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using eingabe_intern::caretState;
using eingabe_intern::isDigit;
using eingabe_intern::isMaskInput;
using eingabe_intern::selectionRange;

namespace eingabe_intern {

bool isMaskInput(QChar m)
{
    return u"#0AaZzXx"_s.contains(m);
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

std::pair<int, int> selectionRange(const RZQEditState& state, int length)
{
    int from = state.selStart;
    int to = state.selStart + state.selLength;
    if (from > to)
        std::swap(from, to);
    return {std::clamp(from, 0, length), std::clamp(to, 0, length)};
}

} // namespace eingabe_intern

namespace {

// Marks a position of a mask that has no character yet; never a character the user typed.
constexpr QChar kFreeMarker = QChar(char16_t{0x00FF});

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

} // namespace

// ---------------------------------------------------------------------------------------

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
