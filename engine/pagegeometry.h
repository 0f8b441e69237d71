#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>

// A page as a reader shows it: its crop box (the media box when it has none)
// turned by its /Rotate.
//
// "Display space" is the coordinate system every placement rule uses:
// points, origin at the bottom-left corner of the page as shown, x to the
// right, y up, size width() x height(). For an unrotated page whose boxes
// start at (0, 0) it is the page's user space itself.
//
// Placement percentages (x from the left edge, y from the top edge) and
// margins refer to the page as shown, so the viewer, the stamping pass, the
// watermark and the signing step all go through this one mapping.
class PageGeometry {
public:
    PageGeometry() = default;
    // `rotate` is the page's /Rotate value (degrees clockwise, any multiple
    // of 90, negative allowed; other values count as 0). The crop box is
    // clipped to the media box.
    static PageGeometry fromBoxes(const QRectF &mediaBox, const std::optional<QRectF> &cropBox,
                                  int rotate);

    QRectF visibleBox() const { return m_box; } // user space, normalised
    int rotation() const { return m_rotation; } // 0, 90, 180 or 270
    double width() const;                       // as shown
    double height() const;
    QSizeF size() const { return {width(), height()}; }
    QRectF displayRect() const { return {0, 0, width(), height()}; }

    // Display space to the page's user space, as a PDF matrix [a b c d e f]
    // = QTransform(m11, m12, m21, m22, dx, dy).
    QTransform displayToUser() const;
    QTransform userToDisplay() const { return displayToUser().inverted(); }

    // Display-space point of a placement given in percent from the left and
    // top edges of the shown page.
    QPointF displayPointFromPercent(double xPercentage, double yPercentage) const;
    // And back: percentages (x from left, y from top) of a display-space point.
    QPointF percentFromDisplayPoint(const QPointF &point) const;

private:
    QRectF m_box;
    int m_rotation = 0;
};
