/*
 * Parses and formats the seal editor's number text with QString's C-locale conversions, mapping
 * unreadable or out-of-range input to the caller's fallback.
 */
#include "ui/dialogs/numbertext.h"

#include <cmath>
#include <limits>

namespace NumberText {

double realOr(const QString &text, double fallback)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // isfinite keeps infinite or NaN results out even when ok is set.
    return ok && std::isfinite(value) ? value : fallback;
}

int64_t wholeOr(const QString &text, int64_t fallback)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    // Parsed as 64-bit first, so "99999999999" reads fine and is then refused by the 32-bit range
    // check.
    if (!ok || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return fallback;
    return value;
}

QString wholeText(double value)
{
    // 2^63 is exact in double; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::fabs(value) >= kLimit)
        return QStringLiteral("0");
    // The limit check above keeps this cast defined. std::trunc turns -0.5 into -0, which prints
    // as "0".
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

} // namespace NumberText
