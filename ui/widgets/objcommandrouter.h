#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <span>

class CZQObjCtrl;

// One object command the dispatcher hands to the object controller.
struct ZQObjCommandRow {
    enum Flag : unsigned {
        // Runs inside one main-thread hand-off named after the command; without it the
        // command runs on the calling thread and hands its own work over.
        MainThread = 1U << 0U,
        // The session's keep-alive starts counting anew before the command runs.
        ResetsKeepAlive = 1U << 1U,
    };
    QStringView name;
    QString (*run)(CZQObjCtrl& controller, const QStringList& data);
    unsigned flags;

    bool Has(Flag flag) const { return (flags & flag) != 0; }
};

// Routes the commands whose names start with "FENSTER_", "OBJEKT_" or "OBJEKTCTRL_"
// through its table. Any thread.
class CZQObjCommandRouter {
public:
    CZQObjCommandRouter(CZQObjCtrl& controller, std::function<void()> resetKeepAlive);

    // Every command the controller knows, each once.
    static std::span<const ZQObjCommandRow> Table();
    // The row of name, or null.
    static const ZQObjCommandRow* Find(QStringView name);

    // The reply of one command; an unknown name is answered in the main-thread hand-off
    // like the known ones, with the "nicht definiert" text.
    QString Route(const QString& command, const QStringList& data) const;

private:
    CZQObjCtrl& FController;
    std::function<void()> FResetKeepAlive;
};
