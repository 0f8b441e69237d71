#pragma once

// The finishing chain between the stamped file and the copy into the output
// folder: watermark, edit password, digital signatures, in that order. A
// step that does not apply or fails leaves the current file as it was; a
// step the user asked for that fails is reported in `missing`, so the run
// can tell the user what the output lacks.

#include "generation/runoptions.h"
#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

class RunContext;

struct FinishingOutcome {
    QString currentFile; // the file the copy takes (in the run's private folder)
    QStringList missing; // one line per step asked for that is not in the file, with its reason
    QStringList warnings; // lines the user should read (certificate warnings)
    bool cancelled = false;
};

namespace FinishingChain {

// Runs the chain on `stampedFile` with the run's options. Intermediates are
// made in the run's private folder (the run removes it). `sealedItems` are
// the document's placed items (ignored in batch mode); `certificates` the
// stored certificates for the signing step.
FinishingOutcome run(const QString &stampedFile, const QList<Seal> &seals, const QList<SealedItem> &sealedItems,
                     const RunOptions &options, const QList<Certificate> &certificates, const RunContext &context);

} // namespace FinishingChain
