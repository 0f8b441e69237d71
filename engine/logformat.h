#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <charconv>
#include <concepts>

// How the engine's log lines print values, so every step prints numbers,
// rectangles and lists alike.

// A real number in its shortest exact form, always with a fraction part for
// whole numbers: 41 -> "41.0", 41.5 -> "41.5", 1/3 -> "0.3333333333333333".
QString logNumber(double value);
// "(x, y, width, height)" with logNumber() for each value.
QString logRect(const QRectF &rect);
// "[1, 3, 5]" and "[41.0, 41.0, 42.0]".
QString logList(const QList<qint64> &values);
QString logList(const QList<double> &values);

// One log line built as UTF-8 in a single buffer, with the same number and
// rectangle forms as above:
//     log.line(LogText() << "绘制批量章: 页面 " << page << ", 位置: " << rect);
// The per-page lines of a long run are many; chains of QString::arg cost
// more than the drawing they describe.
class LogText {
public:
    LogText() { m_utf8.reserve(160); }

    LogText &operator<<(const char *utf8)
    {
        m_utf8.append(utf8);
        return *this;
    }
    LogText &operator<<(char c)
    {
        m_utf8.append(c);
        return *this;
    }
    LogText &operator<<(const QString &text)
    {
        m_utf8.append(text.toUtf8());
        return *this;
    }
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char>)
    LogText &operator<<(Integer value)
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_utf8.append(buffer, qsizetype(result.ptr - buffer));
        return *this;
    }
    LogText &operator<<(bool) = delete; // write the word the line wants
    LogText &operator<<(double value);
    LogText &operator<<(const QRectF &rect);

    const QByteArray &utf8() const { return m_utf8; }

private:
    QByteArray m_utf8;
};
