#pragma once

#include <QString>
#include <QStringView>

#include <span>

class QWidget;

// How a change is made: inBatch defers a resize to the end of a batch of changes;
// suchliste marks a change for the result list of a selection control's search (the
// object name came with "AUSWBOX_").
struct ZQChangeContext {
    bool inBatch = false;
    bool suchliste = false;
};

// One change key of "OBJEKT_AENDERN": the property setter its value goes to. A setter
// that does not fit the control says so in the error report. Main thread.
struct ZQChangeKeyRow {
    QStringView key;
    void (*set)(QWidget* c, const QString& value, const ZQChangeContext& how);
};

// Every change key the controller knows, each once.
std::span<const ZQChangeKeyRow> ZQChangeKeys();
// The row of key, or null for an unknown key.
const ZQChangeKeyRow* ZQChangeKey_Find(QStringView key);

// The property setters behind the keys. Main thread.
void Ctrl_SetValue(QWidget* c, const QString& value, const ZQChangeContext& how);
void Ctrl_SetBild(QWidget* c, const QString& value, const ZQChangeContext& how);
void Ctrl_SetTextColor(QWidget* c, const QString& value, const ZQChangeContext& how);
void Ctrl_SetBackColor(QWidget* c, const QString& value, const ZQChangeContext& how);
void Ctrl_SetBadge(QWidget* c, const QString& value, const ZQChangeContext& how);
// A selection control's entries ("AC_WERTE"), or its search's result list with suchliste;
// single entries by key ("AC_EINTRAG"). Any other control fails with a type error.
void Ctrl_SetAuswahlWerte(QWidget* c, const QString& value, const ZQChangeContext& how);
void Ctrl_SetAuswahlEintrag(QWidget* c, const QString& value, const ZQChangeContext& how);
