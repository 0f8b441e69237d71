#pragma once

#include "store/records.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

// The certificate list of the certificate screens: one row per Certificate
// in the order given (the store's: default first, then newest first). The
// display text is the certificate's name; the path is the tool tip. Lists
// are re-read from the store after every change, so setCertificates()
// replaces the whole list. GUI thread (like every item model).
class CertificateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // qint64
        PathRole,                  // QString
        IsDefaultRole,             // bool
    };

    explicit CertificateListModel(QObject *parent = nullptr);

    void setCertificates(const QList<Certificate> &certificates);
    const QList<Certificate> &certificates() const { return m_certificates; }
    // The certificate of `row`, nothing when the row does not exist.
    std::optional<Certificate> certificateAt(int row) const;
    // The row of the certificate with `id`, -1 when absent.
    int rowOf(int64_t id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Certificate> m_certificates;
};
