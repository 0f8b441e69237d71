#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The overlay shown while a stamping run works: a translucent black backdrop
// over the whole parent widget (it follows the parent's size and swallows
// its mouse and key input), a rounded panel with a turning spinner, the
// message in white, a determinate progress bar and a "取消" button.
//
// Object names: "busyOverlay", "busyMessage", "busyProgress", "busyCancel".
class BusyOverlay : public QWidget {
    Q_OBJECT
public:
    explicit BusyOverlay(QWidget *parent);

    void setMessage(const QString &message);
    QString message() const;
    // `done` of `total`; a total of 0 shows a bar that only says "working".
    void setProgress(int done, int total);
    // Shows the overlay over the parent (with the cancel button enabled) or hides it.
    void setBusy(bool busy);
    // The cancel button turns grey and says so once pressed.
    void setCancelling();

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Spinner;
    void placePanel();

    QWidget *m_panel;
    Spinner *m_spinner;
    QLabel *m_message;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
};
