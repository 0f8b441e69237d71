/*
 * Shows the busy overlay: a child widget covering its parent, with a translucent black backdrop
 * and a dark panel centred on it. The panel holds a Spinner, the message, a progress bar and a
 * cancel button. setBusy starts or stops the spinner's timer and shows the overlay raised and
 * focused. An event filter on the parent resizes the overlay with it, and resizeEvent then centres
 * the panel again. The cancel button only emits cancelRequested; setCancelling disables it until
 * the next setBusy(true) enables it again.
 */
#include "ui/widgets/busyoverlay.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// A white arc turning once a second.
class BusyOverlay::Spinner : public QWidget {
public:
    // Ticks come every 40 ms and add 14° each, so 25 ticks make 350°, close to one turn per
    // second.
    explicit Spinner(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
    {
        setFixedSize(44, 44);
        m_timer->setInterval(40);
        connect(m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 14) % 360;
            update();
        });
    }
    void setRunning(bool running) { running ? m_timer->start() : m_timer->stop(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 4));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree and grow counter-clockwise. Negating m_angle
        // makes the 100° arc travel clockwise.
        painter.drawArc(ring, -m_angle * 16, 100 * 16);
    }

private:
    QTimer *m_timer;
    int m_angle = 0;
};

BusyOverlay::BusyOverlay(QWidget *parent)
    : QWidget(parent), m_panel(new QWidget(this)), m_spinner(new Spinner(m_panel)),
      m_message(new QLabel(m_panel)), m_progress(new QProgressBar(m_panel)),
      m_cancel(new QPushButton(QStringLiteral("取消"), m_panel))
{
    setObjectName(QStringLiteral("busyOverlay"));
    m_message->setObjectName(QStringLiteral("busyMessage"));
    m_progress->setObjectName(QStringLiteral("busyProgress"));
    m_cancel->setObjectName(QStringLiteral("busyCancel"));
    m_panel->setObjectName(QStringLiteral("busyPanel"));

    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral(
        "#busyPanel { background: rgba(40, 40, 40, 230); border-radius: 14px; }"
        "#busyMessage { color: white; font-size: 16px; font-weight: 600; }"
        "#busyProgress { min-height: 8px; max-height: 8px; border: none; border-radius: 4px;"
        " background: rgba(255, 255, 255, 60); }"
        "#busyProgress::chunk { border-radius: 4px; background: white; }"
        "#busyCancel { color: white; background: rgba(255, 255, 255, 40); border: 1px solid rgba(255,255,255,90);"
        " border-radius: 6px; padding: 5px 22px; }"
        "#busyCancel:hover { background: rgba(255, 255, 255, 70); }"
        "#busyCancel:disabled { color: rgba(255, 255, 255, 110); }"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(260);

    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(32, 26, 32, 22);
    layout->setSpacing(14);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_message);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);

    connect(m_cancel, &QPushButton::clicked, this, &BusyOverlay::cancelRequested);
    // The parent must not be null: the filter is installed on it here, and setBusy reads its rect.
    parent->installEventFilter(this);
    hide();
}

void BusyOverlay::setMessage(const QString &message)
{
    m_message->setText(message);
    placePanel();
}

QString BusyOverlay::message() const { return m_message->text(); }

void BusyOverlay::setProgress(int done, int total)
{
    // A negative total counts as 0. A 0..0 range is QProgressBar's busy form, with no position
    // shown.
    m_progress->setRange(0, std::max(total, 0));
    // done is clamped into range: setProgress(7, 5) shows 5 of 5.
    m_progress->setValue(total > 0 ? std::clamp(done, 0, total) : 0);
}

void BusyOverlay::setBusy(bool busy)
{
    m_spinner->setRunning(busy);
    if (!busy) {
        hide();
        return;
    }
    m_cancel->setEnabled(true);
    m_cancel->setText(QStringLiteral("取消"));
    // The overlay covers the parent's whole rect, in the parent's coordinates.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    // Focus moves to the overlay, away from the parent's other widgets.
    setFocus();
}

void BusyOverlay::setCancelling()
{
    m_cancel->setEnabled(false);
    m_cancel->setText(QStringLiteral("正在取消..."));
    // The new button text can change the panel's width, so the panel is fitted and centred again.
    placePanel();
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 100));
}

void BusyOverlay::resizeEvent(QResizeEvent *) { placePanel(); }

void BusyOverlay::placePanel()
{
    // The panel is first fitted to its contents, then centred: for example, an 800×600 overlay
    // with a 324×200 panel puts the panel at (238, 200).
    m_panel->adjustSize();
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Events are only observed here and always passed on.
    return QWidget::eventFilter(watched, event);
}
