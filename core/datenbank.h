#pragma once

#include <QString>

// The local encrypted key/value store as the start queue and the settings commands use
// it: select a key, read it, change the current value, write it. A write of an existing
// key is refused unless that key was read first. Failures return false and leave a
// German description in LastFehler. One object is used by one thread at a time.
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
};
