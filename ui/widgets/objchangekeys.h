#pragma once

#include <QString>
#include <QStringView>

#include <span>

class QWidget;

// One change key of "OBJEKT_AENDERN": the property setter its value goes to. A setter
// that does not fit the control says so in the error report; inBatch defers a resize to
// the end of a batch of changes. Main thread.
struct ZQChangeKeyRow {
    QStringView key;
    void (*set)(QWidget* c, const QString& value, bool inBatch);
};

// Every change key the controller knows, each once.
std::span<const ZQChangeKeyRow> ZQChangeKeys();
// The row of key, or null for an unknown key.
const ZQChangeKeyRow* ZQChangeKey_Find(QStringView key);

// The property setters behind the keys. Main thread.
void Ctrl_SetValue(QWidget* c, const QString& value, bool inBatch);
void Ctrl_SetBild(QWidget* c, const QString& value, bool inBatch);
void Ctrl_SetTextColor(QWidget* c, const QString& value, bool inBatch);
void Ctrl_SetBackColor(QWidget* c, const QString& value, bool inBatch);
void Ctrl_SetBadge(QWidget* c, const QString& value, bool inBatch);
