/*
 * Holds the placed items of one document as a flat list model. The selected item is kept as an id
 * rather than a row, so a reset does not lose it. moveItem() moves one item, or, for a continuous
 * item with both pages set, every item of the same run. It returns only the items whose position
 * actually changed, for the caller to store. setSelectedId() repaints the old and new rows and
 * reports the new selection together with where it came from.
 */
#include "ui/viewer/sealeditemsmodel.h"

SealedItemsModel::SealedItemsModel(QObject *parent) : QAbstractListModel(parent) {}

int SealedItemsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SealedItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const SealedItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return caption(item);
    case ItemIdRole:
        return QVariant::fromValue<qint64>(item.id);
    case IsContinuousRole:
        return item.isContinuous;
    case IsSelectedRole:
        return m_selectedId && *m_selectedId == item.id;
    default:
        return {};
    }
}

const SealedItem *SealedItemsModel::item(int64_t id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_items.at(row);
}

int SealedItemsModel::rowOf(int64_t id) const
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id == id)
            return row;
    }
    return -1;
}

void SealedItemsModel::setItems(const QList<SealedItem> &items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
    // A selected item that is gone after the reset is unselected, which also emits
    // selectionChanged.
    if (m_selectedId && rowOf(*m_selectedId) < 0)
        setSelectedId(std::nullopt, false);
}

void SealedItemsModel::appendItems(const QList<SealedItem> &items)
{
    if (items.isEmpty())
        return;
    // With 3 items and 2 appended, rows 3..4 are announced.
    beginInsertRows({}, int(m_items.size()), int(m_items.size() + items.size() - 1));
    m_items.append(items);
    endInsertRows();
}

QList<SealedItem> SealedItemsModel::moveItem(int64_t id, double xPercentage, double yPercentage)
{
    const int row = rowOf(id);
    if (row < 0)
        return {};
    const SealedItem moved = m_items.at(row);
    // Without both pages a continuous item is moved alone, by id.
    const bool wholeRun = moved.isContinuous && moved.startPage && moved.endPage;
    QList<SealedItem> changed;
    for (SealedItem &item : m_items) {
        const bool target = wholeRun ? sameRun(item, moved) : item.id == id;
        // Items already at the target are skipped, so a drag that ends where it began returns an
        // empty list and emits nothing.
        if (!target || (item.xPercentage == xPercentage && item.yPercentage == yPercentage))
            continue;
        item.xPercentage = xPercentage;
        item.yPercentage = yPercentage;
        changed.append(item);
    }
    if (!changed.isEmpty())
        emit positionsChanged();
    return changed;
}

void SealedItemsModel::setSelectedId(std::optional<int64_t> id, bool fromPage)
{
    const std::optional<int64_t> previous = m_selectedId;
    m_selectedId = id;
    // Both the old and the new row are repainted. An unset id, or an id with no row, is skipped.
    // selectionChanged is emitted even when the id is unchanged.
    for (const std::optional<int64_t> &changed : {previous, id}) {
        const int row = changed ? rowOf(*changed) : -1;
        if (row >= 0)
            emit dataChanged(index(row), index(row), {IsSelectedRole});
    }
    emit selectionChanged(id, fromPage);
}

QString SealedItemsModel::caption(const SealedItem &item)
{
    if (item.isContinuous && item.startPage && item.endPage)
        return QStringLiteral("%1-%2").arg(*item.startPage).arg(*item.endPage);
    // An item without a page number reads "第0页".
    return QStringLiteral("第%1页").arg(item.pageNumber.value_or(0));
}

bool SealedItemsModel::sameRun(const SealedItem &a, const SealedItem &b)
{
    // Runs are matched by seal and page range, not by id or document. sameRunOfDocument adds the
    // path check.
    return a.isContinuous && b.isContinuous && a.sealId == b.sealId && a.startPage == b.startPage &&
           a.endPage == b.endPage;
}

bool SealedItemsModel::sameRunOfDocument(const SealedItem &a, const SealedItem &b)
{
    return sameRun(a, b) && a.pdfPath == b.pdfPath;
}
