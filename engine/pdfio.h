#pragma once

// Reading a source PDF for stamping and writing the stamped result with QPDF.
// Nothing here throws: QPDF exceptions are caught and turned into results.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/pagegeometry.h"

#include <memory>

class QPDF;
class QPDFPageObjectHelper;

struct SourcePdf {
    std::shared_ptr<QPDF> pdf; // the opened document; null when it could not be read
    int pageCount = 0;
    bool repaired = false;     // QPDF had to reconstruct damaged structure (e.g. the xref)
    QStringList warnings;      // QPDF's warnings while opening, for the log
    QString error;             // why it could not be read (empty on success)
    bool hasNoPages = false;   // readable, but the document has no page (also a failure)

    bool ok() const { return pdf != nullptr; }
};

namespace PdfIo {

// Opens `path` for modification in place. Fails (pdf null, `error` set) when
// the file is missing, empty, not a PDF, cut short (no end-of-file marker
// near its end), needs an open password, has no page, or is damaged beyond
// what QPDF can reconstruct. A file QPDF can repair opens with `repaired`
// set; its page contents have then been read through once to be sure they
// are whole. Every page inherits nothing afterwards: inherited attributes
// (/Resources, boxes, /Rotate) are pushed down to the pages.
SourcePdf openSource(const QString &path);

// Writes `pdf` to `path` keeping the source's streams as they are (no
// decoding or recompression, object streams as they were), raising the PDF
// version to at least 1.4 (transparency and blend modes). Creates or
// truncates `path`. Returns false with `error` set on failure; a partially
// written file may then remain at `path`, so write to a temporary name.
bool writePreserving(QPDF &pdf, const QString &path, QString *error = nullptr);

// zlib (FlateDecode) compression of `data`, for streams made by the engine:
// in preserve mode QPDF writes new streams exactly as given.
QByteArray flateCompress(const QByteArray &data);

// The page as a reader shows it: media box (US Letter when missing or
// malformed), crop box and /Rotate, each possibly inherited from the page tree.
PageGeometry pageGeometry(QPDFPageObjectHelper page);

} // namespace PdfIo
