#pragma once

#include <QString>

// Seconds since program start, millisecond resolution: the program clock that waits
// and time-outs measure with. Any thread.
double ZQUtils_Laufzeit();

// Whole seconds as a countdown text: short form ("2m05s", ">5m", ">1h") or long form
// ("01h05m09s"). Empty for negative seconds. Any thread.
QString DurationText(qint64 seconds, bool shortForm);
