#pragma once

#include <QStyledItemDelegate>

// Draws one certificate row: the key symbol, the name, and at the right an
// edit button (pencil) and a delete button (trash). A click released on a
// button emits editRequested / deleteRequested with the row's index.
class CertificateItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Button { Edit, Delete };

    explicit CertificateItemDelegate(QObject *parent = nullptr);

    // Where `button` lies in a row drawn in `itemRect` (viewport pixels).
    static QRect buttonRect(const QRect &itemRect, Button button);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void editRequested(const QModelIndex &index);
    void deleteRequested(const QModelIndex &index);
};
