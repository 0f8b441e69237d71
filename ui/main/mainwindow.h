#pragma once

#include <QMainWindow>
#include <QStringList>

class DatabaseManager;
class MainView;

// The application's one window: "Tessaro v<version>", 900 × 600 at first,
// with the main view as its content. PDF files dropped on it are imported;
// image files dropped on it start "添加印章" with the image. Keys: Delete
// removes the ticked documents (or the chosen seal), Ctrl+O imports.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(DatabaseManager &store, QWidget *parent = nullptr);
    MainView *view() const { return m_view; }

    // "Tessaro v" + the running version.
    static QString windowTitleText();

    // Imports files named on the command line; one document is also opened
    // in the viewer. Call once the window is shown.
    void openFiles(const QStringList &paths);

    // Whether a drop of these local files would do something.
    static bool acceptsFiles(const QStringList &paths);

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void handleDroppedFiles(const QStringList &paths);

    MainView *m_view;
};
