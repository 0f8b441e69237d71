#pragma once

// The Python script that adds visible signatures to a PDF with pyHanko.
// One interpreter run signs every position of a document: position after
// position, each an incremental revision of the previous output, so earlier
// signatures stay valid. A position that fails leaves the current file as
// it was and the next one goes on from there.
//
// What to sign comes from a job file (JSON, written to the run's private
// folder): paths and numbers only. Passwords never appear in the job or on
// a command line: the job names the environment variables that hold them,
// which the caller sets for the child process only.
//
// For each position the script writes its own log file (the lines it also
// prints) and one result line on standard output:
//   TESSARO_RESULT {"number": k, "ok": true, "output": "<path>"}
//   TESSARO_RESULT {"number": k, "ok": false, "reason": "<why>"}
// and, for a certificate that signs but deserves a word,
//   TESSARO_WARNING {"number": k, "text": "<what>"}
// Every file it writes is created exclusively (no symbolic link followed)
// with mode 0600.

#include "finishing/signaturegeometry.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr char kOwnerPasswordVariable[] = "TESSARO_OWNER_PASSWORD";

struct SigningPositionJob {
    int number = 1;            // 1-based, among the positions of its seal (for log lines)
    int total = 1;             // positions of its seal
    int index = 0;             // 0-based, among all positions of the job
    QString logPath;           // this position's script log (a new file)
    QString outputPath;        // where this position's signed file goes (a new file)
    QString certificatePath;   // PKCS#12 file
    QString certificatePasswordVariable; // environment variable holding its password
    QString sealImagePath;
    SignaturePosition position; // page (1-based), percentages, rotation
    double sealWidth = 0;      // points
    double sealHeight = 0;
    SignatureBox box;          // where the widget goes (see signatureBox())
};

struct SigningJob {
    QString inputPath;  // the document before the first position
    QString workFolder; // private folder for processed seal images
    QList<SigningPositionJob> positions;
};

// The job file's contents. Pure.
QByteArray signingJobJson(const SigningJob &job);

// The script text (UTF-8 when written); it takes the job file's path as its
// only argument. Pure.
QString signingScript();
