#pragma once

#include "generation/runresults.h"
#include "store/records.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// Argument tags for the two page-range parsers that take the same types:
// parsePageRange(text, TotalPages{n}) gives a page list,
// parsePageRange(text, MaxPage{n}) gives the span of a continuous seal.
struct TotalPages { int count; };
struct MaxPage { int count; };

// Where one page of a continuous (cross-page) seal goes.
struct ContinuousSlice {
    QRectF drawRect;   // display space of the page: points, origin bottom-left, y up
    QRectF cropRect;   // strip of the seal: points of its drawn size, origin at its left edge
    double sealWidth = 0;
    double sealHeight = 0;
};

struct PythonEnvironment {
    std::optional<QString> pythonPath;
    std::optional<QString> pipPath;
    std::optional<QString> error;
};

// A failed external command: domain "CommandError", code = exit status.
struct CommandOutcome {
    bool ok = false;
    QString output;        // standard output
    QString errorDomain;   // "CommandError" on failure
    int errorCode = 0;
    QString errorDescription; // standard output + "\n" + standard error
};

// The stamping engine and the finishing steps: static operations only.
// Every operation returns plain results; none throws. Logging goes through
// log(), which also appends to the current run's log file.
class SealGenerator {
public:
    SealGenerator() = delete;

    // --- Page ranges (engine/pageranges.cpp) ---------------------------
    static QList<int> parsePageRange(const QString &text, TotalPages totalPages);
    static std::pair<QList<int>, bool> parseBatchPageRange(const QString &text, int maxPage);
    static std::pair<int, int> parsePageRange(const QString &text, MaxPage maxPage);
    // The viewer's tighter span: start = max(min(a, M), 1), end = max(min(b, M), start).
    static std::pair<int, int> viewerParsePageRange(const QString &text, int maxPage);
    // Batch page selection of a batch seal for one page (list + double-sided rule).
    static bool batchSealSelectsPage(const Seal &seal, int pageNumber, int pageCount);

    // --- Generation log (engine/generationlog.cpp) ---------------------
    static QString logFileURL();
    static void log(const QString &message);
    static void startNewLogFile();       // a pass starts: next lines go to a fresh logFileURL()
    static std::optional<QString> currentLogFile();
    static QString formatTimeInterval(double seconds);
    // Size of the first page as the reader shows it, or nothing.
    static std::optional<QSizeF> getPDFPageSize(const QString &path);

    // --- Seal images (engine/sealimage.cpp) ----------------------------
    // Full resolution, orientation applied, alpha kept; logs as the engine does.
    static std::optional<QImage> loadImageWithTransparency(const QString &path);

    // --- Continuous slicing (engine/continuousslice.cpp) ---------------
    // The strip of `seal` that page `pageNumber` of the run startPage..endPage
    // (1-based, inclusive) shows at its right edge, or nothing when the page
    // gets none. `pageBounds` is the displayed page rectangle (only its size
    // is used); the seal's centre lies `yPercentage` per cent of the page
    // height below the top edge. Logs every step.
    static std::optional<ContinuousSlice> calculateContinuousSealSlice(
        const Seal &seal, int startPage, int endPage, int pageNumber, const QRectF &pageBounds,
        double yPercentage);
    // The same strip for the viewer's preview: centred vertically, silent.
    static std::optional<ContinuousSlice> viewerContinuousSealSlice(
        const Seal &seal, int startPage, int endPage, int pageNumber, const QRectF &bounds);
    // The continuousTopMargin text as a fraction (0.1 when it is not a number).
    static double continuousTopFraction(const QString &continuousTopMargin);

    // --- Stamping pass and output files (engine/stampingpass.cpp) ------
    static GenerationResult generateSealedFile(const PdfFile &pdfFile,
                                               const QList<SealedItem> &sealedItems,
                                               const QList<Seal> &seals, bool showUI);

    // --- Batch mode (engine/batchgeneration.cpp) -----------------------
    static BatchGenerationResult generateSealedFilesForBatch(
        const QList<PdfFile> &pdfFiles, const QList<Seal> &seals, bool showUI,
        std::function<void(int done, int total)> progressCallback = {});

    // --- Finishing chain (engine/finishingchain.cpp) -------------------
    // Runs watermark, edit password and signature on `stampedFile`; returns
    // the current file afterwards and the intermediates to clean up.
    struct FinishingOutcome {
        QString currentFile;
        QStringList intermediates;
    };
    static FinishingOutcome runFinishingChain(const QString &stampedFile, const QList<Seal> &seals,
                                              const QList<SealedItem> &sealedItems, bool isBatchMode);
    static void cleanUpFinishing(const FinishingOutcome &outcome);

    // --- Watermark (finishing/watermark.cpp) ---------------------------
    static bool applyWatermarkOnly(const QString &inputURL, const QString &outputURL);
    static bool applyWatermarkUsingCGPDFNoPassword(const QString &inputURL, const QString &outputURL,
                                                   int watermarkType, const QString &watermarkText,
                                                   const QString &watermarkImagePath);

    // --- Edit password (finishing/editpassword.cpp) --------------------
    static bool applyPasswordOnly(const QString &inputURL, const QString &outputURL,
                                  const std::optional<QString> &password);
    static bool applyPasswordUsingCGPDF(const QString &inputURL, const QString &outputURL,
                                        const QString &password);
    static bool applyPasswordUsingPDFKit(const QString &inputURL, const QString &outputURL,
                                         const QString &password);

    // --- External commands and Python (finishing/commandrunner.cpp, pythonenvironment.cpp)
    static CommandOutcome runCommand(const QString &commandLine,
                                     const QMap<QString, QString> &secretEnvironment = {});
    static PythonEnvironment checkPythonEnvironment();
    static bool verifyPyHanko(const QString &pythonPath);
    static bool installPyHanko(const QString &pipPath);
    static void cleanTempFiles(const QStringList &files);
    static std::optional<QString> cachedPythonPath();
    static std::optional<QString> cachedPipPath();
    static void resetPythonCache();      // tests only

    // --- Digital signing (finishing/digitalsigning.cpp) ----------------
    static std::optional<QString> signPDF(const QString &pdfURL, const QList<Seal> &seals,
                                          const QList<SealedItem> &sealedItems, bool isBatchMode,
                                          const QString &ownerPassword);
};
