#pragma once

// Reading a source PDF for stamping and writing the stamped result with QPDF.
// Nothing here throws: QPDF exceptions are caught and turned into results.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "engine/pagegeometry.h"
#include "engine/signatureinfo.h"

#include <functional>
#include <memory>
#include <optional>

class IncrementalUpdate;
class QPDF;
class QPDFPageObjectHelper;
class QPDFWriter;

struct SourcePdf {
    std::shared_ptr<QPDF> pdf; // the opened document; null when it could not be read
    int pageCount = 0;
    bool repaired = false;     // QPDF had to reconstruct damaged structure (e.g. the xref)
    QStringList warnings;      // QPDF's warnings while opening, for the log
    QString error;             // why it could not be read, in Chinese for the user (empty on success)
    QString detail;            // the library's own words for the log (may be empty)
    bool hasNoPages = false;   // readable, but the document has no page (also a failure)
    bool needsPassword = false; // encrypted with an open password that was not given (or wrong)

    // What the source is protected by (read when it opens).
    SignatureInfo signatures;   // its digital signatures
    bool encrypted = false;
    bool restricted = false;    // encrypted, and its permissions forbid some change
    // The open (user) password, when it needed one: the password given, or
    // the user password recovered from a given owner password where the
    // encryption allows it (revisions before AES-256).
    QString openPassword;
    bool pageTreeRebuilt = false; // its page tree was inconsistent and was rebuilt
    // For a signed, unencrypted source: its changes are written as an
    // incremental update (see writeSource), so its signatures stay valid.
    std::shared_ptr<IncrementalUpdate> update;

    bool ok() const { return pdf != nullptr; }
};

namespace PdfIo {

// Opens `path` for modification in place; `password` opens a file that has
// an open password. Fails (pdf null, `error` set) when the file is missing,
// empty, not a PDF, needs an open password that was not given, has no page,
// or is damaged beyond what QPDF can reconstruct: QPDF decides what it can
// read. A file QPDF can repair opens with `repaired` set; its page contents
// have then been read through once to be sure they are whole. An
// inconsistent page tree is rebuilt (`pageTreeRebuilt`, see pagetree.h).
// A signed source that is not encrypted gets `update`.
SourcePdf openSource(const QString &path, const QString &password = {});

// Writes the opened (and changed) `source` to the new file `path`: as an
// incremental update appended to the source's own bytes when it has
// `update` (its signatures stay valid), otherwise like writePreserving
// (an encrypted source keeps its encryption and passwords).
bool writeSource(SourcePdf &source, const QString &path, QString *error = nullptr);

// Writes `pdf` to the new file `path` (created exclusively, mode 0600)
// keeping the source's streams as they are (no decoding or recompression,
// object streams as they were), raising the PDF version to at least 1.4
// (transparency and blend modes). Every write, the fsync and the close are
// checked: a full disk is a failure, with the system's reason in `error`,
// and the partial file is removed.
bool writePreserving(QPDF &pdf, const QString &path, QString *error = nullptr);

// Writes `pdf` to the new file `path` like writePreserving, with the
// writer's settings made by `configure` instead (e.g. encryption).
bool writeWith(QPDF &pdf, const QString &path, const std::function<void(QPDFWriter &)> &configure,
               QString *error = nullptr);

// zlib (FlateDecode) compression of `data`, for streams made by the engine:
// in preserve mode QPDF writes new streams exactly as given.
QByteArray flateCompress(const QByteArray &data);

// The page as a reader shows it: media box (US Letter when missing or
// malformed), crop box and /Rotate, each possibly inherited from the page tree.
PageGeometry pageGeometry(QPDFPageObjectHelper page);

// Reads `path` into `pdf` (QPDF::processFile through a cached file source,
// see engine/fileinput.h); throws what QPDF throws when it cannot.
void process(QPDF &pdf, const QString &path, const QString &password = {});

// Whether QPDF can open the file (header, cross-reference table and
// trailer); reads no page. A quick check, not a promise that every object is whole.
bool isReadable(const QString &path, const QString &password = {});

// The page count of a PDF file, or nothing when QPDF cannot read it.
std::optional<int> pageCount(const QString &path, const QString &password = {});

// The size of the first page as the reader shows it, or nothing when the
// file cannot be read or has no page.
std::optional<QSizeF> firstPageSize(const QString &path, const QString &password = {});

// The geometry of page `pageNumber` (1-based), or nothing.
std::optional<PageGeometry> pageGeometryOf(const QString &path, int pageNumber, const QString &password = {});

} // namespace PdfIo
