#pragma once

#include <QStyledItemDelegate>

// Draws a document row (tick circle, document icon, file name, size and
// page line) and toggles the tick when the circle is clicked. A click
// elsewhere on the row (press and release on it) asks to open the document.
// The view's clicked() signal cannot tell the two apart: it comes for both.
class DocumentRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 58;
    // The tick circle of a row drawn in `rowRect` (view coordinates).
    static QRect tickRect(const QRect &rowRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void openRequested(const QModelIndex &index);
};
