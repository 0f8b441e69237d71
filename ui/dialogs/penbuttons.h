#pragma once

#include <QAbstractButton>
#include <QColor>

// The signature dialog's pen choosers: round buttons that show their value
// and, when selected, a ring in the accent colour.

// A filled dot with a ring around it while selected, and the focus frame.
class PenChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return m_size; }

protected:
    struct Look {
        QColor dot;
        qreal dotRadius;
        qreal ringRadius; // to the middle of the ring's line
        qreal ringWidth;
    };
    PenChoiceButton(const QString &objectName, QSize size, QWidget *parent);
    virtual Look look() const = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    QSize m_size;
    bool m_selected = false;
};

// A filled circle of 30 px in its colour; selected: a ring of 36 px, 3 px wide.
class ColorButton : public PenChoiceButton {
    Q_OBJECT
public:
    ColorButton(const QColor &color, const QString &name, QWidget *parent = nullptr);
    QColor color() const { return m_color; }

protected:
    Look look() const override { return {m_color, 15, 18 - 1.5, 3}; }

private:
    QColor m_color;
};

// A grey dot of `size` × 10 px; selected: a ring of `size` × 12 px, 2 px wide.
class PenSizeButton : public PenChoiceButton {
    Q_OBJECT
public:
    explicit PenSizeButton(qreal size, QWidget *parent = nullptr);
    qreal penSize() const { return m_size; }

protected:
    Look look() const override { return {QColor(128, 128, 128), m_size * 5, m_size * 6, 2}; }

private:
    qreal m_size;
};
