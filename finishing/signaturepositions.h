#pragma once

// Where the signing step puts the visible signatures of one seal: its placed
// items on the document and, for a batch seal, one position per selected
// page. Pure functions apart from collectSignaturePositions(), which reads
// the document's page count and first page size.

#include "store/records.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class RunLog;

// One signature to make. `x` and `y` are percentages of the page as the
// reader shows it (crop box and /Rotate applied), x from the left edge, y from
// the top edge; `isCenter` true: they locate the seal's centre, false: its
// top-left corner. `rotation` in degrees, positive = counter-clockwise as
// shown, like the stamping pass.
struct SignaturePosition {
    int page = 1; // 1-based
    double x = 0;
    double y = 0;
    bool isCenter = true;
    double rotation = 0;

    bool operator==(const SignaturePosition &) const = default;
};

// A uniform random number in [0, 1). The default source is
// QRandomGenerator::global(), which may be used from any thread.
using UniformRandom = std::function<double()>;
UniformRandom defaultUniformRandom();

// The placed items of `seal` (matched by id) that are not continuous slices
// and have a page number of 1 or more, in list order. An item whose x or y
// percentage is 0 or less is skipped (and logged). The rotation is the
// item's own, or a random angle in [-100, 100) degrees when the seal's
// randomRotation is set.
QList<SignaturePosition> manualSignaturePositions(const Seal &seal,
                                                  const QList<SealedItem> &sealedItems,
                                                  const UniformRandom &random, RunLog &log);

// The batch positions of `seal` on a document of `pageCount` pages whose
// first page is shown at `firstPageSize` (points). The centre is the seal
// placed at its margins, as percentages of the first page's size; in
// double-sided mode (range not a list and print mode "双面盖章") every second
// page of the range is skipped; randomRotation gives an angle in [-100, 100)
// degrees, randomPosition offsets the centre by [-50, 50) points on each
// axis. Empty when `firstPageSize` is missing or empty. Logs as it goes.
QList<SignaturePosition> batchSignaturePositions(const Seal &seal, int pageCount,
                                                 const std::optional<QSizeF> &firstPageSize,
                                                 const UniformRandom &random, RunLog &log);

// Manual positions, then batch positions when the seal's batchSeal is set
// (whether or not the run is in batch mode). Reads the page count and the
// first page's shown size of `pdfPath`, opened with `password` when it has
// an open password (an owner password is not needed to read them). Never
// fails: an unreadable document yields no batch positions.
QList<SignaturePosition> collectSignaturePositions(const QString &pdfPath, const Seal &seal,
                                                   const QList<SealedItem> &sealedItems,
                                                   bool isBatchMode, RunLog &log,
                                                   const UniformRandom &random = defaultUniformRandom(),
                                                   const QString &password = {});
