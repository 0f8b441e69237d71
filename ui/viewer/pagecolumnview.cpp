/*
 * Shows a scrollable vertical column of PDF pages with seal overlays. setDocument stores page
 * geometry, opens a PageRenderer and lays out page tops and heights for the current zoom. Those
 * two arrays drive the scroll ranges, the visible-page searches, hit tests and zoom anchoring.
 * paintEvent draws visible pages from rendered images, overlays built by PageOverlays from the
 * items model, and the placement preview, then asks the renderer for visible and nearby pages.
 * Mouse and key input select, drag, nudge, delete or place seals through the model and signals.
 * The model's change signals trigger repaints.
 */
#include "ui/viewer/pagecolumnview.h"

#include "ui/viewer/overlaypainter.h"
#include "ui/viewer/pagerenderer.h"
#include "ui/viewer/sealeditemsmodel.h"
#include "ui/viewer/sealimagecache.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// One page above and two below the visible range are requested ahead of time, so short scrolls
// usually find them already rendered.
constexpr int kPrefetchBefore = 1;
constexpr int kPrefetchAfter = 2;
constexpr double kZoomStep = 1.25;
const QColor kBackground(0xe4, 0xe6, 0xe9);
const QColor kShadow(0, 0, 0, 40);

} // namespace

PageColumnView::PageColumnView(SealedItemsModel *items, QWidget *parent)
    : QAbstractScrollArea(parent), m_items(items)
{
    setObjectName(QStringLiteral("pageColumn"));
    viewport()->setObjectName(QStringLiteral("pageColumnViewport"));
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    // Animates the vertical scroll bar's value for scrollToPage. It is stopped before any new
    // scroll starts.
    m_scrollAnimation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(250);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    auto repaint = [this] { viewport()->update(); };
    connect(m_items, &SealedItemsModel::modelReset, this, repaint);
    connect(m_items, &SealedItemsModel::rowsInserted, this, repaint);
    connect(m_items, &SealedItemsModel::rowsRemoved, this, repaint);
    connect(m_items, &SealedItemsModel::positionsChanged, this, repaint);
    connect(m_items, &SealedItemsModel::selectionChanged, this, repaint);
}

PageColumnView::~PageColumnView() = default;

void PageColumnView::openRenderer(const QString &pdfPath)
{
    // Setting the same file again keeps the existing renderer and whatever it has already
    // rendered.
    if (m_renderer && m_pdfPath == pdfPath)
        return;
    delete m_renderer;
    m_pdfPath = pdfPath;
    m_renderer = new PageRenderer(pdfPath, this);
    connect(m_renderer, &PageRenderer::pageReady, this, [this](int pageIndex) {
        // pageReady carries a zero-based index, while pages here are numbered from 1. Only the
        // part of the viewport that the page covers is repainted.
        const QRectF rect = pageRect(pageIndex + 1);
        if (rect.intersects(viewport()->rect()))
            viewport()->update(rect.toAlignedRect());
    });
}

void PageColumnView::setDocument(const QString &pdfPath, const QList<PageGeometry> &pages)
{
    m_pages = pages;
    // Cleared so that firstPageShown is emitted again for the new document.
    m_firstPageShown = false;
    if (pages.isEmpty()) {
        delete m_renderer;
        m_pdfPath.clear();
    } else {
        openRenderer(pdfPath);
    }
    // Overlays are rebuilt from the same seals for the new page count.
    m_overlays = PageOverlays(m_overlays.seals(), int(pages.size()));
    layoutPages();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    // Zeroed so that updateCurrentPage emits currentPageChanged even when the new document's
    // current page has the same number as the old one.
    m_currentPage = 0;
    updateCurrentPage();
    viewport()->update();
}

void PageColumnView::setSeals(const QList<Seal> &seals)
{
    m_overlays = PageOverlays(seals, int(m_pages.size()));
    viewport()->update();
}

void PageColumnView::layoutPages()
{
    m_tops.resize(m_pages.size());
    m_heights.resize(m_pages.size());
    // Each top is rounded to a whole pixel while heights stay fractional. The next top starts at
    // the previous page's bottom plus kSpacing, and one kMargin is added above the first page and
    // below the last.
    double y = kMargin;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        m_tops[i] = std::round(y);
        m_heights[i] = ViewMapping(m_pages[i], m_zoom).viewSize().height();
        y = m_tops[i] + m_heights[i] + kSpacing;
    }
    m_contentHeight = m_pages.isEmpty() ? 0 : y - kSpacing + kMargin;
}

void PageColumnView::updateScrollBars()
{
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    // The range is the content height rounded up minus the viewport height, never below 0. Content
    // that fits gives an empty range.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentHeight)) - view.height()));
    const int contentWidth = int(std::ceil(pageWidth())) + 2 * kMargin;
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, m_pages.isEmpty() ? 0 : std::max(0, contentWidth - view.width()));
}

double PageColumnView::pageLeft() const
{
    const double contentWidth = pageWidth() + 2 * kMargin;
    const double width = viewport()->width();
    // When the page and both margins fit, the page is centred and the horizontal scroll value is
    // ignored. Otherwise the page's left margin moves with the scroll bar.
    if (contentWidth <= width)
        return std::round((width - pageWidth()) / 2);
    return kMargin - horizontalScrollBar()->value();
}

QRectF PageColumnView::pageRect(int pageNumber) const
{
    if (pageNumber < 1 || pageNumber > m_pages.size())
        return {};
    const int i = pageNumber - 1;
    // Converts to viewport coordinates by subtracting the vertical scroll value from the stored
    // content top.
    return {pageLeft(), m_tops[i] - verticalScrollBar()->value(), pageWidth(), m_heights[i]};
}

ViewMapping PageColumnView::mapping(int pageNumber) const
{
    if (pageNumber < 1 || pageNumber > m_pages.size())
        return {};
    return ViewMapping(m_pages[pageNumber - 1], m_zoom, viewport()->devicePixelRatioF());
}

int PageColumnView::firstVisiblePage() const
{
    if (m_pages.isEmpty())
        return 0;
    const double top = verticalScrollBar()->value();
    // The first page whose bottom lies below the viewport's top.
    int lo = 0, hi = int(m_pages.size()) - 1;
    // The binary search relies on m_tops rising with the index, which holds because layoutPages
    // builds each top from the one before.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_tops[mid] + m_heights[mid] < top)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Converts the zero-based index to a page number.
    return lo + 1;
}

int PageColumnView::lastVisiblePage() const
{
    if (m_pages.isEmpty())
        return 0;
    const double bottom = verticalScrollBar()->value() + viewport()->height();
    int page = firstVisiblePage();
    // With page numbered from 1, m_tops[page] is the top of the following page. The loop therefore
    // advances while that page starts above the viewport's bottom edge.
    while (page < m_pages.size() && m_tops[page] < bottom)
        ++page;
    return page;
}

int PageColumnView::pageAt(const QPointF &point) const
{
    // Only visible pages are tested. A point in the gaps or margins gives 0.
    for (int page = firstVisiblePage(); page >= 1 && page <= lastVisiblePage(); ++page) {
        if (pageRect(page).contains(point))
            return page;
    }
    return 0;
}

void PageColumnView::requestPages()
{
    if (!m_renderer || m_pages.isEmpty())
        return;
    const int first = firstVisiblePage();
    const int last = lastVisiblePage();
    QList<RenderRequest> wanted;
    auto add = [&](int page) {
        if (page < 1 || page > m_pages.size())
            return;
        const ViewMapping m = mapping(page);
        // Each request holds a zero-based index and the pixel size and resolution for the current
        // zoom. Prefetch pages outside the document are dropped by the range check above.
        wanted.append({page - 1, m.pixelSize(), m.renderResolution()});
    };
    for (int page = first; page <= last; ++page)
        add(page);
    for (int k = 1; k <= kPrefetchAfter; ++k)
        add(last + k);
    for (int k = 1; k <= kPrefetchBefore; ++k)
        add(first - k);
    m_renderer->want(wanted);
}

void PageColumnView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kBackground);
    if (m_pages.isEmpty())
        return;
    SealImageCache &images = SealImageCache::shared();
    const QList<SealedItem> &items = m_items->items();
    const int first = firstVisiblePage();
    const int last = lastVisiblePage();
    for (int page = first; page <= last; ++page) {
        const QRectF rect = pageRect(page);
        // Pages outside the damaged region are skipped together with their overlays.
        if (!rect.intersects(QRectF(event->rect())))
            continue;
        painter.fillRect(rect.translated(2, 3), kShadow);
        painter.fillRect(rect, Qt::white);
        const ViewMapping m = mapping(page);
        // The image is looked up by its exact pixel size, so images rendered before a zoom change
        // do not match.
        QImage image = m_renderer ? m_renderer->image(page - 1, m.pixelSize()) : QImage();
        if (!image.isNull()) {
            // Setting the ratio makes drawImage place the device-pixel image at its logical size.
            image.setDevicePixelRatio(m.devicePixelRatio());
            painter.drawImage(rect.topLeft(), image);
            if (!m_firstPageShown) {
                m_firstPageShown = true;
                // Emitted once per document, when the first real page image is drawn.
                emit firstPageShown();
            }
        } else if (m_renderer) {
            // A stand-in of another size (zoom just changed) until the right one arrives.
            const QImage standIn = m_renderer->anyImage(page - 1);
            if (!standIn.isNull())
                painter.drawImage(rect, standIn);
        }
        painter.save();
        painter.setClipRect(rect);
        // Overlays are painted in page-local coordinates and clipped to the page, which is what
        // OverlayPainter expects.
        painter.translate(rect.topLeft());
        const QList<SealOverlay> overlays =
            m_overlays.overlays(m_pages[page - 1], page, items, m_items->selectedId());
        OverlayPainter::paint(painter, m, overlays, images);
        if (m_placementSeal && m_hover && rect.contains(*m_hover)) {
            OverlayPainter::paintPlacementPreview(painter, m, m_placementSeal->path,
                                                  QSizeF(m_placementSeal->width, m_placementSeal->height),
                                                  *m_hover - rect.topLeft(), images);
        }
        painter.restore();
    }
    // Requesting after each paint keeps the renderer's wanted list in step with the current scroll
    // position and zoom.
    requestPages();
}

void PageColumnView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    updateCurrentPage();
}

void PageColumnView::scrollContentsBy(int, int)
{
    updateCurrentPage();
    viewport()->update();
}

void PageColumnView::setCurrentPage(int pageNumber)
{
    // currentPageChanged is emitted only when the page number actually changes.
    if (pageNumber == m_currentPage)
        return;
    m_currentPage = pageNumber;
    emit currentPageChanged(pageNumber);
}

void PageColumnView::updateCurrentPage()
{
    if (m_pages.isEmpty()) {
        setCurrentPage(0);
        return;
    }
    // The page that fills most of the viewport.
    const QRectF view = viewport()->rect();
    int best = firstVisiblePage();
    double bestHeight = -1;
    for (int page = firstVisiblePage(); page <= lastVisiblePage(); ++page) {
        const double visible = pageRect(page).intersected(view).height();
        // The half-pixel margin means a later page must show more than half a pixel more to win,
        // so near-ties keep the earlier page.
        if (visible > bestHeight + 0.5) {
            best = page;
            bestHeight = visible;
        }
    }
    setCurrentPage(best);
}

void PageColumnView::scrollToPage(int pageNumber, Align align, bool animated)
{
    if (pageNumber < 1 || pageNumber > m_pages.size())
        return;
    const int i = pageNumber - 1;
    double target = m_tops[i];
    if (align == Align::Bottom)
        target = m_tops[i] + m_heights[i] - viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    const int value = std::clamp(int(std::round(target)), bar->minimum(), bar->maximum());
    m_scrollAnimation->stop();
    if (animated && value != bar->value()) {
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(value);
        // Drops the previous animation's finished handler, so only the newest target sets the
        // current page.
        disconnect(m_scrollAnimation, &QPropertyAnimation::finished, this, nullptr);
        connect(m_scrollAnimation, &QPropertyAnimation::finished, this,
                [this, pageNumber] { setCurrentPage(pageNumber); });
        m_scrollAnimation->start();
        return;
    }
    bar->setValue(value);
    // Setting the value triggers scrollContentsBy, which picks the page that fills most of the
    // viewport. The requested page is then set on top of that, for example the last page of a
    // column that cannot scroll further.
    setCurrentPage(pageNumber);
}

void PageColumnView::setZoom(double zoom, std::optional<QPointF> anchor)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The zoom is first clamped to kMinZoom..kMaxZoom. A value that is practically equal returns
    // without relayout or a signal.
    if (std::abs(zoom - m_zoom) < 1e-9)
        return;
    // Without an anchor, the viewport's centre is the point held in place.
    const QPointF a = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
    // Where the anchor is: a page and a fraction of its height, a fraction of the page width.
    int index = 0;
    double fractionY = 0;
    if (!m_pages.isEmpty()) {
        const double contentY = verticalScrollBar()->value() + a.y();
        const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend(), contentY);
        // upper_bound finds the first page whose top lies below the anchor. The page before it
        // contains the anchor, or the anchor lies in the gap under it, which gives a fraction
        // above 1. For example, with tops 10 and 1020 and content y 500, the index is 0 and the
        // fraction is 490 divided by the first height.
        index = std::max(0, int(it - m_tops.cbegin()) - 1);
        fractionY = (contentY - m_tops[index]) / m_heights[index];
    }
    // Measured before the zoom changes pageWidth, as a fraction of the old width.
    const double fractionX = (a.x() - pageLeft()) / pageWidth();

    m_zoom = zoom;
    layoutPages();
    updateScrollBars();
    if (!m_pages.isEmpty()) {
        const double contentY = m_tops[index] + fractionY * m_heights[index];
        // After relayout, the same fraction of the same page is put back under the anchor.
        // setValue clamps it to the new range.
        verticalScrollBar()->setValue(int(std::round(contentY - a.y())));
        const double contentWidth = pageWidth() + 2 * kMargin;
        // Horizontal position is restored only when the page is wider than the viewport. Otherwise
        // pageLeft centres the page.
        if (contentWidth > viewport()->width())
            horizontalScrollBar()->setValue(int(std::round(kMargin + fractionX * pageWidth() - a.x())));
    }
    updateCurrentPage();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void PageColumnView::zoomIn() { setZoom(m_zoom * kZoomStep); }

void PageColumnView::zoomOut() { setZoom(m_zoom / kZoomStep); }

void PageColumnView::fitWidth()
{
    int width = viewport()->width();
    // Fitting removes the horizontal scroll bar but may need the vertical one.
    if (!verticalScrollBar()->isVisible() && m_contentHeight > viewport()->height())
        width -= verticalScrollBar()->sizeHint().width();
    // The zoom divides the width left between the two margins by ViewMapping::kDisplayWidth. The
    // anchor (0,0) keeps the top-left of the view steady.
    setZoom((width - 2.0 * kMargin) / ViewMapping::kDisplayWidth, QPointF(0, 0));
}

void PageColumnView::setPlacementSeal(const std::optional<Seal> &seal)
{
    m_placementSeal = seal;
    if (seal) {
        const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
        // Hover starts from the current cursor, so the preview appears without waiting for a mouse
        // move.
        m_hover = viewport()->rect().contains(cursor) ? std::optional<QPointF>(cursor) : std::nullopt;
        viewport()->setCursor(Qt::CrossCursor);
    } else {
        m_hover.reset();
        viewport()->unsetCursor();
    }
    viewport()->update();
}

void PageColumnView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF pos = event->position();
    const int page = pageAt(pos);
    // In placement mode, a click on a page reports the page and the point in per cent. A click
    // outside every page does nothing, and the selection is left unchanged.
    if (m_placementSeal) {
        if (page > 0) {
            const QPointF local = pos - pageRect(page).topLeft();
            emit placementClicked(page, mapping(page).percentFromView(local));
        }
        return;
    }
    std::optional<int64_t> hit;
    if (page > 0) {
        const ViewMapping m = mapping(page);
        const QPointF local = pos - pageRect(page).topLeft();
        hit = m_overlays.itemAt(m_pages[page - 1], page, m_items->items(), m.displayFromView(local));
        if (hit) {
            const SealedItem *item = m_items->item(*hit);
            const auto grab = m_overlays.grabRect(m_pages[page - 1], page, *item);
            // Stores the offset from the pointer to the grabbed rectangle's centre, so the seal
            // does not jump under the pointer when the drag starts.
            m_drag = Drag{*hit, page, local - m.viewFromDisplay(grab->center()), {}};
        }
    }
    // A click that hits no seal passes an empty id, which clears the selection.
    m_items->setSelectedId(hit, true);
}

void PageColumnView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (m_placementSeal) {
        m_hover = pos;
        viewport()->update();
        return;
    }
    // Moves with no active drag, or without the left button held, are ignored.
    if (!m_drag || !(event->buttons() & Qt::LeftButton))
        return;
    const SealedItem *item = m_items->item(m_drag->itemId);
    if (!item)
        return;
    const QPointF local = pos - pageRect(m_drag->pageNumber).topLeft();
    // The drag stays on the page where it started. Pointer positions beyond that page still map
    // through its geometry.
    QPointF percent = mapping(m_drag->pageNumber).percentFromView(local - m_drag->offset);
    // Strips of a cross-page run always sit on the right edge: only the height moves.
    if (item->isContinuous && item->startPage && item->endPage)
        percent.setX(item->xPercentage);
    // moveItem returns every item it moved, which can be more than the dragged one. Each id is
    // recorded once, so the release reports all of them.
    for (const SealedItem &moved : m_items->moveItem(m_drag->itemId, percent.x(), percent.y())) {
        if (!m_drag->changed.contains(moved.id))
            m_drag->changed.append(moved.id);
    }
}

void PageColumnView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_drag) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QList<int64_t> changed = m_drag->changed;
    // The drag is cleared before reporting, so handlers of itemsMoved see no drag in progress.
    m_drag.reset();
    reportMoved(changed);
}

void PageColumnView::reportMoved(const QList<int64_t> &ids)
{
    QList<SealedItem> moved;
    for (const int64_t id : ids) {
        // Items removed in the meantime are skipped. Nothing is emitted when none remain.
        if (const SealedItem *item = m_items->item(id))
            moved.append(*item);
    }
    if (!moved.isEmpty())
        emit itemsMoved(moved);
}

void PageColumnView::nudgeSelected(double dx, double dy)
{
    const std::optional<int64_t> id = m_items->selectedId();
    const SealedItem *item = id ? m_items->item(*id) : nullptr;
    if (!item || !item->pageNumber)
        return;
    const ViewMapping m = mapping(int(*item->pageNumber));
    // Stops when the mapping has no page width, which protects the per-cent conversion from
    // dividing by zero.
    if (m.page().width() <= 0)
        return;
    const bool inRun = item->isContinuous && item->startPage && item->endPage;
    // Each arrow press moves by one unit of percentMovedByPoints. Items in a run ignore the
    // horizontal part, so they stay on the right edge.
    QPointF percent = m.percentMovedByPoints(item->xPercentage, item->yPercentage, inRun ? 0 : dx, dy);
    QList<int64_t> changed;
    for (const SealedItem &moved : m_items->moveItem(*id, percent.x(), percent.y()))
        changed.append(moved.id);
    reportMoved(changed);
}

void PageColumnView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units and counts as one step. Each step scales the zoom by 1.1
        // around the pointer, so two notches give 1.21.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0)
            setZoom(m_zoom * std::pow(1.1, steps), event->position());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PageColumnView::keyPressEvent(QKeyEvent *event)
{
    const bool hasSelection = m_items->selectedId() && m_items->item(*m_items->selectedId());
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_placementSeal) {
            // Escape is consumed only in placement mode; otherwise it goes to the base class.
            emit placementCancelled();
            return;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (hasSelection) {
            emit deleteRequested(*m_items->selectedId());
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Arrows nudge the selection only when no drag is active. Otherwise they fall through to
        // the base class and scroll.
        if (hasSelection && !m_drag) {
            const int key = event->key();
            nudgeSelected(key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0,
                          key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0);
            return;
        }
        break;
    case Qt::Key_PageUp:
        // Page Up and Page Down move one page from the current page, clamped to the first and last
        // page.
        scrollToPage(std::max(1, m_currentPage - 1));
        return;
    case Qt::Key_PageDown:
        scrollToPage(std::min(pageCount(), m_currentPage + 1));
        return;
    case Qt::Key_Home:
        // The very start and end of the column, margins included.
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        setCurrentPage(pageCount() > 0 ? 1 : 0);
        return;
    case Qt::Key_End:
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        setCurrentPage(pageCount());
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool PageColumnView::viewportEvent(QEvent *event)
{
    // Leaving the viewport removes the hover point, which hides the placement preview.
    if (event->type() == QEvent::Leave && m_hover) {
        m_hover.reset();
        viewport()->update();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
