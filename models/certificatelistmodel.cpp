/*
 * Item model over a copy of a certificate list: setCertificates resets the model around the swap,
 * and rows, lookups and roles all read that copy.
 */
#include "models/certificatelistmodel.h"

CertificateListModel::CertificateListModel(QObject *parent) : QAbstractListModel(parent) {}

void CertificateListModel::setCertificates(const QList<Certificate> &certificates)
{
    beginResetModel();
    m_certificates = certificates;
    endResetModel();
}

std::optional<Certificate> CertificateListModel::certificateAt(int row) const
{
    // Out-of-range rows, negatives included, give nullopt rather than reaching at().
    if (row < 0 || row >= m_certificates.size())
        return std::nullopt;
    return m_certificates.at(row);
}

int CertificateListModel::rowOf(int64_t id) const
{
    // Linear scan; with duplicate ids the first row wins.
    for (int row = 0; row < m_certificates.size(); ++row) {
        if (m_certificates.at(row).id == id)
            return row;
    }
    return -1;
}

int CertificateListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_certificates.size());
}

QVariant CertificateListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of other models or with a parent before at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Certificate &certificate = m_certificates.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return certificate.name;
    case Qt::ToolTipRole:
    case PathRole:
        return certificate.path;
    case IdRole:
        return QVariant::fromValue<qint64>(certificate.id);
    case IsDefaultRole:
        return certificate.isDefault;
    default:
        return {};
    }
}

QHash<int, QByteArray> CertificateListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    // Adds the custom roles to Qt's default names, so display, toolTip and the rest stay reachable
    // by name.
    names.insert(IdRole, "certificateId");
    names.insert(PathRole, "path");
    names.insert(IsDefaultRole, "isDefault");
    return names;
}
