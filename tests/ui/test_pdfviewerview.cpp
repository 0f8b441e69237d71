#include "ui/viewer/pdfviewerview.h"

#include <gtest/gtest.h>

TEST(PdfViewerView, opensWindowModalWithDocumentNameAsTitle)
{
    PdfFile file;
    file.path = QStringLiteral("/nowhere/contract.pdf");
    file.fileName = QStringLiteral("contract.pdf");
    PdfViewerView viewer(file);
    viewer.show();
    EXPECT_EQ(viewer.objectName(), QStringLiteral("pdfViewerView"));
    EXPECT_EQ(viewer.windowModality(), Qt::WindowModal);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("contract.pdf"));
    EXPECT_EQ(viewer.size(), QSize(1000, 650));
}
