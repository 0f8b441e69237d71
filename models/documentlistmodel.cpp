/*
 * Item model of documents whose ticks are kept as a set of document ids, not per row. A tick
 * therefore survives a list reload, and every row with that id shows it. The check state is read
 * and written through Qt::CheckStateRole; toggleTicked goes through setData, and tickedChanged
 * fires whenever the set of ticked ids changes.
 */
#include "models/documentlistmodel.h"

#include "models/formatfilesize.h"

DocumentListModel::DocumentListModel(QObject *parent) : QAbstractListModel(parent) {}

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_documents.size());
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PdfFile &file = m_documents.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FileNameRole:
        return file.fileName;
    case DetailRole:
        // Example: 2048 bytes and 3 pages give "大小: 2.0 KB    页数: 3".
        return QStringLiteral("大小: ") + formatFileSize(file.fileSize) + QStringLiteral("    页数: ") +
               QString::number(file.pageCount);
    case PathRole:
    case Qt::ToolTipRole:
        return file.path;
    case Qt::CheckStateRole:
        return m_ticked.contains(file.id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool DocumentListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int64_t id = m_documents.at(index.row()).id;
    // Any value but Qt::Checked, PartiallyChecked included, counts as unticked.
    const bool tick = value.toInt() == Qt::Checked;
    // Already in the requested state: reports success without emitting anything.
    if (tick == m_ticked.contains(id))
        return true;
    if (tick)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    // Documents share a tick when they share an id (an import and its
    // stored row never coexist, but keep every row showing the truth).
    for (int row = 0; row < m_documents.size(); ++row)
        if (m_documents.at(row).id == id)
            emit dataChanged(this->index(row), this->index(row), {Qt::CheckStateRole});
    emit tickedChanged();
    return true;
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid row can be ticked by the view; the root gets no flags.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

QHash<int, QByteArray> DocumentListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(FileNameRole, "fileName");
    names.insert(DetailRole, "detail");
    names.insert(PathRole, "path");
    return names;
}

void DocumentListModel::setDocuments(const QList<PdfFile> &documents)
{
    beginResetModel();
    m_documents = documents;
    QSet<int64_t> present;
    for (const PdfFile &file : m_documents)
        present.insert(file.id);
    const qsizetype before = m_ticked.size();
    // Drops ticks whose id is no longer listed; tickedChanged is sent after the reset only when
    // that removed some.
    m_ticked.intersect(present);
    endResetModel();
    if (m_ticked.size() != before)
        emit tickedChanged();
}

void DocumentListModel::append(const QList<PdfFile> &documents)
{
    if (documents.isEmpty())
        return;
    // Example: with 5 rows, appending 2 announces rows 5 to 6. Ticks are left as they are, so an
    // appended document whose id is already ticked shows as ticked.
    beginInsertRows({}, int(m_documents.size()), int(m_documents.size() + documents.size() - 1));
    m_documents.append(documents);
    endInsertRows();
}

void DocumentListModel::toggleTicked(int row)
{
    const QModelIndex i = index(row);
    // An out-of-range row gives an invalid index, which setData rejects, so nothing changes.
    setData(i, isTicked(row) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool DocumentListModel::isTicked(int row) const
{
    return row >= 0 && row < m_documents.size() && m_ticked.contains(m_documents.at(row).id);
}

QList<PdfFile> DocumentListModel::tickedDocuments() const
{
    QList<PdfFile> ticked;
    for (const PdfFile &file : m_documents)
        if (m_ticked.contains(file.id))
            ticked.append(file);
    return ticked;
}

void DocumentListModel::removeTicked()
{
    // From the end, so the rows still to remove keep their numbers.
    for (int row = int(m_documents.size()) - 1; row >= 0; --row) {
        if (!m_ticked.contains(m_documents.at(row).id))
            continue;
        beginRemoveRows({}, row, row);
        m_documents.removeAt(row);
        endRemoveRows();
    }
    // Ticks are by id, so every row sharing a ticked id is gone; the signal is sent only if
    // anything was ticked.
    if (!m_ticked.isEmpty()) {
        m_ticked.clear();
        emit tickedChanged();
    }
}
