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
    QString zusatz; // second line (progress); "*" and empty mean none

    bool ZusatzZeigt() const { return !zusatz.isEmpty() && zusatz != QStringLiteral("*"); }
};

// stxt "*" clears the status.
void ZQMain_SetStatus(const QString& stxt, const QString& atxt = {}, std::function<void()> action_cb = {});
// z "*" clears the second line.
void ZQMain_SetStatusZusatz(const QString& z);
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
