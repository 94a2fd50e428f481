#pragma once

#include <QRectF>
#include <QString>

#include <array>
#include <mutex>
#include <optional>

// Widget-free rules of the boxes: the message box's option text and its answer slots,
// the keys that answer, the countdown, the box size, and the answer itself.

// A caption that stands for the language text of the button's key.
inline constexpr QChar BoxDefaultMarker{0x00FF};

struct RZQMessageBoxSlot {
    // The button's key and answer; empty = the slot is free.
    QString Kennung;
    QString CustomText = QString(BoxDefaultMarker);
    bool used() const { return !Kennung.isEmpty(); }
};

struct RZQMessageBoxOptions {
    bool SystemBox = false;
    // Seconds; 0 = none.
    int Timeout = 0;
    // Slots 1..3 (left, centre, right) at indexes 0..2.
    std::array<RZQMessageBoxSlot, 3> Slots;
    // The default slot 1..3; 0 = none.
    int DefBtn = 0;
};

// Reads a message box's options ("SYSTEM,", ",TIM=n", "CUSTOM:BTNn=...;", the predefined
// sets) and arranges the slots; defBtn is the default slot the caller asked for.
RZQMessageBoxOptions ZQMessageBox_Options(const QString& options, int defBtn);

// The answer a released key gives in a message box; empty when the key answers nothing
// there. virtualKey is the key's number (ZQ_VirtualKey), text the character it typed.
QString ZQMessageBox_KeyAnswer(const std::array<RZQMessageBoxSlot, 3>& slots, int virtualKey, const QString& text,
                               Qt::KeyboardModifiers modifiers);
// The slot an arrow key moves the focus to: from current (2 when 0) one used slot
// further in direction (-1 left, +1 right), without wrapping; current when there is none.
int ZQMessageBox_NextSlot(const std::array<RZQMessageBoxSlot, 3>& slots, int current, int direction);
// The key numbers 3 (cancel), 27 (Escape), 115 (F4) and 137 (hardware back) end a box.
bool ZQBox_IsCancelKey(int virtualKey);

// Seconds left of a countdown of timeout seconds after elapsed seconds (rounded to the
// nearest second, ties to even).
int ZQBox_Remaining(int timeout, double elapsed);
// "Timeout in 05s" (the long form in test environments); "!TIMEOUT!" without duration.
QString ZQBox_CountdownText(int remaining, bool longForm);

// Width of each of n footer buttons in a footer footerWidth wide.
double ZQBox_FooterButtonWidth(double footerWidth, int n);

enum class TZQBoxAlign { Center, None, Top };

// What a box's size is computed from.
struct RZQBoxSizeInput {
    double clientWidth = 0;
    double clientHeight = 0;
    // The frame's margins.
    double marginLeft = 0;
    double marginRight = 0;
    double marginTop = 0;
    double marginBottom = 0;
    double maxWidth = 650;
    // The control the box is attached to, in window coordinates.
    std::optional<QRectF> snap;
    bool keyboardShown = false;
    double keyboardHeight = 0;
    bool keepCenter = false;
    TZQBoxAlign align = TZQBoxAlign::Center;
    // The height the previous layout pass used.
    double lastHeight = 0;
};

struct RZQBoxSize {
    double width = 0;
    double height = 0;
    TZQBoxAlign align = TZQBoxAlign::Center;
    // The next layout pass must recompute everything.
    bool forceResize = false;
};

RZQBoxSize ZQBox_TargetSize(const RZQBoxSizeInput& in);
// Where a snapped frame of frameHeight goes: under the control, or above it when the
// control's bottom lies below 60 % of the client height.
QRectF ZQBox_SnapRect(const QRectF& control, double frameWidth, double frameHeight, double clientHeight);

// A box's answer. Buttons and keys (main thread), the countdown (the waiting worker) and
// queue resets write it; the first answer stands, a later one is dropped. Any thread.
class ZQBoxAnswer {
public:
    // Stores text unless an answer is already there; true when it was stored.
    bool Offer(const QString& text);
    void Clear();
    std::optional<QString> Get() const;

private:
    mutable std::mutex FMutex;
    std::optional<QString> FValue;
};
