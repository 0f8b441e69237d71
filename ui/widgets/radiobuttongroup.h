#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QHBoxLayout;

// A row of mutually exclusive choices, left to right in the order given.
// Each option shows a ring of 20 × 20 px stroked in the accent colour, with
// a filled dot of 12 px inside when its key is the selection, followed by
// its label. Pressing an option (mouse, or Space when it has the focus)
// selects its key. The selection may be a key that no option has: then
// every ring is empty.
//
// The option buttons are children named "option_<key>" (e.g. "option_2").
class RadioButtonGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    using Option = std::pair<int, QString>; // key, label

    explicit RadioButtonGroup(const QList<Option> &options = {}, QWidget *parent = nullptr);

    // Replaces the options; the selection is kept as it is.
    void setOptions(const QList<Option> &options);
    QList<Option> options() const { return m_options; }

    int selection() const { return m_selection; }
    // Emits selectionChanged when the key differs from the current one.
    void setSelection(int key);

    // The button of the option with `key`, or nullptr.
    QAbstractButton *button(int key) const;

signals:
    void selectionChanged(int key);

private:
    void updateButtons();

    QHBoxLayout *m_layout;
    QList<Option> m_options;
    QList<QAbstractButton *> m_buttons;
    int m_selection = -1;
};

// One option of a RadioButtonGroup: the ring, the dot when checked, the label.
class RadioOptionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RadioOptionButton(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
