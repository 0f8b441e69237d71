#pragma once

// The drawing rules of the stamping passes, shared by the single-document
// pass and the per-document pass of batch mode: placed seals, continuous
// slices and batch seals, each drawn onto a PageOverlay in the page's
// display space (the page as the reader shows it). Every rule logs through
// SealGenerator::log in the engine's words.

#include "engine/pageoverlay.h"
#include "engine/sealgenerator.h"

#include <QHash>
#include <QList>
#include <QSet>

// Uniform numbers in [0, 1) from a 48-bit generator (erand48) whose state is
// derived from the hash of a text, the way srand48 seeds it. Local state:
// passes on different threads never disturb each other.
class SeededRandom {
public:
    explicit SeededRandom(const QString &seedText);
    double next();

private:
    unsigned short m_state[3];
};

class SealDrawing {
public:
    // `batchMode` selects the batch-mode rules (continuous slices always cut,
    // batch seals drawn plainly). `runSeconds` (seconds since 1970) enters
    // the random seeds, so random angles and offsets change per run.
    SealDrawing(OverlayDocument &document, int pageCount, const QList<Seal> &seals, bool batchMode,
                qint64 runSeconds);

    // The library's batch continuous and batch seals (flag set, not deleted),
    // in library order.
    const QList<Seal> &continuousBatchSeals() const { return m_continuousBatchSeals; }
    const QList<Seal> &batchSeals() const { return m_batchSeals; }

    // Placed seals of the page (single-document pass): ordinary seals at
    // their percentages and rotation (not drawn when bound to a
    // certificate), continuous items as slices. `items` are the placed
    // items of this page, in stored order.
    void drawPlacedItems(PageOverlay &page, int pageNumber, const QList<SealedItem> &items);
    // The batch continuous seals' slices on this page.
    void drawContinuousBatchSeals(PageOverlay &page, int pageNumber);
    // The batch seals on this page: single-document rules (page list with the
    // double-sided rule, random position and angle, nothing drawn for a seal
    // bound to a certificate) or, in batch mode, every listed page at the
    // exact margins, unrotated.
    void drawBatchSeals(PageOverlay &page, int pageNumber);

    // Placed items grouped by page number, stored order kept.
    static QHash<int, QList<SealedItem>> itemsByPage(const QList<SealedItem> &items);

private:
    struct BatchPages {
        QSet<int> pages;
        bool isList = false;
        int firstPage = 0;
    };

    std::optional<PdfImage> image(const Seal &seal);
    const Seal *findSeal(qint64 id) const;
    void drawSlice(PageOverlay &page, const PdfImage &image, const ContinuousSlice &slice);

    OverlayDocument &m_document;
    int m_pageCount;
    QList<Seal> m_seals;
    QList<Seal> m_continuousBatchSeals;
    QList<Seal> m_batchSeals;
    QList<BatchPages> m_batchPages; // per batch seal
    bool m_batchMode;
    qint64 m_runSeconds;
};
