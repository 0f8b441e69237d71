/*
 * Turns a symbol name into an icon. It uses a desktop theme icon when the name has a theme mapping
 * and the current theme provides it. Otherwise it draws the icon by hand on a transparent 64 × 64
 * pixmap in the given colour. Shapes are drawn in that 64-unit space. Any name without its own
 * drawing branch gets a plain circle outline.
 */
#include "ui/main/symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

QString themeName(const QString &symbol)
{
    // Only these names have theme equivalents. Any other name yields an empty string and goes
    // straight to drawing.
    static const QHash<QString, QString> names = {
        {QStringLiteral("book"), QStringLiteral("help-contents")},
        {QStringLiteral("shield"), QStringLiteral("security-high")},
        {QStringLiteral("lock"), QStringLiteral("changes-prevent")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("globe"), QStringLiteral("applications-internet")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("system-software-update")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
    };
    return names.value(symbol);
}

QPainterPath starPath(const QRectF &r)
{
    QPainterPath path;
    const QPointF c = r.center();
    // The star has ten points, 36° apart starting straight up, alternating between the outer
    // radius and 45% of it. A 56-wide rect gives radii of 28 and 12.6.
    const double outer = r.width() / 2, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 ? inner : outer;
        const QPointF p(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
        // The first point starts the path, and each later point is joined to it by a line.
        i ? path.lineTo(p) : path.moveTo(p);
    }
    path.closeSubpath();
    return path;
}

// Draws `name` into a 64 × 64 canvas.
void draw(QPainter &p, const QString &name, const QColor &colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QPen line(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Any name that starts with "doc" gets the same filled page: a corner is cut from (38, 4) to
    // (52, 18), and three white lines cross the page.
    if (name.startsWith(QLatin1String("doc"))) {
        QPainterPath page;
        page.moveTo(14, 4);
        page.lineTo(38, 4);
        page.lineTo(52, 18);
        page.lineTo(52, 60);
        page.lineTo(14, 60);
        page.closeSubpath();
        p.fillPath(page, colour);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        for (int y : {28, 37, 46})
            p.drawLine(21, y, 45, y);
    } else if (name == QLatin1String("star.fill")) {
        p.fillPath(starPath(QRectF(4, 4, 56, 56)), colour);
    } else if (name == QLatin1String("seal.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(4, 4, 56, 56));
        // The smaller white star is centred on the filled disc.
        p.fillPath(starPath(QRectF(18, 17, 28, 28)), Qt::white);
    } else if (name == QLatin1String("ellipsis.circle")) {
        p.setPen(line);
        p.drawEllipse(QRectF(5, 5, 54, 54));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int x : {19, 32, 45})
            p.drawEllipse(QPointF(x, 32), 4, 4);
    } else if (name == QLatin1String("plus")) {
        p.setPen(QPen(colour, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(32, 12, 32, 52);
        p.drawLine(12, 32, 52, 32);
    } else if (name == QLatin1String("trash")) {
        p.setPen(line);
        p.drawLine(10, 15, 54, 15);
        p.drawLine(25, 15, 27, 7);
        p.drawLine(27, 7, 37, 7);
        p.drawLine(37, 7, 39, 15);
        p.drawRoundedRect(QRectF(16, 15, 32, 43), 4, 4);
        p.drawLine(27, 25, 27, 48);
        p.drawLine(37, 25, 37, 48);
    } else if (name == QLatin1String("square.and.arrow.down")) {
        p.setPen(line);
        p.drawLine(32, 6, 32, 40);
        p.drawLine(21, 29, 32, 40);
        p.drawLine(43, 29, 32, 40);
        p.drawPolyline(QPolygonF({QPointF(20, 22), QPointF(10, 22), QPointF(10, 58), QPointF(54, 58), QPointF(54, 22),
                                  QPointF(44, 22)}));
    } else {
        // Names with no drawing branch of their own fall back to a plain circle outline.
        p.setPen(line);
        p.drawEllipse(QRectF(8, 8, 48, 48));
    }
}

} // namespace

namespace Symbols {

QIcon icon(const QString &name, const QColor &colour)
{
    const QString theme = themeName(name);
    // hasThemeIcon is checked so that a mapped name still falls back to drawing when the theme
    // lacks that icon.
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    QPixmap pixmap(64, 64);
    // The pixmap is filled transparent first, so everything outside the shape stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, name, colour);
    // The painter is ended before the pixmap is wrapped in the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace Symbols
