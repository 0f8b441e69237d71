#pragma once

#include "store/records.h"

#include <QDialog>

// The window in which the user looks at one document of the working list,
// places seals on its pages and generates its stamped copy.
//
// Window-modal over its parent, 1000 x 650 points at first, objectName
// "pdfViewerView". Its title is the document's file name. Lives on the GUI
// thread; the caller owns it (closing only hides it).
class PdfViewerView : public QDialog {
    Q_OBJECT
public:
    explicit PdfViewerView(const PdfFile &pdfFile, QWidget *parent = nullptr);
    ~PdfViewerView() override;

    const PdfFile &pdfFile() const { return m_pdfFile; }

private:
    PdfFile m_pdfFile;
};
