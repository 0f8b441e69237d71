#pragma once

#include "store/records.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Opens the application's dialogs over `parent`, window-modal, each
// deleting itself when closed. `onComplete` runs when the dialog reports
// that it changed the library (the main window then re-reads its lists).
// Every function returns the dialog already shown.
namespace DialogLauncher {

using Completion = std::function<void()>;

QDialog *addSeal(QWidget *parent, const QString &imagePath, Completion onComplete);
QDialog *editSeal(const Seal &seal, QWidget *parent, Completion onComplete);
QDialog *certificateManager(QWidget *parent, Completion onComplete);
QDialog *watermarkPassword(QWidget *parent);
QDialog *signature(QWidget *parent, Completion onComplete);
QDialog *pdfViewer(const PdfFile &pdfFile, QWidget *parent);
// The help page shipped with the program ("入门使用方法").
QDialog *helpPage(QWidget *parent);

} // namespace DialogLauncher
