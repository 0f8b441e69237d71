/*
 * Sets the application's identity, installs the crash log before any window exists, builds the
 * main window over the shared database and routes message boxes through it. Files named on the
 * command line are opened once the event loop is running.
 */
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "store/databasemanager.h"
#include "ui/main/crashlog.h"
#include "ui/main/mainwindow.h"
#include "ui/main/updatecheck.h"
#include "ui/widgets/guimessageboxpresenter.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QApplication::setApplicationName(QStringLiteral("Tessaro"));
    QApplication::setApplicationVersion(currentAppVersion());
    QApplication::setDesktopFileName(QStringLiteral("tessaro"));
    Settings::setValue(QStringLiteral("appName"), QStringLiteral("Tessaro"));
    CrashLog::install();

    MainWindow window(DatabaseManager::shared());
    MessageBoxes::setPresenter(std::make_shared<GuiMessageBoxPresenter>(&window));
    window.show();
    const QStringList files = QApplication::arguments().mid(1);
    if (!files.isEmpty())
        QTimer::singleShot(0, &window, [&window, files] { window.openFiles(files); });
    return app.exec();
}
