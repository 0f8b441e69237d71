#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Asking the user for files to open. Screens go through this seam so tests
// can answer in place of the user (setHandler) instead of driving a native
// file dialog. GUI thread only.
struct FileChooserRequest {
    QWidget *parent = nullptr;
    QString title;
    QString filter;        // QFileDialog name filter, e.g. "图片 (*.png *.jpg)"
    bool multiple = false; // several files may be chosen
};

namespace FileChooser {

// Absolute paths of the chosen files in the order given by the chooser;
// empty when the user cancelled. Blocks in a modal dialog.
QStringList choose(const FileChooserRequest &request);

// One file; empty when cancelled.
QString chooseFile(QWidget *parent, const QString &title, const QString &filter);

// Name filters used by several screens.
QString imageFilter();      // PNG and JPEG seal or watermark images
QString certificateFilter(); // PKCS#12 files

// Replaces the dialog (tests); an empty handler restores it.
using Handler = std::function<QStringList(const FileChooserRequest &request)>;
void setHandler(Handler handler);

} // namespace FileChooser
