#pragma once

// Adding a cross-page (continuous) seal from the viewer: one item per page
// of the run that the seal's own settings describe.

#include "store/records.h"

#include <QString>

#include <optional>
#include <utility>

namespace ContinuousRun {

// The run's height: continuousTopMargin as per cent of the page height from
// the top edge to the seal's centre. "30%" and "30" both give 30; text that
// is not a number gives 50; numbers are clamped to 0..100.
double topPercent(const QString &continuousTopMargin);

// Why the seal cannot be added to a document of `totalPages` pages (the
// words of the box), or nothing when it can.
std::optional<QString> refusal(const Seal &seal, int totalPages);

// The pages of the run (start, end), 1 <= start <= end <= totalPages.
std::pair<int, int> pages(const Seal &seal, int totalPages);

// The item for page `pageNumber` of the run (id 0, not stored): x 100,
// y topPercent, rotation 0, continuous, with the run's first and last page.
SealedItem item(const Seal &seal, const QString &pdfPath, int pageNumber, std::pair<int, int> run,
                int64_t addedTime);

} // namespace ContinuousRun
