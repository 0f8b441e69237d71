/*
 * Mouse events feed addPoint, which appends to m_points, puts a marker before each pressed stroke
 * and emits pointsChanged. paintEvent fills the widget white and hands the whole list to the
 * static drawStrokes, which can render the same list at another scale. The pen colour and size are
 * only stored here and are read at paint time.
 */
#include "ui/dialogs/signaturecanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SignatureCanvas::SignatureCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signatureCanvas"));
    // paintEvent fills the whole rect with white, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::ClickFocus);
}

void SignatureCanvas::clear()
{
    m_points.clear();
    update();
}

void SignatureCanvas::setPenColor(const QColor &color)
{
    m_penColor = color;
    update();
}

void SignatureCanvas::setPenSize(qreal size)
{
    m_penSize = size;
    update();
}

void SignatureCanvas::addPoint(const QPointF &point, bool startsStroke)
{
    // toPoint rounds: in a 400 px wide canvas, x = 399.6 becomes 400 and is dropped. Because
    // recorded points always lie inside, none can equal the (-1, -1) marker.
    if (!rect().contains(point.toPoint()))
        return;
    if (startsStroke)
        m_points.append(kStrokeMarker);
    m_points.append(point);
    emit pointsChanged(m_points);
    update();
}

void SignatureCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        addPoint(event->position(), true);
}

void SignatureCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // buttons() is the held state, so moves count only while the left button stays down.
    if (event->buttons() & Qt::LeftButton)
        addPoint(event->position(), false);
}

void SignatureCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    drawStrokes(painter, m_points, m_penColor, m_penSize, 1.0);
}

void SignatureCanvas::drawStrokes(QPainter &painter, const QList<QPointF> &points, const QColor &color,
                                  qreal penWidth, qreal scale)
{
    // Fewer than two entries can be at most a lone marker or a lone point, which draws nothing.
    if (points.size() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Butt ends and mitred corners: a single click leaves no dot.
    painter.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath stroke;
    bool startNext = true;
    const auto flush = [&] {
        // A path holding only its moveTo has one element, so a single-point stroke is skipped.
        if (stroke.elementCount() > 1)
            painter.drawPath(stroke);
        stroke = QPainterPath();
    };
    for (const QPointF &point : points) {
        // An exact comparison is enough, since recorded points never equal the marker.
        if (point == kStrokeMarker) {
            flush();
            startNext = true;
            continue;
        }
        // Example: with scale 2, canvas point (200, 100) maps to (100, 50). penWidth is not
        // divided.
        const QPointF scaled = point / scale;
        if (startNext)
            stroke.moveTo(scaled);
        else
            stroke.lineTo(scaled);
        startNext = false;
    }
    // The last stroke has no marker after it, so it is drawn here.
    flush();
    // Restoring hands the caller's painter back with its own pen, brush and hints.
    painter.restore();
}
