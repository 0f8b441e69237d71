#pragma once

// Writing the changes made to a PDF as an incremental update: the file's own
// bytes stay exactly as they were and the changed and new objects follow
// them, with a cross-reference section that points back to the file's last
// one (/Prev). A signature over the earlier bytes still verifies for the
// revision it signed; validators see the later revision as a change made
// after it, which is the truth.
//
// The update is worked out by comparison: a snapshot of every object is
// taken when the document has just been read, and writing appends the
// objects whose text differs from the snapshot and every object made since.
// What the engine changes are dictionaries (pages, the page tree) and new
// objects; the data of an existing stream must not be replaced (it would
// not be noticed).
//
// The section is a cross-reference table, or a cross-reference stream when
// the file's last section is one. Encrypted documents are refused: their
// new strings and streams would have to be encrypted too.
//
// Not thread-safe; nothing throws.

#include <qpdf/QPDFObjGen.hh>

#include <QString>

#include <map>
#include <string>

class QPDF;

class IncrementalUpdate {
public:
    // `pdf` has just been read from `sourcePath` and not changed yet. The
    // snapshot reads every object of the document once.
    IncrementalUpdate(QPDF &pdf, QString sourcePath);

    // Whether the snapshot could be taken (false for a document QPDF could
    // not enumerate; `error()` says why).
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // Writes the source's bytes followed by the update to the new file
    // `outputPath` (created exclusively with mode 0600; every write, the
    // fsync and the close checked; nothing is left behind on failure).
    // False with the reason in `error`.
    bool write(const QString &outputPath, QString *error = nullptr) const;

    // Number of objects the update would hold now (changed and new).
    int changedObjectCount() const;

private:
    QPDF &m_pdf;
    QString m_sourcePath;
    QString m_error;
    int m_maxObjectId = 0;
    std::map<QPDFObjGen, std::string> m_before;
};
