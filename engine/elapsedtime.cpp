#include "engine/elapsedtime.h"

#include <cmath>

namespace ElapsedTime {

QString format(double seconds)
{
    // Whole seconds and whole milliseconds of the rest, both dropped, taken
    // from the value rounded to the microsecond: 12.04 is stored as
    // 12.0399999..., which must still read 12秒40毫秒, not 12秒39毫秒.
    // Values outside the clock's range (not finite, negative, beyond 64 bits)
    // read as 0.
    const bool inDomain = std::isfinite(seconds) && seconds >= 0 && seconds < 9.0e12;
    const qint64 microseconds = inDomain ? qint64(std::llround(seconds * 1e6)) : 0;
    const qint64 s = microseconds / 1000000;
    const qint64 ms = (microseconds % 1000000) / 1000;
    const qint64 m = s / 60;
    const qint64 r = s - 60 * m;
    if (s >= 60)
        return QStringLiteral("%1分%2秒%3毫秒").arg(m).arg(r).arg(ms);
    if (s >= 1)
        return QStringLiteral("%1秒%2毫秒").arg(r).arg(ms);
    return QStringLiteral("%1毫秒").arg(ms);
}

} // namespace ElapsedTime
