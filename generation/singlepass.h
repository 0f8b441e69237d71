#pragma once

// The single-document stamping pass: the document's placed seals, the
// library's batch and cross-page seals, the finishing chain and the copy
// into the output folder, with the result boxes when asked for.

#include "generation/runoptions.h"
#include "generation/runresults.h"
#include "store/records.h"

#include <QList>

class RunContext;

namespace SinglePass {

GenerationResult run(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems, const QList<Seal> &seals,
                     const QList<Certificate> &certificates, const RunOptions &options, ShowMessages show,
                     const RunContext &context);

} // namespace SinglePass
