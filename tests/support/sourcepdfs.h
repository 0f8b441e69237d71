#pragma once

// Source PDFs as users get them from elsewhere: signed (with pyHanko),
// encrypted (with qpdf), and damaged in the ways real files are (a page tree
// without counts, page content that does not end cleanly).

#include "support/testcertificates.h"

#include <QByteArray>
#include <QString>

enum class ExistingSignature {
    Approval,                 // an approval signature, field "Earlier"
    CertificationNoChanges,   // a certification forbidding changes (DocMDP P=1)
    CertificationFormFilling, // a certification allowing form filling and signing (P=2)
    DocumentTimestamp,        // a document timestamp (offline TSA made from the certificate)
};

// Signs `input` into `output` with pyHanko using `certificate` (its .pfx,
// protected by `password`), as an incremental update. False (with the
// script's output as a test failure) when pyHanko fails.
bool signWithPyhanko(const QString &input, const QString &output, const TestCertificate &certificate,
                     const QString &password, ExistingSignature kind);

// qpdf --encrypt with AES-256: `userPassword` opens the file (empty: it
// opens freely), `ownerPassword` allows changes; with `forbidChanges` the
// permissions forbid modifying the document. Returns `output`.
QString encryptWithQpdf(const QString &input, const QString &output, const QString &userPassword,
                        const QString &ownerPassword, bool forbidChanges);

// What `password` is for `pdf` according to qpdf: "owner", "user" or ""
// (not accepted).
QString passwordKind(const QString &pdf, const QString &password);

// A three-page PDF whose page tree a reader that trusts /Count cannot use:
// the root /Pages has no /Count, an intermediate node holding pages 1 and 2
// has a wrong one and gives them their media box (400 x 300) and font by
// inheritance, and the trailer has no /Size. Page 3 is A4. Each page shows a
// black square at (20, 20, 60, 60).
QString makeBrokenPageTreePdf(const QString &path);

// A one-page A4 PDF whose content stream is `content` (uncompressed), with
// the Helvetica font as /F1.
QString makeContentPdf(const QString &path, const QByteArray &content);

// Page count as pdfinfo reports it, or -1.
int pdfinfoPages(const QString &pdf);
