#pragma once

// What the window benchmarks share: the heap in use, object descriptions as the server
// sends them, the median of a run's figures, and the object controller over a stand-in
// main window of 1280 by 800 with the built-in style, shown offscreen.

#include "protocol/wire.h"
#include "ui/model/style.h"
#include "ui/widgets/objctrl.h"

#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <vector>

// Heap in use in KB, from the allocator (resident pages would hide reused memory).
inline long heapKb()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

// One object's description: its items joined as on the wire.
inline QString objectDescription(const QStringList& items)
{
    return wire::JoinFields(items, QChar(0x0004));
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class BenchWindows {
public:
    BenchWindows()
    {
        Style_Laden(QStringLiteral("STANDARD"));
        host.resize(1280, 800);
        host.show();
        ZQObjCtrlServices services;
        services.host = &host;
        services.clientRect = [this] { return host.rect(); };
        ctrl = std::make_unique<CZQObjCtrl>(services);
    }
    ~BenchWindows()
    {
        ctrl.reset();
        Style_Freigeben();
    }
    BenchWindows(const BenchWindows&) = delete;
    BenchWindows& operator=(const BenchWindows&) = delete;

    QWidget host;
    std::unique_ptr<CZQObjCtrl> ctrl;
};
