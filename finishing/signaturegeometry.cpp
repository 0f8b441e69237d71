#include "finishing/signaturegeometry.h"

#include "engine/pdfio.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>

#include <algorithm>

SignatureBox signatureBox(const PageGeometry &page, const SignaturePosition &position,
                          double sealWidth, double sealHeight)
{
    SignatureBox box;
    box.pageSize = page.size();
    box.pageRotation = page.rotation();
    box.anchor = page.displayPointFromPercent(position.x, position.y);
    double x = position.isCenter ? box.anchor.x() - sealWidth / 2.0 : box.anchor.x();
    double y = position.isCenter ? box.anchor.y() - sealHeight / 2.0 : box.anchor.y() - sealHeight;
    x = std::max(0.0, std::min(x, page.width() - sealWidth));
    y = std::max(0.0, std::min(y, page.height() - sealHeight));
    box.displayBox = QRectF(x, y, sealWidth, sealHeight);
    // Quarter turns and translations only: the mapped rectangle is exact.
    box.userBox = page.displayToUser().mapRect(box.displayBox).normalized();
    return box;
}

std::optional<PageGeometry> pageGeometryOf(const QString &pdfPath, int pageNumber,
                                           const QString &password)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        const QByteArray passwordBytes = password.toUtf8();
        pdf.processFile(QFile::encodeName(pdfPath).constData(),
                        password.isEmpty() ? nullptr : passwordBytes.constData());
        const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pageNumber < 1 || size_t(pageNumber) > pages.size())
            return std::nullopt;
        return PdfIo::pageGeometry(pages.at(size_t(pageNumber - 1)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
