#pragma once

// The Python script that adds one visible signature to a PDF with pyHanko.
// One script is generated per signature position; it signs `pdfPath`
// incrementally into `outputPath`, writes its log to `logPath` and prints the
// same lines, and exits with status 0 only when the signed file was written.
//
// Paths go into the script as escaped Python string literals, so any path
// yields a valid script. The certificate password and the owner password are
// never written into the script: the script reads them from the environment
// variables named below, which the caller passes to the child process only.

#include "finishing/signaturegeometry.h"

#include <QString>

inline constexpr char kCertificatePasswordVariable[] = "TESSARO_PFX_PASSWORD";
inline constexpr char kOwnerPasswordVariable[] = "TESSARO_OWNER_PASSWORD";

struct SigningScriptInput {
    QString logPath;
    QString pdfPath;          // current input
    QString certificatePath;  // PKCS#12 file
    QString outputPath;
    QString sealImagePath;
    QString workFolder;       // private folder for the processed seal image
    SignaturePosition position; // page (1-based), percentages, rotation
    double sealWidth = 0;     // points
    double sealHeight = 0;
    SignatureBox box;         // where the widget goes (see signatureBox())
};

// The script text (UTF-8 when written). Pure.
QString buildSigningScript(const SigningScriptInput &input);

// `value` as a Python float literal ("50.0", "-12.5", "1e+20"); values that
// are not finite become "0.0".
QString pythonFloatLiteral(double value);
