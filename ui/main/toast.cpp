/*
 * A label that fades in and out through an opacity effect, animated over 250 ms. m_showing holds
 * the wanted state: showMessage sets it and fades to 1, while hideMessage clears it and fades to
 * 0. The label is hidden only when a fade ends while m_showing is false. The parent's resize
 * events keep it centred 90 px above the parent's bottom.
 */
#include "ui/main/toast.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

Toast::Toast(QWidget *parent)
    : QLabel(parent), m_effect(new QGraphicsOpacityEffect(this)), m_fade(new QPropertyAnimation(m_effect, "opacity", this))
{
    setObjectName(QStringLiteral("toast"));
    setStyleSheet(QStringLiteral("#toast { color: white; background: rgba(0, 0, 0, 170); border-radius: 10px;"
                                 " padding: 10px 20px; font-size: 14px; }"));
    setAlignment(Qt::AlignCenter);
    // Mouse events pass through to the widgets underneath the toast.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Opacity starts at 0, so the first showMessage fades in from fully transparent.
    m_effect->setOpacity(0);
    setGraphicsEffect(m_effect);
    m_fade->setDuration(250);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // If showMessage runs during a fade-out, m_showing is true again, so the label stays
        // visible.
        if (!m_showing)
            hide();
    });
    // The parent must be non-null: it is dereferenced here and in place().
    parent->installEventFilter(this);
    hide();
}

void Toast::showMessage(const QString &message)
{
    setText(message);
    m_showing = true;
    place();
    show();
    raise();
    fadeTo(1);
}

void Toast::hideMessage()
{
    if (!m_showing)
        return;
    m_showing = false;
    fadeTo(0);
}

void Toast::fadeTo(double opacity)
{
    m_fade->stop();
    // Each fade starts from the current opacity, so reversing mid-fade continues smoothly and does
    // not jump.
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(opacity);
    m_fade->start();
}

void Toast::place()
{
    // The label is first sized to its text, then centred. For example, a 900 × 600 parent and a
    // 200 × 40 toast give position (350, 470).
    adjustSize();
    const QWidget *p = parentWidget();
    move((p->width() - width()) / 2, p->height() - height() - 90);
}

bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}
