#pragma once

// How the viewer shows one page on screen, and how a point on screen maps
// back to the page as the stamping pass sees it.
//
// Four coordinate systems meet here:
//   - display space (PageGeometry): points, origin at the bottom-left corner
//     of the page as the reader shows it (crop box turned by /Rotate), y up;
//     every seal the engine draws is placed in it;
//   - percentages: x from the left edge, y from the top edge of the shown
//     page, 0..100 (what SealedItem stores);
//   - view space: logical pixels of the page's own rectangle on screen,
//     origin at its top-left corner, y down, the page filling
//     (0, 0, viewSize()) — what a widget's mouse events and QPainter use;
//   - device pixels: view space times the screen's device pixel ratio, the
//     pixels of the rendered page image.
//
// Every page is shown kDisplayWidth view pixels wide at zoom 1: the display
// scale Z is 600 / (the shown page's width), so pages of different sizes line
// up in one column. Zoom multiplies Z and never changes a stored percentage.
//
// Rotation: a seal's rotation is in degrees, positive = counter-clockwise as
// the page is seen (the engine turns it that way in its y-up display space).
// QPainter works y-down, where a positive angle turns clockwise on screen,
// so the painter angle is the negative: painterAngle(), viewRotation().
//
// Pure value type: no I/O, any thread.

#include "engine/pagegeometry.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

class ViewMapping {
public:
    static constexpr double kDisplayWidth = 600.0;

    ViewMapping() = default;
    // `zoom` > 0 (1 = the 600-pixel column); `devicePixelRatio` > 0 (the
    // screen's); other values count as 1.
    explicit ViewMapping(const PageGeometry &page, double zoom = 1.0, double devicePixelRatio = 1.0);

    const PageGeometry &page() const { return m_page; }
    double zoom() const { return m_zoom; }
    double devicePixelRatio() const { return m_devicePixelRatio; }

    // Z: view pixels per point at zoom 1 (600 / shown width; 1 for an empty page).
    double displayScale() const;
    // View pixels per point: Z x zoom.
    double scale() const { return displayScale() * m_zoom; }
    // The page's size on screen, view pixels.
    QSizeF viewSize() const;
    // The rendered page image's size in device pixels (rounded, at least 1 x 1).
    QSize pixelSize() const;
    // Resolution (dots per inch) at which a renderer gives pixelSize().
    double renderResolution() const { return 72.0 * scale() * m_devicePixelRatio; }

    // Display space <-> view space (scale and y flip).
    QPointF viewFromDisplay(const QPointF &displayPoint) const;
    QPointF displayFromView(const QPointF &viewPoint) const;
    QRectF viewFromDisplay(const QRectF &displayRect) const;

    // The view point of a placement given in percent of the shown page.
    QPointF viewFromPercent(double xPercentage, double yPercentage) const;
    // Percentages of a view point, each clamped to 0..100 (a point off the
    // page stops at its edge; not-a-number gives 0).
    QPointF percentFromView(const QPointF &viewPoint) const;
    // Percentages moved by (dx, dy) points of the shown page (dy > 0 moves
    // down), each clamped to 0..100: a keyboard nudge.
    QPointF percentMovedByPoints(double xPercentage, double yPercentage, double dx, double dy) const;

    // The QPainter angle (degrees, y down, positive = clockwise on screen)
    // that shows a seal turned by `rotationDegrees` as the stamped page does.
    static double painterAngle(double rotationDegrees) { return -rotationDegrees; }
    // The painter transform that turns a drawing about `viewCentre` by
    // `rotationDegrees` (positive = counter-clockwise on screen).
    static QTransform viewRotation(const QPointF &viewCentre, double rotationDegrees);

private:
    PageGeometry m_page;
    double m_zoom = 1.0;
    double m_devicePixelRatio = 1.0;
};
