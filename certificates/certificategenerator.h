#pragma once

// Self-signed PKCS#12 certificates made with the openssl program, for binding
// to a seal for digital signing. Used by the certificate dialog (its confirm
// button calls createCertificate).
//
// Files: the key and the certificate are made in a private temporary folder
// (0700) and removed afterwards, whatever happened; the PKCS#12 file is
// written as "cert_<seconds>.pfx" into Folders::documents() +
// "/Tessaro数字证书" (created when missing); when that name is already taken
// (two certificates within one second) it becomes "cert_<seconds>_<n>.pfx",
// so no stored certificate loses its file. The password never appears on a
// command line: openssl reads it from its environment.
//
// Both functions run openssl synchronously on the calling thread (through
// processRunner()), print their progress to standard output, report the
// outcome in a message box ("提示", through MessageBoxes) and never throw.

#include <QString>

#include <functional>

namespace CertificateGenerator {

// The confirm action of the dialog: alerts "请输入通用名称" or
// "请输入证书密码" when the common name or the password is empty; otherwise
// generatePfxCertificate with both values as typed. Returns whether a
// certificate was made; `onComplete` as for generatePfxCertificate.
bool createCertificate(const QString &commonName, const QString &password,
                       const std::function<void()> &onComplete = {});

// Makes a 2048-bit RSA key, a self-signed certificate valid for 365 days
// with the subject CN = `commonName` (UTF-8; any characters, "/" and "+"
// included), and the PKCS#12 file protected by `password`; stores a
// Certificate record (name, path, password, addedTime = the seconds of the
// file name, not default) through DatabaseManager::shared(); shows
// "证书生成成功" and then calls `onComplete` (the dialog closes itself
// there). On failure shows "生成证书失败: " + the reason (with the hint on
// folder permissions when the reason looks like one), stores nothing and
// returns false; `onComplete` is not called.
bool generatePfxCertificate(const QString &commonName, const QString &password,
                            const std::function<void()> &onComplete = {});

// The -subj argument for `commonName`: "/CN=" + the name with "\", "/" and
// "+" escaped by a backslash, so that openssl takes the whole text as one
// common name.
QString subjectArgument(const QString &commonName);

} // namespace CertificateGenerator
