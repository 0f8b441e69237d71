#include "support/testcertificates.h"

#include "support/pdftools.h"

#include <gtest/gtest.h>

#include <QStringList>

TestCertificate makeTestCertificate(const QString &folder, const QString &password)
{
    const QString key = folder + QStringLiteral("/test-key.pem");
    TestCertificate certificate{folder + QStringLiteral("/test-cert.pem"),
                                folder + QStringLiteral("/test-cert.pfx")};
    if (runTool(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                 QStringLiteral("-out"), certificate.pem, QStringLiteral("-days"), QStringLiteral("2"),
                 QStringLiteral("-subj"), QStringLiteral("/CN=Tessaro Test Seal")}) != 0)
        return {};
    if (runTool(QStringLiteral("openssl"),
                {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), key,
                 QStringLiteral("-in"), certificate.pem, QStringLiteral("-out"), certificate.pfx,
                 QStringLiteral("-passout"), QStringLiteral("pass:") + password}) != 0)
        return {};
    return certificate;
}

ValidationReport validateSignatures(const QString &pdf, const QString &trustedPem)
{
    static const QString script = QStringLiteral(R"PY(import sys
from pyhanko.pdf_utils.reader import PdfFileReader
from pyhanko.sign.validation import validate_pdf_signature
from pyhanko_certvalidator import ValidationContext
from pyhanko.keys import load_cert_from_pemder
context = ValidationContext(trust_roots=[load_cert_from_pemder(sys.argv[2])])
with open(sys.argv[1], 'rb') as f:
    reader = PdfFileReader(f, strict=False)
    print("encrypted", reader.encrypted)
    if reader.encrypted:
        reader.decrypt("")
    for signature in reader.embedded_signatures:
        status = validate_pdf_signature(signature, context)
        print("signature", signature.field_name, status.intact, status.valid, status.coverage.name)
)PY");
    QString output;
    ValidationReport report;
    if (runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, pdf, trustedPem}, &output) != 0) {
        ADD_FAILURE() << output.toStdString();
        return report;
    }
    report.readable = true;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("encrypted"))
            report.encrypted = words.value(1) == QLatin1String("True");
        if (words.value(0) == QLatin1String("signature") && words.size() == 5)
            report.signatures.append({words[1], words[2] == QLatin1String("True"),
                                      words[3] == QLatin1String("True"), words[4]});
    }
    return report;
}
