#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

class QPainter;

// The surface on which a signature is written with the mouse. It records
// the pointer path as one flat list of points in its own pixels (origin at
// the top left, y downwards); every stroke starts with the marker
// (-1, -1), the first one too. A press inside starts a stroke, moves with
// the button held add points; positions outside the canvas are dropped, so
// a stroke that leaves and comes back is joined by a straight segment.
// Strokes are straight segments between the recorded points, drawn in one
// pen: changing colour or width repaints everything in the new pen.
class SignatureCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr QPointF kStrokeMarker{-1, -1};

    explicit SignatureCanvas(QWidget *parent = nullptr);

    const QList<QPointF> &points() const { return m_points; }
    // Empties the list and the drawing at once.
    void clear();

    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &color);
    qreal penSize() const { return m_penSize; }
    void setPenSize(qreal size);

    // Strokes `points` (canvas pixels, with markers) with `color` at
    // `penWidth` device pixels, each point divided by `scale` first: the
    // canvas paints with scale 1, the saved image with canvas pixels per
    // image pixel. A stroke of one point draws nothing.
    static void drawStrokes(QPainter &painter, const QList<QPointF> &points, const QColor &color, qreal penWidth,
                            qreal scale);

signals:
    // After every change made with the mouse.
    void pointsChanged(const QList<QPointF> &points);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void addPoint(const QPointF &point, bool startsStroke);

    QList<QPointF> m_points;
    QColor m_penColor = Qt::black;
    qreal m_penSize = 2.0;
};
