#include "ui/main/mainwindow.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(windowTitleText());
    resize(1000, 700);
}

QString MainWindow::windowTitleText()
{
    return QStringLiteral("Tessaro v") + QStringLiteral(TESSARO_VERSION);
}
