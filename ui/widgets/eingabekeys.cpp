// The input control's keyboard: keys through the mask and number engines, Enter and
// Ctrl+Enter, the clipboard in checked formats, and the hints that Caps Lock and the
// multi-line format give in the tooltip.

#include "ui/model/objoptions.h"
#include "ui/widgets/eingabe.h"
#include "ui/widgets/tooltip.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <utility>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether Caps Lock is on, as far as the key events tell: the toolkit has no query for
// it. X11 and xkbcommon report the modifier state before each event, Lock being the
// second bit; Caps Lock itself toggles with its press, so its release takes the state
// the press left.
struct CapsLockState {
    bool on = false;
    bool pressSeen = false;
    bool afterPress = false;
};

CapsLockState& capsLock()
{
    static CapsLockState state;
    return state;
}

void trackCapsLock(const QKeyEvent* event)
{
#ifdef Q_OS_WIN
    Q_UNUSED(event);
    capsLock().on = (GetKeyState(VK_CAPITAL) & 1) != 0;
#else
    constexpr quint32 kLockMask = 0x2;
    const bool lock = (event->nativeModifiers() & kLockMask) != 0;
    CapsLockState& state = capsLock();
    if (event->key() != Qt::Key_CapsLock) {
        state.on = lock;
    } else if (event->type() == QEvent::KeyPress) {
        state.afterPress = !lock;
        state.pressSeen = true;
    } else {
        state.on = state.pressSeen ? state.afterPress : lock;
        state.pressSeen = false;
    }
#endif
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A key that types its text: not a shortcut (Ctrl or Meta without AltGr's Alt).
bool typesText(const QKeyEvent* event, const QString& text)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shortcut = (mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier);
    return !shortcut && !text.isEmpty() && text.at(0).isPrint();
}

// Native edits that would go around the engines in a checked field.
bool editsAroundTheEngine(const QKeyEvent* event)
{
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (event->matches(key))
            return true;
    }
    return false;
}

const QString kCapsText = u"Feststelltaste (Capslock) ist aktiviert"_s;

} // namespace

bool CZQEingabe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FEdit && watched != FMemo)
        return CZQCtrl_Base::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        trackCapsLock(key);
        bool taken = false;
        if (event->type() == QEvent::KeyRelease)
            taken = KeyRelease(watched, key);
        else
            taken = watched == FEdit ? EditKeyPress(key) : MemoKeyPress(key);
        if (taken) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // Switching the editor in use, or a context menu of the editor, is no leaving.
        if (FSwitching)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusOut) {
                FPopupOut = true;
                return false;
            }
            if (std::exchange(FPopupOut, false))
                return false;
        }
        const bool result = CZQCtrl_Base::eventFilter(watched, event);
        if (event->type() == QEvent::FocusIn)
            ShowParts();
        return result;
    }
    case QEvent::Wheel:
        // The memo has reached its end: while the field has the focus, the wheel still
        // stays with it instead of scrolling the window away under the caret.
        if (watched == FMemo && focused()) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return CZQCtrl_Base::eventFilter(watched, event);
}

bool CZQEingabe::EditKeyPress(QKeyEvent* event)
{
    const int key = event->key();
    if (isEnter(key)) {
        // Reported on release, so that the key confirming this field does not reach the
        // control the focus moves on to.
        if (!event->isAutoRepeat())
            FEnterDown = true;
        return true;
    }
    const TZQEingabeFormatCheck check = FECFormat.FormatCheckType;
    if (FEdit->isReadOnly() ||
        (check != TZQEingabeFormatCheck::teefc_KeyInputs && check != TZQEingabeFormatCheck::teefc_ChangeAndKeyInput))
        return false;
    const bool number = FECFormat.FormatType == TZQEingabeFormatType::teef_number;
    if (check == TZQEingabeFormatCheck::teefc_KeyInputs) {
        if (event->matches(QKeySequence::Paste)) {
            PasteIntoFormat();
            return true;
        }
        if (event->matches(QKeySequence::Cut)) {
            // A mask keeps its positions, and a number is a mask: cutting only copies.
            FEdit->copy();
            return true;
        }
        if (editsAroundTheEngine(event))
            return true;
        if (key == Qt::Key_Backspace) {
            EngineKey(TZQEditKey::Backspace);
            return true;
        }
        if (key == Qt::Key_Delete) {
            EngineKey(TZQEditKey::Delete);
            return true;
        }
    }
    QString text = event->text();
    // Some keyboards send the space key without a character.
    if (key == Qt::Key_Space && text.isEmpty())
        text = u"0"_s;
    if (!typesText(event, text))
        return false;
    if (check == TZQEingabeFormatCheck::teefc_ChangeAndKeyInput &&
        !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    for (QChar c : text) {
        // The keypad's decimal key means the local separator, whatever it prints.
        if (number && event->modifiers().testFlag(Qt::KeypadModifier) && (c == u'.' || c == u','))
            c = FLocale.dezimal;
        EngineKey(TZQEditKey::Character, c);
    }
    return true;
}

bool CZQEingabe::MemoKeyPress(QKeyEvent* event)
{
    const int room = FInputMaxLength - TextLength() + static_cast<int>(FMemo->textCursor().selectedText().size());
    if (isEnter(event->key())) {
        if (event->modifiers().testFlag(Qt::ControlModifier)) {
            // Confirms the text on release; no new line.
            if (!event->isAutoRepeat())
                FStrgEnterDown = true;
            return true;
        }
        return room <= 0;
    }
    return typesText(event, event->text()) && room <= 0;
}

bool CZQEingabe::KeyRelease(QObject* watched, QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_CapsLock) {
        UpdateHints();
        return false;
    }
    if (!isEnter(key))
        return false;
    if (watched == FMemo) {
        if (!FStrgEnterDown)
            return false;
        if (event->isAutoRepeat())
            return true;
        FStrgEnterDown = false;
        if (!FStrgEnterBenutzt) {
            FStrgEnterBenutzt = true;
            UpdateHints();
        }
        ReportEnter(FMemo);
        return true;
    }
    // Only an Enter pressed in this field: one that moved the focus here is not meant.
    if (!FEnterDown)
        return false;
    if (event->isAutoRepeat())
        return true;
    FEnterDown = false;
    ReportEnter(FEdit);
    return true;
}

RZQEditState CZQEingabe::EditState() const
{
    RZQEditState state;
    state.text = FEdit->text();
    state.caret = FEdit->cursorPosition();
    if (FEdit->hasSelectedText()) {
        state.selStart = FEdit->selectionStart();
        state.selLength = FEdit->selectionLength();
    } else {
        state.selStart = state.caret;
        state.selLength = 0;
    }
    return state;
}

void CZQEingabe::SetEditState(const RZQEditState& before, const RZQEditState& after)
{
    if (after.text == before.text && after.caret == before.caret && after.selStart == before.selStart &&
        after.selLength == before.selLength)
        return;
    FShowingText = true;
    if (after.text != FEdit->text())
        FEdit->setText(after.text);
    if (after.selLength != 0)
        FEdit->setSelection(after.selStart, after.selLength);
    else
        FEdit->setCursorPosition(after.caret);
    FShowingText = false;
}

void CZQEingabe::EngineKey(TZQEditKey key, QChar typed)
{
    const RZQEditState before = EditState();
    const RZQEditState after = FECFormat.FormatType == TZQEingabeFormatType::teef_number
                                   ? ZQEingabe_NumberKey(FECFormat.Nummer, before, key, FLocale, typed)
                                   : ZQEingabe_MaskKey(FECFormat.FormatInput, before, key, typed);
    SetEditState(before, after);
}

void CZQEingabe::PasteIntoFormat()
{
    const QString clip = ZQEingabe_WireSafe(QGuiApplication::clipboard()->text());
    if (clip.isEmpty())
        return;
    const RZQEditState before = EditState();
    int from = before.caret;
    int to = before.caret;
    if (before.selLength != 0) {
        from = std::min(before.selStart, before.selStart + before.selLength);
        to = std::max(before.selStart, before.selStart + before.selLength);
    }
    QString text = before.text;
    text.replace(from, to - from, clip);
    int caret = from + static_cast<int>(clip.size());
    RZQEditState after;
    if (FECFormat.FormatType == TZQEingabeFormatType::teef_number) {
        after.text = ZQEingabe_NumberDisplay(FECFormat.Nummer, text, FLocale, &caret);
    } else {
        after.text = ZQEingabe_ApplyMask(FECFormat.FormatInput, text);
        caret = std::min(caret, static_cast<int>(after.text.size()));
    }
    after.caret = caret;
    after.selStart = caret;
    SetEditState(before, after);
}

void CZQEingabe::EditTextEdited(const QString& text)
{
    // What reached the edit around the key handling (a drop, the context menu, an input
    // method) is made fit for the wire and, in checked formats, formatted.
    if (FShowingText)
        return;
    int caret = FEdit->cursorPosition();
    QString safe = ZQEingabe_WireSafe(text);
    if (safe.size() != text.size()) {
        const int removed = static_cast<int>(text.left(caret).size() - ZQEingabe_WireSafe(text.left(caret)).size());
        caret -= removed;
    }
    if (FECFormat.FormatCheckType == TZQEingabeFormatCheck::teefc_KeyInputs) {
        if (FECFormat.FormatType == TZQEingabeFormatType::teef_number)
            safe = ZQEingabe_NumberDisplay(FECFormat.Nummer, safe, FLocale, &caret);
        else
            safe = ZQEingabe_ApplyMask(FECFormat.FormatInput, safe);
    }
    if (safe == text)
        return;
    FShowingText = true;
    FEdit->setText(safe);
    FEdit->setCursorPosition(std::clamp(caret, 0, static_cast<int>(safe.size())));
    FShowingText = false;
}

void CZQEingabe::UpdateHints()
{
    CZQCtrl_Tooltip_Props& tooltip = ZQ_Tooltip();
    // The tooltip a hint replaced comes back first (saved with a leading "." so that an
    // empty one counts as saved).
    bool restored = false;
    if (!FMerkOrigTooltip_Text.isEmpty()) {
        restored = true;
        tooltip.SetText(FMerkOrigTooltip_Text.mid(1));
        tooltip.SetHinweis(FMerkOrigTooltip_Hinweis);
        FMerkOrigTooltip_Text.clear();
        FMerkOrigTooltip_Hinweis.clear();
    }
    const TZQEingabeFormatType type = FECFormat.FormatType;
    const QString zeilen(2, ZQ_LB);
    QString text;
    QString hinweis;
    if ((type == TZQEingabeFormatType::teef_password || type == TZQEingabeFormatType::teef_number) && capsLock().on) {
        text = kCapsText;
        if (type == TZQEingabeFormatType::teef_password)
            hinweis = u"Das Kennwort wird eventuell falsch eingegeben, wenn die Feststelltaste aktiviert ist."_s +
                      zeilen + u"Sie sollten die Feststelltaste deaktivieren, bevor Sie ein Kennwort eingeben."_s;
        else
            hinweis = u"Deaktivieren Sie die Feststelltaste, falls Sie Probleme bei der Zifferneingabe haben "
                      u"und/oder die Ziffern nicht über den Ziffernblock eingeben."_s;
    } else if (type == TZQEingabeFormatType::teef_mehrzeilig && !FStrgEnterBenutzt) {
        text = u"Eingabe bestätigen (neu ab Version 1.5.12)"_s;
        hinweis = u"Verwenden Sie die Tastenkombination \"STRG+Enter\", um die Eingabe direkt mit der Tastatur "
                  u"zu bestätigen."_s;
    }
    if (text.isEmpty()) {
        // A hint that went takes its panel along (or gives the control's own tooltip back).
        if (restored && ZQ_Tooltip_Instance() && ZQ_Tooltip_Instance()->LinkedCtrl() == this)
            ZQ_Tooltip_Anzeigen();
        return;
    }
    FMerkOrigTooltip_Text = u"."_s + tooltip.GetText();
    FMerkOrigTooltip_Hinweis = tooltip.GetHinweis();
    tooltip.SetText(text);
    tooltip.SetHinweis(hinweis);
    ZQ_Tooltip_Anzeigen();
}
