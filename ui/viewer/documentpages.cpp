/*
 * Opens the PDF with QPDF, warnings suppressed, through PdfIo::process and collects each page's
 * geometry in document order. Any std::exception, even one thrown partway through, clears the
 * list, so callers get either all pages or none.
 */
#include "ui/viewer/documentpages.h"

#include "engine/pdfio.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>


QList<PageGeometry> readDocumentPages(const QString &pdfPath)
{
    QList<PageGeometry> pages;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        PdfIo::process(pdf, pdfPath);
        const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(pdf).getAllPages();
        pages.reserve(qsizetype(all.size()));
        for (const QPDFPageObjectHelper &page : all)
            pages.append(PdfIo::pageGeometry(page));
    } catch (const std::exception &) {
        pages.clear();
    }
    return pages;
}
