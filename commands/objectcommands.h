#pragma once

#include <QString>
#include <QStringList>

// The object controller as the layers below the user interface reach it: the window and
// object commands, its event queue and what the keep-alive timer asks of it.
class IZQObjectCommands {
public:
    virtual ~IZQObjectCommands() = default;
    // A command whose name starts with "FENSTER_", "OBJEKT_" or "OBJEKTCTRL_" → its
    // reply. Any thread.
    virtual QString TCPFunctions(const QString& command, const QStringList& data) = 0;
    // Drops every waiting event and releases an open box. Any thread.
    virtual void OC_ResetQueue() = 0;
    // Numbered events still wait and the status addition is the queue's processing
    // hint. Any thread.
    virtual bool OC_ProcessingHintShown() = 0;
    // Main thread.
    virtual int Obj_Pro_Zeile() const = 0;
    virtual bool IsUserTyping() const = 0;
    virtual void Navi_Logout_Update() = 0;
};
