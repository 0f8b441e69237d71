#include "ui/main/mainwindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, titleCarriesProductNameAndVersion)
{
    MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessaro v") + QStringLiteral(TESSARO_VERSION));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Tessaro v")));
}
