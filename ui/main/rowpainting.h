#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>

class QPainter;
class QStyleOptionViewItem;
class QPalette;
class QRect;

// Drawing pieces shared by the document and seal rows.
namespace RowPainting {

// Row background: selected, hovered or plain, with a thin separator line.
void background(QPainter *painter, const QStyleOptionViewItem &option);
// A ring, filled with a white tick when `ticked`.
void tickCircle(QPainter *painter, const QRect &rect, bool ticked, const QPalette &palette);
// A named symbol (doc.fill, star.fill, ...) fitted into `rect`.
void symbol(QPainter *painter, const QRect &rect, const QString &name, const QColor &colour);
// Bold first line and a smaller grey second line, elided to the width.
void twoLines(QPainter *painter, const QRect &rect, const QString &title, const QString &detail,
              const QStyleOptionViewItem &option);
// Bold title and further small lines, each in its colour.
void titleAndLines(QPainter *painter, const QRect &rect, const QString &title, const QStringList &lines,
                   const QList<QColor> &colours, const QStyleOptionViewItem &option);
// White text on a rounded coloured capsule.
void badge(QPainter *painter, const QRect &rect, const QString &text, const QColor &colour, const QFont &font);

} // namespace RowPainting
