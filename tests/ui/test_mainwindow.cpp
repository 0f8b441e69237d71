/*
 * Opens the main window over a fresh database in a temporary folder and checks that the title is
 * the product name, then " v", then the build's version string.
 */
#include "store/databasemanager.h"
#include "ui/main/mainwindow.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(MainWindow, titleCarriesProductNameAndVersion)
{
    QTemporaryDir folder;
    DatabaseManager store(folder.filePath(QStringLiteral("seal_app.db")));
    MainWindow window(store);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tessaro v") + QStringLiteral(TESSARO_VERSION));
}
