#include "engine/logformat.h"

#include <QLocale>
#include <QStringList>

QString logNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    bool onlyDigits = !text.isEmpty();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!(c.isDigit() || (i == 0 && c == QLatin1Char('-'))))
            onlyDigits = false;
    }
    if (onlyDigits)
        text += QStringLiteral(".0");
    return text;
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
