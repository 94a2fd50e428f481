#include "core/clock.h"

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {
// Taken when the program initialises. A steady clock, so that a change of the wall
// clock cannot make waits end early or never.
const auto programStart = std::chrono::steady_clock::now();

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}
} // namespace

double ZQUtils_Laufzeit()
{
    const auto elapsed = std::chrono::steady_clock::now() - programStart;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) / 1000.0;
}

QString DurationText(qint64 seconds, bool shortForm)
{
    if (seconds < 0)
        return {};
    const QString ss = twoDigits(seconds % 60);
    const qint64 m = (seconds / 60) % 60;
    const qint64 h = (seconds / 3600) % 60;
    if (shortForm) {
        if (h > 0)
            return u">"_s + QString::number(h) + u"h"_s;
        if (m >= 3)
            return u">"_s + QString::number(m) + u"m"_s;
        return (m > 0 ? QString::number(m) + u"m"_s : QString()) + ss + u"s"_s;
    }
    QString text;
    if (h > 0)
        text += twoDigits(h) + u"h"_s;
    if (m > 0)
        text += twoDigits(m) + u"m"_s;
    return text + ss + u"s"_s;
}
