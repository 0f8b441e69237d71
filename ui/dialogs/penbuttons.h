#pragma once

#include <QAbstractButton>
#include <QColor>

// The signature dialog's pen choosers: round buttons that show their value
// and, when selected, a ring in the accent colour.

// A filled circle of 30 px in its colour; selected: a ring of 36 px, 3 px wide.
class ColorButton : public QAbstractButton {
    Q_OBJECT
public:
    ColorButton(const QColor &color, const QString &name, QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_selected = false;
};

// A grey dot of `size` × 10 px; selected: a ring of `size` × 12 px, 2 px wide.
class PenSizeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PenSizeButton(qreal size, QWidget *parent = nullptr);
    qreal penSize() const { return m_size; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {52, 52}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    bool m_selected = false;
};
