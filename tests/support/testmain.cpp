// Entry point of every test executable: a private HOME (so Desktop,
// Documents, ~/.config and ~/.local/share are fresh folders), the offscreen
// platform, a Qt application object, then GoogleTest.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#ifdef TESSARO_WIDGET_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tessaro-test-home-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    // Offscreen unless a person asks for a real display (QT_QPA_PLATFORM=xcb
    // under xvfb-run, to look at the windows a test grabs).
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("xcb"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
