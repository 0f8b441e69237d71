#pragma once

#include <QList>
#include <QRectF>
#include <QString>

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
