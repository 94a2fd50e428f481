/*
 * Turns a message box's option text into a timeout, a system flag and three answer slots, then
 * rearranges the slots so one button sits in the centre and two sit at the sides, moving the
 * default slot with them. ZQMessageBox_KeyAnswer and ZQMessageBox_NextSlot then read those slots
 * for keyboard answers and arrow-key focus. The countdown, footer width, box size and snap
 * position are pure arithmetic on their inputs. ZQBoxAnswer keeps the first answer offered,
 * guarded by a mutex, so any thread may read or offer.
 */
#include "ui/model/boxmodel.h"

#include "core/diagnostics/language.h"
#include "core/threading/clock.h"
#include "protocol/wire.h"
#include "ui/model/keys.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// "Moving" a slot copies it and clears the source.
void moveSlot(std::array<RZQMessageBoxSlot, 3>& slots, int from, int to)
{
    // Slot numbers are 1-based; the source gets a default slot, whose empty Kennung marks it free.
    slots[to - 1] = slots[from - 1];
    slots[from - 1] = RZQMessageBoxSlot();
}

void setSlot(std::array<RZQMessageBoxSlot, 3>& slots, int slot, const QString& key,
             const QString& caption = QString(BoxDefaultMarker))
{
    slots[slot - 1].Kennung = key;
    slots[slot - 1].CustomText = caption;
}

} // namespace

RZQMessageBoxOptions ZQMessageBox_Options(const QString& options, int defBtn)
{
    RZQMessageBoxOptions o;
    o.DefBtn = defBtn;
    QString rest = options;
    // Every "SYSTEM," is removed, so the rest can be compared with the set names below.
    if (rest.contains(u"SYSTEM,"_s)) {
        o.SystemBox = true;
        rest.remove(u"SYSTEM,"_s);
    }
    // The 5 skips ",TIM=", and everything from it on is cut, so the timeout must come last:
    // "YESNO,TIM=30" gives Timeout 30 and rest "YESNO"; an unreadable number gives 0.
    if (const qsizetype tim = rest.indexOf(u",TIM="_s); tim >= 0) {
        bool ok = false;
        const int seconds = rest.mid(tim + 5).trimmed().toInt(&ok);
        // A negative count would end the box before it was seen: no countdown either.
        o.Timeout = ok ? std::max(seconds, 0) : 0;
        rest.truncate(tim);
    }
    auto& slots = o.Slots;
    // Each field whose text starts with "BTN1=", "BTN2=" or "BTN3=" fills that slot with key
    // "BTNn" and the text after "=" as caption; other fields are ignored, and a later field for
    // the same slot overwrites an earlier one.
    if (rest.startsWith(u"CUSTOM:"_s)) {
        for (const QString& item : wire::SplitFields(rest.mid(7)))
            for (int slot = 1; slot <= 3; ++slot) {
                const QString key = u"BTN"_s + QString::number(slot);
                if (item.startsWith(key + u'='))
                    setSlot(slots, slot, key, item.mid(key.size() + 1));
            }
    }
    // The whole rest must equal a set name, so a CUSTOM text never also picks a predefined set.
    if (rest == u"YESNO"_s) {
        setSlot(slots, 1, u"YES"_s);
        setSlot(slots, 2, u"NO"_s);
    } else if (rest == u"YESNOCANCEL"_s) {
        setSlot(slots, 1, u"YES"_s);
        setSlot(slots, 2, u"NO"_s);
        setSlot(slots, 3, u"CANCEL"_s);
    } else if (rest == u"CANCEL"_s) {
        setSlot(slots, 1, u"OK"_s);
        setSlot(slots, 2, u"CANCEL"_s);
    } else if (rest == u"RETRYCANCEL"_s) {
        setSlot(slots, 1, u"RETRY"_s);
        setSlot(slots, 2, u"CANCEL"_s);
    } else if (rest == u"ABORT"_s) {
        // The first button answers ABORT but shows the language text of CANCEL.
        setSlot(slots, 1, u"ABORT"_s, ZQSprache_GetText(u"CANCEL"_s));
        setSlot(slots, 2, u"RETRY"_s);
        setSlot(slots, 3, u"IGNORE"_s);
    }

    // Example YESNO: YES in 1 and NO in 2 gives NO moved to 3, and a default of 2 becomes 3. A
    // single button moves to the centre and becomes the default. Slots 1 and 3, all three, or only
    // 2 stay as they are.
    const bool s1 = slots[0].used();
    const bool s2 = slots[1].used();
    const bool s3 = slots[2].used();
    if (s1 && s2 && !s3) {
        moveSlot(slots, 2, 3);
        if (o.DefBtn == 2)
            o.DefBtn = 3;
    } else if (!s1 && s2 && s3) {
        moveSlot(slots, 2, 1);
        if (o.DefBtn == 2)
            o.DefBtn = 1;
    } else if (s1 && !s2 && !s3) {
        moveSlot(slots, 1, 2);
        o.DefBtn = 2;
    } else if (!s1 && !s2 && s3) {
        moveSlot(slots, 3, 2);
        o.DefBtn = 2;
    }
    // This guarantees at least one used slot: a box without buttons gets a centred default OK.
    if (!slots[0].used() && !slots[1].used() && !slots[2].used()) {
        setSlot(slots, 2, u"OK"_s);
        o.DefBtn = 2;
    }
    return o;
}

bool ZQBox_IsCancelKey(int virtualKey)
{
    return virtualKey == zqvk::Cancel || virtualKey == zqvk::Escape || virtualKey == zqvk::F4 ||
           virtualKey == zqvk::HardwareBack;
}

QString ZQMessageBox_KeyAnswer(const std::array<RZQMessageBoxSlot, 3>& slots, int virtualKey, const QString& text,
                               Qt::KeyboardModifiers modifiers)
{
    const auto has = [&slots](const QString& k) {
        return std::any_of(slots.begin(), slots.end(), [&k](const RZQMessageBoxSlot& s) { return s.Kennung == k; });
    };
    const auto tryKey = [&has](const QString& k) { return has(k) ? k : QString(); };
    // Cancel keys give CANCEL when a slot has it, else OK when a slot has it, else nothing.
    if (ZQBox_IsCancelKey(virtualKey)) {
        if (has(u"CANCEL"_s))
            return u"CANCEL"_s;
        return tryKey(u"OK"_s);
    }
    // Plain lower-case characters only: Ctrl or Alt make them someone else's shortcut.
    if (text.size() != 1 || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    // Each letter answers only when a slot carries that key: 'y' in an OK/CANCEL box gives an
    // empty answer.
    switch (text.at(0).unicode()) {
    case u'j':
    case u'y':
        return tryKey(u"YES"_s);
    case u'w':
    case u'r':
        return tryKey(u"RETRY"_s);
    case u'a':
    case u'c':
        return tryKey(u"CANCEL"_s);
    case u'n':
        return tryKey(u"NO"_s);
    case u'1':
        return tryKey(u"BTN1"_s);
    case u'2':
        return tryKey(u"BTN2"_s);
    case u'3':
        return tryKey(u"BTN3"_s);
    default:
        return {};
    }
}

int ZQMessageBox_NextSlot(const std::array<RZQMessageBoxSlot, 3>& slots, int current, int direction)
{
    // Example: slots 1 and 3 used, current 0, direction +1: the search starts after 2 and returns
    // 3. From 1 with direction -1 the loop never runs and 1 comes back.
    const int start = current == 0 ? 2 : current;
    for (int slot = start + direction; slot >= 1 && slot <= 3; slot += direction)
        if (slots[slot - 1].used())
            return slot;
    return current;
}

// Example: timeout 10 gives 8 after 2.5 s and 6 after 3.5 s; the result goes negative once elapsed
// passes timeout.
int ZQBox_Remaining(int timeout, double elapsed)
{
    // nearbyint rounds ties to even in the default rounding mode.
    return timeout - static_cast<int>(std::nearbyint(elapsed));
}

QString ZQBox_CountdownText(int remaining, bool longForm)
{
    const QString duration = DurationText(remaining, !longForm);
    return u"Timeout in "_s + (duration.isEmpty() ? u"!TIMEOUT!"_s : duration);
}

double ZQBox_FooterButtonWidth(double footerWidth, int n)
{
    // At least 1, so n of 0 cannot divide by zero. Example: 400 wide, 3 buttons: 400/3 - 20 =
    // 113.3; one button caps at 150.
    const int count = std::max(n, 1);
    return std::min(150.0, footerWidth / count - (count - 1) * 10.0);
}

RZQBoxSize ZQBox_TargetSize(const RZQBoxSizeInput& in)
{
    RZQBoxSize out;
    out.align = in.align;
    // Example: client 1000, margins 20 and 20, maxWidth 650: min(950, 650) = 650.
    out.width = std::min(in.clientWidth - in.marginLeft - in.marginRight - 10, in.maxWidth);
    out.height = in.clientHeight - 100;
    if (in.snap) {
        // At least 350 even when the control is narrower: a 200-wide control gives 350.
        out.width = std::max(std::min(out.width, in.snap->width()), 350.0);
        out.align = TZQBoxAlign::None;
        // The same 60 % rule as ZQBox_SnapRect: a control low in the window gets the space above
        // it, less 50, otherwise the space below it.
        if (in.snap->bottom() > 0.6 * in.clientHeight)
            out.height = in.snap->top() - 50;
        else
            out.height = in.clientHeight - in.snap->bottom();
    }
    // Compared before the keyboard rule, so a height cut only by the keyboard does not force a
    // resize.
    if (in.lastHeight > out.height)
        out.forceResize = true;
    if (in.keyboardShown && !in.keepCenter) {
        out.align = TZQBoxAlign::Top;
        out.height = in.clientHeight - in.keyboardHeight - in.marginTop + in.marginBottom;
    }
    if (out.align == TZQBoxAlign::Top)
        out.width = in.clientWidth;
    return out;
}

QRectF ZQBox_SnapRect(const QRectF& control, double frameWidth, double frameHeight, double clientHeight)
{
    // Example: client height 1000, control bottom 700 > 600: the frame's bottom meets the
    // control's top.
    const double top = control.bottom() > 0.6 * clientHeight ? control.top() - frameHeight : control.bottom();
    return {control.left(), top, frameWidth, frameHeight};
}

bool ZQBoxAnswer::Offer(const QString& text)
{
    std::lock_guard lock(FMutex);
    // A stored answer is kept and the later one reported as dropped; only Clear lets a new one in.
    if (FValue)
        return false;
    FValue = text;
    return true;
}

void ZQBoxAnswer::Clear()
{
    std::lock_guard lock(FMutex);
    FValue.reset();
}

std::optional<QString> ZQBoxAnswer::Get() const
{
    std::lock_guard lock(FMutex);
    return FValue;
}
