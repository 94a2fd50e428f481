#pragma once

#include <QRectF>
#include <QString>

// The main window's own arithmetic: the debug panel's sizes and what it shows, the
// on-screen keyboard's rectangles and the application events' log texts.

// The debug panel's size step: -1 no panel; 0 head and footer only; 1 to 5 that many
// tenths of the space below the panel's top; 8 while the options list is open.
struct ZQDebugPanelZustand {
    int FDebugAnzeigeSize = -1;
    // The size before the options list opened.
    int FDebugMerkeSize = 0;
    bool FDebugOptionsSichtbar = false;
};

// "+++": one step larger, at most 5.
void ZQDebugPanel_More(ZQDebugPanelZustand& zustand);
// "---": one step smaller, at least 0.
void ZQDebugPanel_Less(ZQDebugPanelZustand& zustand);
// "Optionen"/"Fertig": opens the options list at size 8 or closes it, restoring the
// size it had before.
void ZQDebugPanel_Options(ZQDebugPanelZustand& zustand);
// Shows or removes the panel (-1 to 0 and back); the options list closes with it.
void ZQDebugPanel_Umschalten(ZQDebugPanelZustand& zustand);

// What the panel shows for a state.
struct ZQDebugPanelAnsicht {
    bool Sichtbar = false;
    bool Memo = false;
    bool Liste = false;
    bool Optionen = false;
    bool Reset = false;
    // "+++" and "---".
    bool MehrWeniger = false;
    QString OptionenText;
    int Hoehe = 0;
};
// available: the height from the panel's top to the window's bottom; headFooter: the
// head's and the footer's height together. The panel shows only in debug mode; it is
// never lower than head and footer and never higher than the space it has.
ZQDebugPanelAnsicht ZQDebugPanel_Ansicht(const ZQDebugPanelZustand& zustand, bool debugModus, int available,
                                         int headFooter);

// A line that finds the debug memo holding more than this many lines clears it first.
constexpr int ZQDebugMemo_MaxZeilen = 250;

// An on-screen keyboard rectangle is taken only when at least 100 high (a lower one is a
// bar or a transition, not the keyboard).
bool ZQ_VKB_GueltigeHoehe(const QRectF& bounds);

// The application events: 0 finished launching, 1 became active, 2 will become
// background, 3 entered background, 4 will become active, 5 will terminate, 6 low memory,
// 7 time change, 8 open URL.
enum class TZQAppEvent {
    FinishedLaunching = 0,
    BecameActive = 1,
    WillBecomeBackground = 2,
    EnteredBackground = 3,
    WillBecomeActive = 4,
    WillTerminate = 5,
    LowMemory = 6,
    TimeChange = 7,
    OpenURL = 8,
};
// The log text of an application event; an unknown number has its own text.
QString ZQ_AppEventText(int event);
