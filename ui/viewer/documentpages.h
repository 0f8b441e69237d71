#pragma once

#include "engine/pagegeometry.h"

#include <QList>
#include <QString>

// Every page of a PDF as the reader shows it, read the way the stamping
// pass reads it (QPDF; media box, crop box and /Rotate, inherited ones
// included), so the viewer lays pages out exactly as they will be stamped.
// Empty when the file cannot be read (missing, not a PDF, needs an open
// password). Any thread; reads the file.
QList<PageGeometry> readDocumentPages(const QString &pdfPath);
