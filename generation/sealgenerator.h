#pragma once

// SealGenerator: the stamping engine's operations under the names the
// application's documentation gives them, as static functions. A thin
// facade kept for callers written against those names: each function hands
// over to the unit that does the work (page ranges, slicing, seal images,
// the stamping run, the finishing steps) with the process-wide default log
// (RunLog::defaultLog()) and no cancellation, and reads the user defaults
// where the documented operation does. New code uses the units and
// StampingRun directly.

#include "engine/continuousslice.h"
#include "engine/pageranges.h"
#include "finishing/commandrunner.h"
#include "finishing/pythonenvironment.h"
#include "generation/runresults.h"
#include "store/records.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class SealGenerator {
public:
    SealGenerator() = delete;

    static QList<int> parsePageRange(const QString &text, TotalPages totalPages);
    static std::pair<QList<int>, bool> parseBatchPageRange(const QString &text, int maxPage);
    static std::pair<int, int> parsePageRange(const QString &text, MaxPage maxPage);

    static void log(const QString &message);
    static QString formatTimeInterval(double seconds);
    static std::optional<QSizeF> getPDFPageSize(const QString &path);

    static std::optional<QImage> loadImageWithTransparency(const QString &path);
    static std::optional<ContinuousSlice> calculateContinuousSealSlice(const Seal &seal, int startPage,
                                                                       int endPage, int pageNumber,
                                                                       const QRectF &pageBounds, double yPercentage);

    // Options from the user defaults; message boxes when `showUI`.
    static GenerationResult generateSealedFile(const PdfFile &pdfFile, const QList<SealedItem> &sealedItems,
                                               const QList<Seal> &seals, bool showUI);
    static BatchGenerationResult generateSealedFilesForBatch(
        const QList<PdfFile> &pdfFiles, const QList<Seal> &seals, bool showUI,
        std::function<void(int done, int total)> progressCallback = {});

    // Watermark settings from the user defaults.
    static bool applyWatermarkOnly(const QString &inputPath, const QString &outputPath);
    // `password`, or (when empty or absent) the user defaults' password when
    // "enablePassword" is on.
    static bool applyPasswordOnly(const QString &inputPath, const QString &outputPath,
                                  const std::optional<QString> &password);

    static CommandOutcome runCommand(const QString &commandLine);
    static PythonLookup checkPythonEnvironment();
    static bool verifyPyHanko(const QString &pythonPath);
    static bool installPyHanko(const QString &pythonPath);
    static void cleanTempFiles(const QStringList &files);

    // Certificates from the store.
    static std::optional<QString> signPDF(const QString &pdfPath, const QList<Seal> &seals,
                                          const QList<SealedItem> &sealedItems, bool isBatchMode,
                                          const QString &ownerPassword);
};
