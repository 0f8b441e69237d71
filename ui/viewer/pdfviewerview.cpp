#include "ui/viewer/pdfviewerview.h"

#include <QLabel>
#include <QVBoxLayout>

PdfViewerView::PdfViewerView(const PdfFile &pdfFile, QWidget *parent)
    : QDialog(parent), m_pdfFile(pdfFile)
{
    setObjectName(QStringLiteral("pdfViewerView"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(pdfFile.fileName);
    resize(1000, 650);

    auto *layout = new QVBoxLayout(this);
    auto *loading = new QLabel(QStringLiteral("加载PDF..."), this);
    loading->setObjectName(QStringLiteral("loadingLabel"));
    loading->setAlignment(Qt::AlignCenter);
    layout->addWidget(loading);
}

PdfViewerView::~PdfViewerView() = default;
