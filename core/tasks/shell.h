#pragma once

#include "core/diagnostics/shellhooks.h"

#include <QString>

#include <functional>

// The shell procedures that reach the main window through a hand-off: the status line,
// the environment values the caption shows, the notification badge. Any thread.

// The status record: the status line every long operation uses.
struct RECM_StatusData {
    QString text;        // empty = no status
    QString action_text; // caption of the action button, empty = none
    std::function<void()> action_cb;
    QString zusatz;        // second line (progress); "*" and empty mean none
    ZQStatusBanner banner; // shown.false: the status box
    // The second line asks the user to wait (events pile up): it takes the input, so the
    // status shows as the box even when it was a banner.
    bool zusatzHaeltAuf = false;

    bool ZusatzZeigt() const { return !zusatz.isEmpty() && zusatz != QStringLiteral("*"); }
    ZQStatusBanner Shown() const { return zusatzHaeltAuf ? ZQStatusBanner{} : banner; }
};

// stxt "*" clears the status.
void ZQMain_SetStatus(const QString& stxt, const QString& atxt = {}, std::function<void()> action_cb = {});
// A status without an action that leaves the window usable; with clearAfterMs it goes
// by itself after that long on the program clock unless another status replaced it.
void ZQMain_SetStatusBanner(const QString& stxt, int clearAfterMs = 0);
// Clears the status when it is still the banner of that serial. Main thread.
void ZQMain_ClearStatusBanner(quint64 serial);
// z "*" clears the second line. haeltAuf: the line asks the user to wait and takes the
// input (see RECM_StatusData).
void ZQMain_SetStatusZusatz(const QString& z, bool haeltAuf = false);
RECM_StatusData ZQMain_GetStatus();
bool ZQMain_HasStatusAction();
// Takes the action out of the record, clears the status, then runs the action.
void ZQMain_StatusAction();

void ZQMain_SetVertProg(const QString& text);
void ZQMain_SetTestUmgebung(const QString& text);
void ZQMain_SetTestMandant(const QString& text);
void ZQMain_SetUmgebungsinfo(const QString& text);
void ZQMain_SetNotificationBadge(const QString& count);
void ZQMain_RefreshGUI();
