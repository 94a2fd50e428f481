#include "ui/widgets/windowregistry.h"

#include <QMutex>

using namespace Qt::Literals::StringLiterals;

namespace {

// The names of the active and the previous window, for crash reports from any thread.
struct WindowNames {
    QMutex mutex;
    QString active = u"-"_s;
    QString previous = u"-"_s;
};

WindowNames& windowNames()
{
    static WindowNames names;
    return names;
}

} // namespace

QString ZQObjCtrl_AktivesFenster()
{
    QMutexLocker lock(&windowNames().mutex);
    return windowNames().active;
}

QString ZQObjCtrl_VorherigesFenster()
{
    QMutexLocker lock(&windowNames().mutex);
    return windowNames().previous;
}

ZQ_Fenster* CZQWindowRegistry::At(int index) const
{
    return index >= 0 && index < Count() ? FWindows[size_t(index)].data() : nullptr;
}

int CZQWindowRegistry::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < FWindows.size(); ++i)
        if (FWindows[i] && FWindows[i]->objectName() == name)
            return static_cast<int>(i);
    return -1;
}

void CZQWindowRegistry::RemoveAt(int index)
{
    if (index >= 0 && index < Count())
        FWindows.erase(FWindows.begin() + index);
}

void CZQWindowRegistry::SetActive(ZQ_Fenster* window)
{
    FAktiv = window;
    // The previous window is the last other one that was active (a hide in between,
    // which every switch makes, does not count).
    const QString name = window ? window->objectName() : u"-"_s;
    QMutexLocker lock(&windowNames().mutex);
    if (name == windowNames().active)
        return;
    if (windowNames().active != u"-"_s)
        windowNames().previous = windowNames().active;
    windowNames().active = name;
}
