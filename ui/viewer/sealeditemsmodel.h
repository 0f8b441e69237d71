#pragma once

#include "store/records.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

// The viewer's list of the seals placed on its document (every page), in
// the order the window keeps them (newest first when read from the store),
// and which one is selected. The page column and the card list both show
// it; the window writes it to the store.
//
// Rows are items; Qt::DisplayRole is the card caption ("第3页", "3-5").
// GUI thread only.
class SealedItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ItemIdRole = Qt::UserRole + 1, IsContinuousRole, IsSelectedRole };

    explicit SealedItemsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<SealedItem> &items() const { return m_items; }
    const SealedItem *item(int64_t id) const;
    const SealedItem &at(int row) const { return m_items.at(row); }
    int rowOf(int64_t id) const;

    // Replaces the list; the selection stays when its item is still there.
    void setItems(const QList<SealedItem> &items);
    void appendItems(const QList<SealedItem> &items);

    // Puts the item `id` at (x, y) percent of its page, together with every
    // item of its run when it is a continuous seal (see sameRun). Returns
    // the items whose position changed.
    QList<SealedItem> moveItem(int64_t id, double xPercentage, double yPercentage);

    std::optional<int64_t> selectedId() const { return m_selectedId; }
    // `fromPage`: the user pressed the seal on the page (the column then
    // does not scroll to it); otherwise the selection came from the list.
    void setSelectedId(std::optional<int64_t> id, bool fromPage);

    // The card caption: "3-5" for a continuous item with both pages,
    // "第N页" otherwise (0 when the page is missing).
    static QString caption(const SealedItem &item);
    // Items of one cross-page run move together: both continuous, same
    // seal, same first and last page.
    static bool sameRun(const SealedItem &a, const SealedItem &b);
    // The run a deletion removes: sameRun and the same document.
    static bool sameRunOfDocument(const SealedItem &a, const SealedItem &b);

signals:
    void selectionChanged(std::optional<int64_t> id, bool fromPage);
    // Positions changed (dragging, nudging); no rows were added or removed.
    void positionsChanged();

private:
    QList<SealedItem> m_items;
    std::optional<int64_t> m_selectedId;
};
