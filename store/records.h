#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The four records the application remembers, one per row of the store's
// tables. Plain values: copy them, edit the copy, hand it back to the store.
// `id` is 0 until the store has inserted the record.

inline const QString kSingleSided = QStringLiteral("单面盖章");
inline const QString kDoubleSided = QStringLiteral("双面盖章");
inline const QString kAllPages = QStringLiteral("1-10000");

// How the pages of a range are counted, read from a seal's printMode or
// continuousPrintMode text: "双面盖章" is double-sided (only every second
// page, the backs of the sheets are skipped); any other text single-sided.
enum class PrintMode { SingleSided, DoubleSided };
inline PrintMode printModeFromText(const QString &text)
{
    return text == kDoubleSided ? PrintMode::DoubleSided : PrintMode::SingleSided;
}

// One stamp image and its stamping rules (table `seals`). Sizes and margins
// are PDF points; the defaults are those of a freshly added seal.
struct Seal {
    int64_t id = 0;
    QString name;
    QString path;                 // absolute path of the image file
    int64_t addedTime = 0;        // seconds since 1970 (UTC)
    double width = 124.0;
    double height = 124.0;
    bool batchSeal = false;
    bool randomRotation = false;
    bool randomPosition = false;
    double leftMargin = 0.0;      // page's left edge to the seal's left edge
    double topMargin = 0.0;       // page's top edge to the seal's top edge
    QString pageRange = kAllPages;
    QString printMode = kSingleSided;
    int64_t certificateId = 0;    // 0 = not bound to a certificate
    bool continuousBatchSeal = false;
    QString continuousTopMargin = QStringLiteral("50%");
    QString continuousPageRange = kAllPages;
    QString continuousPrintMode = kSingleSided;
    bool isDeleted = false;
    int64_t minPages = 0;
    int64_t continuousMinPages = 0;
    int64_t continuousPagesPerSeal = 36;
    QString continuousFirstPageExtraWidth;
    int64_t sortOrder = 0;

    bool operator==(const Seal &) const = default;
};

// One document of the working list (table `pdf_files`). Identified by id alone.
struct PdfFile {
    int64_t id = 0;
    QString path;
    QString fileName;
    int64_t fileSize = 0;
    int64_t addedTime = 0;
    int64_t pageCount = 0;
    int64_t sortOrder = 0;

    bool operator==(const PdfFile &other) const { return id == other.id; }
};

// One seal placed on one document (table `sealed_items`). x and y locate the
// seal's centre in percent of the page as the reader sees it, from the left
// and top edges; rotation is in degrees, positive = counter-clockwise.
struct SealedItem {
    int64_t id = 0;
    QString pdfPath;
    int64_t sealId = 0;
    std::optional<int64_t> pageNumber; // 1-based
    double xPercentage = 0.0;
    double yPercentage = 0.0;
    double rotation = 0.0;
    bool isContinuous = false;
    std::optional<int64_t> startPage;
    std::optional<int64_t> endPage;
    int64_t addedTime = 0;

    bool operator==(const SealedItem &) const = default;
};

// One PKCS#12 file used for digital signing (table `certificates`).
struct Certificate {
    int64_t id = 0;
    QString name;
    QString path;
    QString password;
    int64_t addedTime = 0;
    bool isDefault = false;

    bool operator==(const Certificate &) const = default;
};

// Hashes that agree with the equalities above (-0.0 and +0.0 hash alike).
size_t qHash(const Seal &seal, size_t seed = 0) noexcept;
size_t qHash(const PdfFile &file, size_t seed = 0) noexcept;
size_t qHash(const SealedItem &item, size_t seed = 0) noexcept;
size_t qHash(const Certificate &certificate, size_t seed = 0) noexcept;
