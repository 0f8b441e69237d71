/*
 * Builds and inspects source PDFs for tests, either by running outside tools through runTool or by
 * writing small PDFs byte by byte. signWithPyhanko hands an embedded Python script to python3,
 * encryptWithQpdf and passwordKind call qpdf, and pdfinfoPages reads pdfinfo's report. The
 * hand-made files go through pdfFromObjects, which numbers the listed bodies from 1 and writes the
 * cross-reference table from offsets it records while appending. Each maker then writes the file
 * and returns the path it was given. Problems become non-fatal GoogleTest failures, so the calling
 * test goes on.
 */
#include "support/sourcepdfs.h"

#include "support/pdftools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

bool signWithPyhanko(const QString &input, const QString &output, const TestCertificate &certificate,
                     const QString &password, ExistingSignature kind)
{
    // The script takes five arguments: source, destination, .pfx, password and kind. The timestamp
    // kind adds a document timestamp from a dummy stamper built on the signer's own certificate
    // and key. Any other kind signs a new field 'Earlier' on the first page. It certifies unless
    // the kind is 'approval', with no-changes permission for 'nochanges' and form filling
    // otherwise.
    static const QString script = QStringLiteral(R"PY(import sys
from pyhanko.sign import signers, fields, timestamps
from pyhanko.sign.fields import MDPPerm
from pyhanko.pdf_utils.incremental_writer import IncrementalPdfFileWriter
src, dst, pfx, password, kind = sys.argv[1:6]
signer = signers.SimpleSigner.load_pkcs12(pfx, passphrase=password.encode('utf-8'))
with open(src, 'rb') as f:
    writer = IncrementalPdfFileWriter(f, strict=False)
    with open(dst, 'wb') as out:
        if kind == 'timestamp':
            tsa = timestamps.DummyTimeStamper(tsa_cert=signer.signing_cert, tsa_key=signer.signing_key)
            signers.PdfTimeStamper(tsa).timestamp_pdf(writer, md_algorithm='sha256', output=out)
        else:
            certify = kind != 'approval'
            meta = signers.PdfSignatureMetadata(
                field_name='Earlier', certify=certify,
                docmdp_permissions=MDPPerm.NO_CHANGES if kind == 'nochanges' else MDPPerm.FILL_FORMS)
            fields.append_signature_field(
                writer, fields.SigFieldSpec(sig_field_name='Earlier', on_page=0, box=(400, 60, 520, 100)))
            signers.PdfSigner(meta, signer=signer).sign_pdf(writer, output=out)
)PY");
    // Indexed by the enum's value, so the order must match ExistingSignature: Approval 0 gives
    // "approval", DocumentTimestamp 3 gives "timestamp". A new enumerator needs its string at the
    // same position.
    const char *kinds[] = {"approval", "nochanges", "formfilling", "timestamp"};
    QString text;
    // Under python3 -c, sys.argv[0] is "-c", so input lands in sys.argv[1], which is what the
    // script's argv[1:6] expects.
    if (runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"), script, input, output, certificate.pfx, password,
                 QString::fromLatin1(kinds[int(kind)])},
                &text) != 0) {
        // The combined tool output goes into the failure message so that pyHanko's own error
        // appears in the test log.
        ADD_FAILURE() << text.toStdString();
        return false;
    }
    return true;
}

QString encryptWithQpdf(const QString &input, const QString &output, const QString &userPassword,
                        const QString &ownerPassword, bool forbidChanges)
{
    QStringList arguments{QStringLiteral("--encrypt"), userPassword, ownerPassword, QStringLiteral("256")};
    if (forbidChanges)
        arguments << QStringLiteral("--modify=none");
    arguments << QStringLiteral("--") << input << output;
    QString text;
    // A failing qpdf records a test failure, but the output path is still returned, so the caller
    // continues with whatever file exists there.
    if (runTool(QStringLiteral("qpdf"), arguments, &text) != 0)
        ADD_FAILURE() << text.toStdString();
    return output;
}

// qpdf's exit status is ignored. The answer rests only on the phrases in its text, owner checked
// first. Output containing neither phrase gives the empty string.
QString passwordKind(const QString &pdf, const QString &password)
{
    QString text;
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), QStringLiteral("--password=") + password, pdf},
            &text);
    if (text.contains(QStringLiteral("Supplied password is owner password")))
        return QStringLiteral("owner");
    if (text.contains(QStringLiteral("Supplied password is user password")))
        return QStringLiteral("user");
    return {};
}

namespace {

// A PDF file from numbered object bodies, with a correct cross-reference
// table and `trailer` as its trailer dictionary.
QByteArray pdfFromObjects(const QList<QByteArray> &objects, const QByteArray &trailer)
{
    // Object i of the list becomes object i + 1. Its offset is taken before it is appended, so it
    // points at the "N 0 obj" line the cross-reference table needs.
    QByteArray data = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(data.size());
        data += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = data.size();
    // The subsection starts at 0 with one entry more than there are objects: the free head entry
    // for object 0. Each entry is a ten-digit offset, generation and type, so offset 15 becomes
    // "0000000015 00000 n ".
    data += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        data += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte offset of the "xref" keyword, recorded before the table was
    // written.
    data += "trailer\n" + trailer + "\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return data;
}

QByteArray streamObject(const QByteArray &content)
{
    // /Length counts only the content bytes. The newline before endstream is outside the stream.
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A failed open or a short write is reported but not fatal; the callers still return their
    // path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

} // namespace

QString makeBrokenPageTreePdf(const QString &path)
{
    // The content fills a black 40 by 40 rectangle at (20, 20) and writes "page" with font /F1,
    // which each page must find in its resources.
    const QByteArray square = "0 g 20 20 40 40 re f\nBT /F1 12 Tf 100 100 Td (page) Tj ET";
    // Pages 4 and 5 carry no /MediaBox or /Resources and take both from node 3. All three pages
    // share content stream 7. The trailing numbers are list position plus one.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",                                           // 1
        "<< /Type /Pages /Kids [3 0 R 6 0 R] >>",                                      // 2: no /Count
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 7 /MediaBox [0 0 400 300]"
        " /Resources << /Font << /F1 8 0 R >> >> >>",                                  // 3: wrong /Count
        "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>",                             // 4
        "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>",                             // 5
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 7 0 R"
        " /Resources << /Font << /F1 8 0 R >> >> >>",                                  // 6
        streamObject(square),                                                          // 7
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",                      // 8
    };
    // The trailer names only /Root and has no /Size.
    writeFile(path, pdfFromObjects(objects, "<< /Root 1 0 R >>"));
    return path;
}

QString makeContentPdf(const QString &path, const QByteArray &content)
{
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        streamObject(content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    // /Size 6 counts the five objects plus object 0.
    writeFile(path, pdfFromObjects(objects, "<< /Root 1 0 R /Size 6 >>"));
    return path;
}

int pdfinfoPages(const QString &pdf)
{
    QString text;
    if (runTool(QStringLiteral("pdfinfo"), {pdf}, &text) != 0)
        return -1;
    // MultilineOption lets ^ match at the start of any line of pdfinfo's report. Without a
    // "Pages:" line, or when pdfinfo fails, the result is -1.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}
