#pragma once

// The digital-signing step: every seal bound to a certificate gets a visible
// signature at each of its positions on the document (its placed items and,
// for a batch seal, the pages of its range), signed with the seal's PKCS#12
// certificate. All positions of a document are signed in one run of the
// Python interpreter, each as an incremental revision of the previous one.

#include "finishing/signaturepositions.h"
#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class RunContext;

enum class SigningMode {
    PlacedAndBatch, // the single-document pass: placed items and batch pages
    Batch,          // batch mode: no placed items
};

struct SigningOutcome {
    // The signed file (in the run's private folder), when at least one
    // position was signed; otherwise the caller keeps its file.
    std::optional<QString> signedFile;
    int signedPositions = 0;
    // One line per signature the user asked for that is not in the file,
    // with its reason ("印章 A 的数字签名（第 2 页）: 证书无法加载 …").
    QStringList missing;
    // Signatures made with a certificate that deserves a word (expired, not
    // yet valid, RSA key under 2048 bits).
    QStringList warnings;
    bool cancelled = false;
};

namespace DigitalSigning {

// Signs `pdfPath` (the current file of the finishing chain). `seals` is the
// whole library, `sealedItems` the document's placed items (ignored in
// batch mode), `ownerPassword` the password that opens an encrypted input
// (the edit password in effect, or the source's open password; the result
// stays protected as the input was), `certificates` the stored
// certificates. Prepares the Python environment only when some seal has a
// position to sign. Logs each step; reports RunPhase::Signatures progress
// when the script has run.
SigningOutcome signPdf(const QString &pdfPath, const QList<Seal> &seals, const QList<SealedItem> &sealedItems,
                       SigningMode mode, const QString &ownerPassword, const QList<Certificate> &certificates,
                       const RunContext &context);

// Folder of the per-position script logs: the home folder + "/Logs".
QString logsFolder();

} // namespace DigitalSigning
