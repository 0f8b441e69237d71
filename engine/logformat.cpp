#include "engine/logformat.h"

#include <QLocale>
#include <QStringList>

#include <charconv>

namespace {

// Writes logNumber()'s text for `value` into `buffer` (64 bytes); returns
// its end. Formatted without a locale: the shortest text that reads back as
// the same value.
char *formatNumber(char *buffer, double value)
{
    auto [end, error] = std::to_chars(buffer, buffer + 62, value, std::chars_format::general);
    if (error != std::errc()) {
        const QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest).left(62);
        std::copy(text.begin(), text.end(), buffer);
        return buffer + text.size();
    }
    bool onlyDigits = end > buffer;
    for (const char *c = buffer; c < end; ++c) {
        if (!((*c >= '0' && *c <= '9') || (c == buffer && *c == '-')))
            onlyDigits = false;
    }
    if (onlyDigits) {
        *end++ = '.';
        *end++ = '0';
    }
    return end;
}

} // namespace

QString logNumber(double value)
{
    char buffer[64];
    const char *end = formatNumber(buffer, value);
    return QString::fromLatin1(buffer, qsizetype(end - buffer));
}

QString logRect(const QRectF &rect)
{
    return QString::fromLatin1((LogText() << rect).utf8());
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

LogText &LogText::operator<<(double value)
{
    char buffer[64];
    const char *end = formatNumber(buffer, value);
    m_utf8.append(buffer, qsizetype(end - buffer));
    return *this;
}

LogText &LogText::operator<<(const QRectF &rect)
{
    // Formatted in place and appended once: rectangles are in most
    // per-page lines.
    char buffer[4 * 66 + 8]; // each number at most 64 characters, plus ", "
    char *end = buffer;
    *end++ = '(';
    end = formatNumber(end, rect.x());
    for (const double value : {rect.y(), rect.width(), rect.height()}) {
        *end++ = ',';
        *end++ = ' ';
        end = formatNumber(end, value);
    }
    *end++ = ')';
    m_utf8.append(buffer, qsizetype(end - buffer));
    return *this;
}
