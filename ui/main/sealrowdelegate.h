#pragma once

#include <QStyledItemDelegate>

// Draws a seal row: 50 × 50 thumbnail (a blue star when the image cannot be
// read), name, certificate line (green when found, red "证书: 未知" when
// not), size line and the "批量章" / "批量骑缝章" badges. The chosen seal's
// row is drawn selected.
class SealRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 74;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
