#pragma once

#include <QLabel>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// A short message in white on a translucent black rounded rectangle, near
// the bottom of its parent, faded in and out. Object name "toast".
class Toast : public QLabel {
    Q_OBJECT
public:
    explicit Toast(QWidget *parent);

    void showMessage(const QString &message);
    void hideMessage();
    // Whether the toast is shown or fading in (false once fading out).
    bool isShowing() const { return m_showing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void fadeTo(double opacity);

    QGraphicsOpacityEffect *m_effect;
    QPropertyAnimation *m_fade;
    bool m_showing = false;
};
