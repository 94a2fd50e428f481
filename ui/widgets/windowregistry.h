#pragma once

#include "ui/widgets/fenster.h"

#include <QPointer>
#include <QString>

#include <vector>

// The names of the active and the previous window ("-" for none), for crash reports.
// Any thread.
QString ZQObjCtrl_AktivesFenster();
QString ZQObjCtrl_VorherigesFenster();

// The windows the server described, in the order of their creation, and which one is
// active. It holds them; the controller creates and destroys them. Main thread.
class CZQWindowRegistry {
public:
    int Count() const { return static_cast<int>(FWindows.size()); }
    // The window at index, or null.
    ZQ_Fenster* At(int index) const;
    // The index of the window with exactly this name, or -1.
    int IndexOf(const QString& name) const;
    ZQ_Fenster* ByName(const QString& name) const { return At(IndexOf(name)); }
    void Append(ZQ_Fenster* window) { FWindows.emplace_back(window); }
    // Takes the entry at index out of the list (the window itself stays).
    void RemoveAt(int index);

    ZQ_Fenster* Active() const { return FAktiv; }
    // Also keeps the names of the active and the previous window for crash reports.
    void SetActive(ZQ_Fenster* window);

private:
    std::vector<QPointer<ZQ_Fenster>> FWindows;
    QPointer<ZQ_Fenster> FAktiv;
};
