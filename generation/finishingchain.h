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

// What the chain must know of the document's source.
struct FinishingSource {
    // Opens the stamped file when the source had an open password (the
    // stamped file keeps the source's encryption); empty otherwise.
    QString openPassword;
    // The source carries signatures: every step appends to the file, and the
    // edit password (which would rewrite it) is not set.
    bool isSigned = false;
};

struct FinishingOutcome {
    QString currentFile; // the file the copy takes (in the run's private folder)
    QStringList missing; // one line per step asked for that is not in the file, with its reason
    QStringList warnings; // lines the user should read (certificate warnings, a password not set)
    bool cancelled = false;
    bool editPasswordApplied = false; // the edit password of the settings protects the file
};

namespace FinishingChain {

// Runs the chain on `stampedFile` with the run's options. Intermediates are
// made in the run's private folder (the run removes it). `sealedItems` are
// the document's placed items (ignored in batch mode); `certificates` the
// stored certificates for the signing step.
FinishingOutcome run(const QString &stampedFile, const QList<Seal> &seals, const QList<SealedItem> &sealedItems,
                     const RunOptions &options, const QList<Certificate> &certificates, const RunContext &context,
                     const FinishingSource &source = {});

} // namespace FinishingChain
