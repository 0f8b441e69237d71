#pragma once

// Test fixtures for PDFs: build small documents with QPDF, render pages with
// pdftoppm, check structure with qpdf --check.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

struct FixturePage {
    QRectF mediaBox{0, 0, 595, 842};
    std::optional<QRectF> cropBox;
    int rotate = 0;
    // A light grey frame and a black label so the page is not empty.
    QString label = QStringLiteral("page");
    // When set, the page's whole content stream instead of frame and label.
    QByteArray content;
};

struct FixtureOptions {
    bool withLink = false;     // a /Link annotation on page 1
    bool withOutline = false;  // an outline entry "Chapter 1" to page 1
    bool shareResources = false; // all pages share one /Resources dictionary
};

// Writes a PDF with the given pages. Returns the path written.
QString makeFixturePdf(const QString &path, const QList<FixturePage> &pages,
                       const FixtureOptions &options = {});
// n identical A4 pages.
QString makeA4Pdf(const QString &path, int pageCount, const FixtureOptions &options = {});

// A seal image: a filled red disc with a blue bar on its left half on a
// transparent background (so orientation and slices can be told apart).
QString makeSealPng(const QString &path, int size = 248);

// Renders one page (1-based) with pdftoppm as the reader shows it (crop box,
// rotation). `dpi` 72 gives one pixel per point.
// `password` opens an encrypted file.
QImage renderPage(const QString &pdfPath, int page, int dpi = 72, const QString &password = {});

// Runs qpdf --check; returns true when it reports no errors. `output` gets its text.
bool qpdfCheck(const QString &pdfPath, QString *output = nullptr);

// Runs a program, returns its exit code (-1 if it could not start) and output.
int runTool(const QString &program, const QStringList &arguments, QString *output = nullptr);

// Colour tests with tolerance.
bool isReddish(QRgb c);
bool isBluish(QRgb c);
bool isWhitish(QRgb c);
