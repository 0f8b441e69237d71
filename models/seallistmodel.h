#pragma once

#include "store/records.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QList>

#include <cstdint>
#include <optional>

// The seal library shown in the main window's second tab, with what each
// row shows: thumbnail, name, certificate line, size line and badges. The
// certificates are the list loaded with the seals; a seal bound to an id
// that is not among them shows "证书: 未知". Main thread only (thumbnails
// are decoded on first use and kept until the list changes).
class SealListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,  // QString
        ThumbnailRole,                // QImage, at most 100 × 100 px; null when the file is no image
        CertificateLineRole,          // "证书: name" / "证书: 未知"; empty when not bound
        CertificateFoundRole,         // bool: the bound certificate exists
        SizeLineRole,                 // "尺寸: 124x124"
        BatchBadgeRole,               // bool: "批量章"
        ContinuousBadgeRole,          // bool: "批量骑缝章"
        SealIdRole,                   // qint64
    };

    explicit SealListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSeals(const QList<Seal> &seals, const QList<Certificate> &certificates);
    const QList<Seal> &seals() const { return m_seals; }
    Seal sealAt(int row) const { return m_seals.value(row); }
    // Row of the first seal with `id`, or -1.
    int rowOfId(int64_t id) const;
    // Removes every seal with `id`.
    void removeId(int64_t id);

    static QString sizeLine(const Seal &seal);
    // The certificate line and whether the certificate was found; nothing
    // for a seal not bound to a certificate.
    static std::optional<std::pair<QString, bool>> certificateLine(const Seal &seal,
                                                                    const QList<Certificate> &certificates);

private:
    QImage thumbnail(const Seal &seal) const;

    QList<Seal> m_seals;
    QList<Certificate> m_certificates;
    mutable QHash<QString, QImage> m_thumbnails; // by image path
};
