// Finishing chain between the stamped temporary file and the copy into the
// output folder. Until the finishing steps exist, the stamped file is the
// final file as it is.
#include "engine/sealgenerator.h"

SealGenerator::FinishingOutcome SealGenerator::runFinishingChain(const QString &stampedFile,
                                                                 const QList<Seal> &,
                                                                 const QList<SealedItem> &, bool)
{
    return {stampedFile, {}};
}

void SealGenerator::cleanUpFinishing(const FinishingOutcome &) {}
