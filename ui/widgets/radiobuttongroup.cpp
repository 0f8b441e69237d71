/*
 * Draws custom radio options and lines them up in a horizontal group that keeps the selection
 * itself instead of using Qt's auto-exclusivity. Every click goes through setSelection.
 * updateButtons then sets each button's checked state from m_selection, so the selected key is the
 * only source of truth. m_options and m_buttons are filled in the same loop and share indices.
 */
#include "ui/widgets/radiobuttongroup.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {
constexpr int kRing = 20;       // ring diameter, px
constexpr int kRingLine = 2;    // ring line width, px
constexpr int kDot = 12;        // dot diameter, px
constexpr int kLabelGap = 6;    // ring to label, px
constexpr int kOptionGap = 16;  // between options, px
} // namespace

RadioOptionButton::RadioOptionButton(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    // Exclusivity comes from RadioButtonGroup::updateButtons, not from Qt.
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RadioOptionButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // For a label 40 px wide: 20 + 6 + 40 + 4 = 70 px.
    const int width = kRing + kLabelGap + metrics.horizontalAdvance(text()) + 4;
    // At least 24 px high, so the 20 px ring always fits.
    const int height = std::max(kRing + 4, metrics.height() + 4);
    return {width, height};
}

void RadioOptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);

    // The ring is inset by half the line width so the 2 px stroke stays inside: an 18×18 ellipse
    // starting at x = 2, centred vertically.
    const QRectF ring(kRingLine / 2.0 + 1, (height() - kRing) / 2.0 + kRingLine / 2.0, kRing - kRingLine,
                      kRing - kRingLine);
    painter.setPen(QPen(accent, kRingLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (isChecked()) {
        const QPointF centre = ring.center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(centre, kDot / 2.0, kDot / 2.0);
    }

    // The label starts after the ring and the gap and takes the remaining width.
    const QRect labelRect(kRing + kLabelGap + 1, 0, width() - kRing - kLabelGap - 1, height());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = labelRect.adjusted(-2, 1, 0, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

RadioButtonGroup::RadioButtonGroup(const QList<Option> &options, QWidget *parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kOptionGap);
    setOptions(options);
}

void RadioButtonGroup::setOptions(const QList<Option> &options)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // Also removes the stretch added by the previous call, so stretches do not pile up.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;

    m_options = options;
    for (const Option &option : options) {
        auto *button = new RadioOptionButton(option.second, this);
        // Two options with the same key get the same name, and button() returns the first.
        button->setObjectName(QStringLiteral("option_%1").arg(option.first));
        const int key = option.first;
        connect(button, &QAbstractButton::clicked, this, [this, key] {
            setSelection(key);
            // A click on the selected option must not untick it.
            updateButtons();
        });
        m_layout->addWidget(button);
        m_buttons.append(button);
    }
    m_layout->addStretch(1);
    updateButtons();
}

// An equal key returns before updateButtons, which is why the click handler updates the buttons
// itself.
void RadioButtonGroup::setSelection(int key)
{
    if (key == m_selection)
        return;
    m_selection = key;
    updateButtons();
    emit selectionChanged(key);
}

QAbstractButton *RadioButtonGroup::button(int key) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].first == key)
            return m_buttons[i];
    }
    return nullptr;
}

void RadioButtonGroup::updateButtons()
{
    for (int i = 0; i < m_options.size(); ++i)
        m_buttons[i]->setChecked(m_options[i].first == m_selection);
}
