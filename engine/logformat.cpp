#include "engine/logformat.h"

#include <QLocale>
#include <QStringList>

#include <charconv>

QString logNumber(double value)
{
    // Every page of a long run logs several numbers: formatted without a
    // locale, the shortest text that reads back as the same value.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 2, value, std::chars_format::general);
    if (error != std::errc())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    bool onlyDigits = end > buffer;
    for (const char *c = buffer; c < end; ++c) {
        if (!((*c >= '0' && *c <= '9') || (c == buffer && *c == '-')))
            onlyDigits = false;
    }
    if (onlyDigits) {
        *end++ = '.';
        *end++ = '0';
    }
    return QString::fromLatin1(buffer, qsizetype(end - buffer));
}

QString logRect(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(logNumber(rect.x()), logNumber(rect.y()), logNumber(rect.width()),
             logNumber(rect.height()));
}

QString logList(const QList<qint64> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (qint64 v : values)
        parts.append(QString::number(v));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString logList(const QList<double> &values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (double v : values)
        parts.append(logNumber(v));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
