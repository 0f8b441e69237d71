/*
 * Makes signing certificates and checks signed PDFs by running openssl or python3 through runTool.
 * The two certificate makers write a .pem and a .pfx into the caller's folder and return their
 * paths, or an empty TestCertificate when a step fails. validateSignatures has a Python script
 * print one line per fact. It then parses those lines back into a ValidationReport.
 */
#include "support/testcertificates.h"

#include "support/pdftools.h"

#include <gtest/gtest.h>

#include <QStringList>

// Two openssl steps must run in this order. req writes an unencrypted key (-nodes) and a
// self-signed certificate valid for two days. pkcs12 -export then bundles those two files into the
// .pfx under the password. Failure returns empty paths without adding a test failure, and
// test-key.pem stays in the folder.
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

TestCertificate makeTestCertificateWith(const QString &folder, const QString &name, const QString &password,
                                        int keyBits, int validFromDays, int validUntilDays)
{
    // The script creates a self-signed certificate (subject equals issuer), signed with SHA-256.
    // Its validity runs from start to end days after the current UTC time. For example, -10 and -1
    // give a certificate that expired a day ago. The PKCS#12 bundle carries the friendly name
    // "test" and is encrypted with the password.
    static const QString script = QStringLiteral(R"PY(import sys, datetime
from cryptography import x509
from cryptography.x509.oid import NameOID
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import pkcs12
pem_path, pfx_path, password, bits, start, end = sys.argv[1:7]
key = rsa.generate_private_key(public_exponent=65537, key_size=int(bits))
name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Tessaro Test Seal")])
now = datetime.datetime.now(datetime.timezone.utc)
cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now + datetime.timedelta(days=int(start)))
        .not_valid_after(now + datetime.timedelta(days=int(end)))
        .sign(key, hashes.SHA256()))
open(pem_path, 'wb').write(cert.public_bytes(serialization.Encoding.PEM))
open(pfx_path, 'wb').write(pkcs12.serialize_key_and_certificates(
    b"test", key, cert, None, serialization.BestAvailableEncryption(password.encode('utf-8'))))
)PY");
    // The files are named folder/name.pem and folder/name.pfx.
    TestCertificate certificate{folder + QLatin1Char('/') + name + QStringLiteral(".pem"),
                                folder + QLatin1Char('/') + name + QStringLiteral(".pfx")};
    QString output;
    if (runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"), script, certificate.pem, certificate.pfx, password, QString::number(keyBits),
                 QString::number(validFromDays), QString::number(validUntilDays)},
                &output) != 0) {
        ADD_FAILURE() << output.toStdString();
        return {};
    }
    return certificate;
}

ValidationReport validateSignatures(const QString &pdf, const QString &trustedPem, const QString &password)
{
    // Only trustedPem is trusted. The script first prints "encrypted True" or "encrypted False"
    // and decrypts with the third argument when needed. It then prints one line per embedded
    // signature: field name, intact, valid and coverage name. Document timestamps go through the
    // timestamp validator.
    static const QString script = QStringLiteral(R"PY(import sys
from pyhanko.pdf_utils.reader import PdfFileReader
from pyhanko.sign.validation import validate_pdf_signature, validate_pdf_timestamp
from pyhanko_certvalidator import ValidationContext
from pyhanko.keys import load_cert_from_pemder
context = ValidationContext(trust_roots=[load_cert_from_pemder(sys.argv[2])])
with open(sys.argv[1], 'rb') as f:
    reader = PdfFileReader(f, strict=False)
    print("encrypted", reader.encrypted)
    if reader.encrypted:
        reader.decrypt(sys.argv[3])
    for signature in reader.embedded_signatures:
        if signature.sig_object.get('/Type') == '/DocTimeStamp':
            status = validate_pdf_timestamp(signature, validation_context=context)
        else:
            status = validate_pdf_signature(signature, context)
        print("signature", signature.field_name, status.intact, status.valid, status.coverage.name)
)PY");
    QString output;
    ValidationReport report;
    // A nonzero exit leaves readable false and the signature list empty.
    if (runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, pdf, trustedPem, password}, &output) != 0) {
        ADD_FAILURE() << output.toStdString();
        return report;
    }
    // readable is set whenever the script exits cleanly, even if it printed no signature lines.
    report.readable = true;
    // Lines are split on single spaces, so a signature line counts only with exactly five words.
    // For example, "signature Earlier True True ENTIRE_FILE" gives field Earlier, intact, valid,
    // coverage ENTIRE_FILE. A field name containing a space would not be recorded.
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
