/*
 * Serves the seal library to views: each row is one Seal from the list given to setSeals(), and
 * data() turns that Seal into role values, looking up its bound certificate in the list passed
 * along with the seals. Thumbnails are decoded lazily inside data() and cached by image path in a
 * mutable hash, which setSeals() empties so the cache never outlives the list it was built for.
 * setSeals() replaces everything through a model reset, while removeId() drops matching rows one
 * at a time with row-removal signals.
 */
#include "models/seallistmodel.h"

#include <QImageReader>

namespace {
// Thumbnails are drawn 50 × 50 points; twice that keeps them sharp on HiDPI screens.
constexpr int kThumbnailPixels = 100;
} // namespace

SealListModel::SealListModel(QObject *parent) : QAbstractListModel(parent) {}

int SealListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : int(m_seals.size());
}

QVariant SealListModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside 0..rowCount()-1 and indexes from another level, so at() below never
    // goes out of range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Seal &seal = m_seals.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return seal.name;
    case Qt::ToolTipRole:
        return seal.path;
    case ThumbnailRole:
        return thumbnail(seal);
    case CertificateLineRole:
    // Both roles come from one lookup: an unbound seal gives an empty string and false, and an id
    // missing from the list gives "证书: 未知" and false.
    case CertificateFoundRole: {
        const auto line = certificateLine(seal, m_certificates);
        if (!line)
            return role == CertificateLineRole ? QVariant(QString()) : QVariant(false);
        return role == CertificateLineRole ? QVariant(line->first) : QVariant(line->second);
    }
    case SizeLineRole:
        return sizeLine(seal);
    case BatchBadgeRole:
        return seal.batchSeal;
    case ContinuousBadgeRole:
        return seal.continuousBatchSeal;
    case SealIdRole:
        return qint64(seal.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> SealListModel::roleNames() const
{
    // Starts from the base names so "display" and the other standard roles stay reachable from QML
    // next to the custom ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(ThumbnailRole, "thumbnail");
    names.insert(CertificateLineRole, "certificateLine");
    names.insert(CertificateFoundRole, "certificateFound");
    names.insert(SizeLineRole, "sizeLine");
    names.insert(BatchBadgeRole, "batchBadge");
    names.insert(ContinuousBadgeRole, "continuousBadge");
    names.insert(SealIdRole, "sealId");
    return names;
}

void SealListModel::setSeals(const QList<Seal> &seals, const QList<Certificate> &certificates)
{
    beginResetModel();
    m_seals = seals;
    m_certificates = certificates;
    // An edited seal may point at a new image, or the file may have changed.
    m_thumbnails.clear();
    endResetModel();
}

int SealListModel::rowOfId(int64_t id) const
{
    // Linear scan in row order, so with duplicate ids the lowest row wins.
    for (int row = 0; row < m_seals.size(); ++row)
        if (m_seals.at(row).id == id)
            return row;
    return -1;
}

void SealListModel::removeId(int64_t id)
{
    // Walks backwards so removing a row does not shift the rows still to be checked; each removal
    // is announced on its own.
    for (int row = int(m_seals.size()) - 1; row >= 0; --row) {
        if (m_seals.at(row).id != id)
            continue;
        beginRemoveRows({}, row, row);
        m_seals.removeAt(row);
        endRemoveRows();
    }
}

QString SealListModel::sizeLine(const Seal &seal)
{
    // The whole part of each size (124.6 shows as 124).
    return QStringLiteral("尺寸: %1x%2").arg(qint64(seal.width)).arg(qint64(seal.height));
}

std::optional<std::pair<QString, bool>> SealListModel::certificateLine(const Seal &seal,
                                                                        const QList<Certificate> &certificates)
{
    // Ids of zero or below mean "not bound", which callers see as no line at all.
    if (seal.certificateId <= 0)
        return std::nullopt;
    // The first certificate with a matching id is used.
    for (const Certificate &certificate : certificates)
        if (certificate.id == seal.certificateId)
            return std::make_pair(QStringLiteral("证书: ") + certificate.name, true);
    return std::make_pair(QStringLiteral("证书: 未知"), false);
}

QImage SealListModel::thumbnail(const Seal &seal) const
{
    // Keyed by path, so seals sharing one image share one decode; a failed read is cached too (as
    // a null image) and is not retried until setSeals().
    auto cached = m_thumbnails.constFind(seal.path);
    if (cached != m_thumbnails.constEnd())
        return *cached;
    QImageReader reader(seal.path);
    // Applies the orientation stored in the image metadata, so a rotated scan shows upright.
    reader.setAutoTransform(true);
    QImage image;
    if (reader.canRead()) {
        // Scale while decoding when the reader can: a seal scanned at 4000 px
        // should not be decoded whole for a 50-point thumbnail.
        const QSize full = reader.size();
        // Only larger images are shrunk, keeping the aspect ratio: 4000 × 2000 becomes 100 × 50,
        // while 80 × 60 stays as it is.
        if (full.isValid() && (full.width() > kThumbnailPixels || full.height() > kThumbnailPixels))
            reader.setScaledSize(full.scaled(kThumbnailPixels, kThumbnailPixels, Qt::KeepAspectRatio));
        image = reader.read();
        // Catches readers that ignored setScaledSize() and returned the full image.
        if (!image.isNull() && (image.width() > kThumbnailPixels || image.height() > kThumbnailPixels))
            image = image.scaled(kThumbnailPixels, kThumbnailPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_thumbnails.insert(seal.path, image);
    return image;
}
