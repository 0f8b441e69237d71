#pragma once

#include "engine/pagegeometry.h"
#include "engine/viewmapping.h"
#include "store/records.h"
#include "ui/viewer/pageoverlays.h"
#include "ui/viewer/pagerenderer.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPointer>

#include <optional>

class QPropertyAnimation;
class SealedItemsModel;

// The viewer's page column: every page of the document, top to bottom,
// each kDisplayWidth pixels wide at zoom 1 (see ViewMapping), with its seal
// overlays; mouse placement, dragging, keyboard nudges and zoom.
//
// Every page's size is laid out up front from its geometry; only pages near
// the viewport are rendered, on the renderer's own thread (PageRenderer),
// and a page not rendered yet shows blank until its image arrives, so
// scrolling never waits for rendering.
//
// Items and the selection live in the SealedItemsModel (not owned). The
// column changes positions in the model while dragging and reports moved
// items through itemsMoved() once the mouse is released (or after each
// arrow-key nudge); the window stores them. GUI thread only.
class PageColumnView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;  // around the column, pixels
    static constexpr int kSpacing = 12; // between pages, pixels
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;

    explicit PageColumnView(SealedItemsModel *items, QWidget *parent = nullptr);
    ~PageColumnView() override;

    // Starts the renderer on `pdfPath` (its thread opens the document), so
    // that opening overlaps with reading the page geometries.
    void openRenderer(const QString &pdfPath);
    // Shows the document at `pdfPath`, whose pages are `pages` (as shown,
    // page 1 first). An empty list shows nothing.
    void setDocument(const QString &pdfPath, const QList<PageGeometry> &pages);
    // The seal library (records flagged deleted are ignored).
    void setSeals(const QList<Seal> &seals);

    int pageCount() const { return int(m_pages.size()); }
    // The page most of the viewport shows (1-based; 0 without pages).
    int currentPage() const { return m_currentPage; }

    double zoom() const { return m_zoom; }
    // Zooms keeping the point under `anchor` (viewport pixels; the
    // viewport's centre when absent) where it is.
    void setZoom(double zoom, std::optional<QPointF> anchor = std::nullopt);
    void zoomIn();
    void zoomOut();
    // Pages as wide as the viewport allows.
    void fitWidth();

    enum class Align { Top, Bottom };
    // Scrolls so that page `pageNumber`'s top (or bottom) edge lies at the
    // viewport's top (or bottom) edge, as far as the column allows, and
    // makes it the current page.
    void scrollToPage(int pageNumber, Align align = Align::Top, bool animated = false);

    // Seal mode: the next click on a page places `seal` (the window does
    // it, see placementClicked); a translucent copy follows the mouse.
    void setPlacementSeal(const std::optional<Seal> &seal);
    bool isPlacing() const { return m_placementSeal.has_value(); }

    // Page `pageNumber`'s rectangle in viewport pixels (empty when there
    // is no such page), and how it maps to the page.
    QRectF pageRect(int pageNumber) const;
    ViewMapping mapping(int pageNumber) const;
    const PageOverlays &overlays() const { return m_overlays; }
    PageRenderer *renderer() const { return m_renderer; }

signals:
    // A click on page `pageNumber` in seal mode, at `percent` (x from the
    // left, y from the top, each 0..100) of the shown page.
    void placementClicked(int pageNumber, QPointF percent);
    // Items whose positions changed (a drag ended, an arrow key nudged).
    void itemsMoved(const QList<SealedItem> &items);
    void deleteRequested(int64_t itemId);
    void placementCancelled();
    void currentPageChanged(int pageNumber);
    void zoomChanged(double zoom);
    // A page image (not a blank stand-in) reached the screen for the first time.
    void firstPageShown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Drag {
        int64_t itemId = 0;
        int pageNumber = 0;
        QPointF offset;         // mouse minus the seal's centre, view pixels
        QList<int64_t> changed; // items moved so far
    };

    void layoutPages();
    void updateScrollBars();
    void updateCurrentPage();
    void requestPages();
    int pageAt(const QPointF &viewportPoint) const; // 0 when between pages
    int firstVisiblePage() const;
    int lastVisiblePage() const;
    double pageLeft() const;
    double pageWidth() const { return ViewMapping::kDisplayWidth * m_zoom; }
    void nudgeSelected(double dx, double dy);
    void reportMoved(const QList<int64_t> &ids);
    void setCurrentPage(int pageNumber);

    SealedItemsModel *m_items;
    QString m_pdfPath;
    QList<PageGeometry> m_pages;
    QList<double> m_tops;    // content pixels, per page
    QList<double> m_heights; // view pixels, per page
    double m_contentHeight = 0;
    double m_zoom = 1.0;
    PageOverlays m_overlays{{}, 0};
    QPointer<PageRenderer> m_renderer;
    std::optional<Seal> m_placementSeal;
    std::optional<QPointF> m_hover; // viewport pixels, seal mode
    std::optional<Drag> m_drag;
    int m_currentPage = 0;
    bool m_firstPageShown = false;
    QPropertyAnimation *m_scrollAnimation = nullptr;
};
