/*
 * Prints every field of a Seal for GoogleTest, so a failed comparison of two whole seals shows
 * which field differs. Only tests that include this header get this printer.
 */
#pragma once

// Every field of a Seal in failure messages, for tests that compare whole
// seals written by the screens.

#include "store/records.h"

#include <ostream>

// GoogleTest uses this PrintTo overload when it prints a Seal in assertion messages. QString
// fields pass through toStdString, which gives UTF-8, so names and paths in any script stay
// readable.
inline void PrintTo(const Seal &s, std::ostream *out)
{
    *out << "Seal{id " << s.id << ", name " << s.name.toStdString() << ", path " << s.path.toStdString()
         << ", added " << s.addedTime << ", " << s.width << " x " << s.height << ", batch " << s.batchSeal
         << ", randomRotation " << s.randomRotation << ", randomPosition " << s.randomPosition << ", margins "
         << s.leftMargin << "/" << s.topMargin << ", range " << s.pageRange.toStdString() << ", mode "
         << s.printMode.toStdString() << ", certificate " << s.certificateId << ", continuous "
         << s.continuousBatchSeal << " top " << s.continuousTopMargin.toStdString() << " range "
         << s.continuousPageRange.toStdString() << " mode " << s.continuousPrintMode.toStdString()
         << ", deleted " << s.isDeleted << ", minPages " << s.minPages << "/" << s.continuousMinPages
         << ", perSeal " << s.continuousPagesPerSeal << ", extra " << s.continuousFirstPageExtraWidth.toStdString()
         << ", sort " << s.sortOrder << "}";
}
