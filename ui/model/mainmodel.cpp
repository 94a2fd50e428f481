/*
 * Pure state functions for the debug panel. The four step functions change a ZQDebugPanelZustand
 * in answer to its buttons. ZQDebugPanel_Ansicht derives from that state which parts show and how
 * high the panel is. Two small helpers check a keyboard rectangle's height and give the log text
 * of an application event.
 */
#include "ui/model/mainmodel.h"

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int MaxSize = 5;
constexpr int OptionsSize = 8;
} // namespace

void ZQDebugPanel_More(ZQDebugPanelZustand& zustand)
{
    // With the panel absent (-1) or the options list open (size 8), the size stays as it is;
    // otherwise closing the list would restore a wrong size.
    if (zustand.FDebugAnzeigeSize >= 0 && !zustand.FDebugOptionsSichtbar)
        zustand.FDebugAnzeigeSize = std::min(zustand.FDebugAnzeigeSize + 1, MaxSize);
}

void ZQDebugPanel_Less(ZQDebugPanelZustand& zustand)
{
    if (zustand.FDebugAnzeigeSize >= 0 && !zustand.FDebugOptionsSichtbar)
        zustand.FDebugAnzeigeSize = std::max(zustand.FDebugAnzeigeSize - 1, 0);
}

void ZQDebugPanel_Options(ZQDebugPanelZustand& zustand)
{
    if (zustand.FDebugAnzeigeSize < 0)
        return;
    if (!zustand.FDebugOptionsSichtbar) {
        // The size is remembered so closing restores it: size 3 opens to 8 and closes back to 3.
        zustand.FDebugMerkeSize = zustand.FDebugAnzeigeSize;
        zustand.FDebugAnzeigeSize = OptionsSize;
        zustand.FDebugOptionsSichtbar = true;
    } else {
        zustand.FDebugOptionsSichtbar = false;
        zustand.FDebugAnzeigeSize = zustand.FDebugMerkeSize;
    }
}

void ZQDebugPanel_Umschalten(ZQDebugPanelZustand& zustand)
{
    if (zustand.FDebugAnzeigeSize >= 0) {
        // Resetting to the defaults sets the size back to -1 and closes the options list as well.
        zustand = ZQDebugPanelZustand();
        return;
    }
    zustand.FDebugAnzeigeSize = 0;
}

ZQDebugPanelAnsicht ZQDebugPanel_Ansicht(const ZQDebugPanelZustand& zustand, bool debugModus, int available,
                                         int headFooter)
{
    ZQDebugPanelAnsicht ansicht;
    ansicht.OptionenText = zustand.FDebugOptionsSichtbar ? u"Fertig"_s : u"Optionen"_s;
    if (zustand.FDebugAnzeigeSize < 0 || !debugModus)
        return ansicht;
    ansicht.Sichtbar = true;
    ansicht.MehrWeniger = !zustand.FDebugOptionsSichtbar;
    ansicht.Hoehe = headFooter;
    if (zustand.FDebugAnzeigeSize > 0) {
        ansicht.Optionen = true;
        ansicht.Reset = !zustand.FDebugOptionsSichtbar;
        ansicht.Liste = zustand.FDebugOptionsSichtbar;
        ansicht.Memo = !zustand.FDebugOptionsSichtbar;
        // Example: 600 available at size 3 gives 180; with head and footer of 200 together, the
        // height stays 200.
        ansicht.Hoehe = std::max(headFooter, static_cast<int>(available * zustand.FDebugAnzeigeSize * 0.1));
    }
    // The clamp comes last, so the space available wins over headFooter; a negative available
    // gives 0.
    ansicht.Hoehe = std::clamp(ansicht.Hoehe, 0, std::max(available, 0));
    return ansicht;
}

bool ZQ_VKB_GueltigeHoehe(const QRectF& bounds)
{
    return bounds.height() >= 100;
}

QString ZQ_AppEventText(int event)
{
    static const std::array<QString, 9> texts = {
        u"#### Finished Launching"_s, u"#### Became Active"_s,      u"#### Will Become Background"_s,
        u"#### Entered Background"_s, u"#### Will Become Active"_s, u"#### Will Terminate"_s,
        u"#### Low Memory"_s,         u"#### Time Change"_s,        u"#### Open URL"_s,
    };
    // Anything outside the table's nine entries, negatives included, gets the unknown text.
    if (event < 0 || event >= static_cast<int>(texts.size()))
        return u"#### Uknown AppEvent()"_s;
    return texts[static_cast<size_t>(event)];
}
