#pragma once

// What the viewer paints on top of one page: the seals placed by hand, the
// strips of cross-page seals, and previews of the seals that the library's
// batch and batch cross-page rules will add. Positions come from the
// engine's own placement rules in the page's display space (see
// engine/pagegeometry.h), so a seal shows where the stamped copy has it.
//
// Pure: no painting, no file access; any thread.

#include "engine/pagegeometry.h"
#include "engine/pageranges.h"
#include "store/records.h"

#include <QList>
#include <QRectF>
#include <QStringList>

#include <optional>

struct SealOverlay {
    enum class Kind {
        Placed,            // a placed seal, whole, turned by its rotation
        PlacedSlice,       // one page's strip of a placed cross-page run
        ContinuousPreview, // one page's strip of a batch cross-page seal
        BatchPreview,      // a batch seal
    };
    Kind kind = Kind::Placed;
    QString imagePath;
    QRectF sealRect;             // display space: the whole seal, unturned
    std::optional<QRectF> clip;  // display space: only this strip shows
    double rotation = 0.0;       // degrees about sealRect's centre, positive = counter-clockwise
    QStringList badges;          // "数" (bound to a certificate), "批" (batch preview)
    bool selected = false;
    int64_t itemId = 0;          // placed kinds only
};

class PageOverlays {
public:
    // `seals`: the library (records flagged deleted are ignored);
    // `totalPages`: the document's page count.
    PageOverlays(const QList<Seal> &seals, int totalPages);

    const QList<Seal> &seals() const { return m_seals; }
    int totalPages() const { return m_totalPages; }
    // The library seal with `id` that is not deleted, or null.
    const Seal *findSeal(int64_t id) const;

    // Everything to paint on page `pageNumber`, bottom layer first: the
    // placed items of that page (`items` in the window's order, newest
    // first; the newest is painted last, on top), then the batch
    // cross-page previews, then the batch previews.
    QList<SealOverlay> overlays(const PageGeometry &page, int pageNumber, const QList<SealedItem> &items,
                                std::optional<int64_t> selectedItemId) const;

    // Where a placed item can be grabbed, in display space: the seal's
    // rectangle at the item's percentages (unturned); for an item of a
    // cross-page run the whole seal centred on the page's right edge at the
    // item's height. Nothing when the item is not on this page or its seal
    // is missing.
    std::optional<QRectF> grabRect(const PageGeometry &page, int pageNumber, const SealedItem &item) const;
    // The first item in `items` order whose grab rectangle holds `displayPoint`.
    std::optional<int64_t> itemAt(const PageGeometry &page, int pageNumber, const QList<SealedItem> &items,
                                  const QPointF &displayPoint) const;

    // The placed item as the stamping pass draws it, or nothing when the
    // pass draws nothing for it on this page.
    std::optional<SealOverlay> placedOverlay(const PageGeometry &page, int pageNumber, const SealedItem &item) const;

private:
    QList<Seal> m_seals;
    QList<PageRanges::BatchPageSelection> m_batchPages; // per seal, read once
    int m_totalPages;
};
