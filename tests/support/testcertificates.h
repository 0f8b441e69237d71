#pragma once

// Certificates and signature validation for tests: a self-signed PKCS#12
// made with openssl, and pyHanko's own validation of a signed PDF.

#include <QList>
#include <QString>

struct TestCertificate {
    QString pem; // the certificate alone, to trust when validating
    QString pfx; // key and certificate, protected by the password given
};

// CN "Tessaro Test Seal". Empty paths on failure.
TestCertificate makeTestCertificate(const QString &folder, const QString &password);

// A certificate with an RSA key of `keyBits` that is valid from
// `validFromDays` to `validUntilDays` days from now (negative: in the past),
// made with Python's cryptography package. Files named after `name`.
TestCertificate makeTestCertificateWith(const QString &folder, const QString &name, const QString &password,
                                        int keyBits, int validFromDays, int validUntilDays);

struct SignatureReport {
    QString name;
    bool intact = false;
    bool valid = false;
    QString coverage; // pyHanko's SignatureCoverageLevel name, e.g. ENTIRE_FILE
};

struct ValidationReport {
    bool readable = false;
    bool encrypted = false;
    QList<SignatureReport> signatures;
};

// Validates every signature (and document timestamp) of `pdf` with
// pyHanko, trusting `trustedPem`; an encrypted file is opened with the
// empty user password, or with `password`.
ValidationReport validateSignatures(const QString &pdf, const QString &trustedPem, const QString &password = {});
