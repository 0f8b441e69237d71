#pragma once

#include <QMainWindow>

// The application's one window. For now it only carries the title; the
// document list, seal list and commands come with the main-window screens.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    static QString windowTitleText();
};
