#pragma once

#include "core/threading/projectlock.h"

#include <QString>

#include <mutex>

// The local encrypted key/value store as the start queue and the settings commands use
// it: select a key, read it, change the current value, write it. A write of an existing
// key is refused unless that key was read first. Failures return false and leave a
// German description in LastFehler.
//
// The main thread and command tasks share one object, and the current key, the current
// value and the key read last are state of the object. Each single call is safe from any
// thread, but a select/read/change/write sequence must hold Lock() from the first to the
// last call, or another thread may select another key in between.
class IZQDatenbank {
public:
    virtual ~IZQDatenbank() = default;

    virtual bool Connect() = 0;
    virtual void SetKey(const QString& key) = 0;
    virtual bool ReadKey() = 0;
    virtual bool WriteKey() = 0;
    virtual QString AktDatensatz() const = 0;
    virtual void SetAktDatensatz(const QString& value) = 0;
    virtual QString LastFehler() const = 0;

    // Any thread. Recursive, so the calls made while holding it take it again freely.
    std::unique_lock<ZQRecursiveMutex> Lock() const { return std::unique_lock(FMutex); }

protected:
    mutable ZQRecursiveMutex FMutex;
};
