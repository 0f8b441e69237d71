#pragma once

#include "store/records.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <cstdint>

// The working list of documents shown in the main window's first tab, with
// the set of ticked documents (by id). Qt::CheckStateRole is the tick; a
// row's check state can be toggled with setData. Main thread only.
class DocumentListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        FileNameRole = Qt::UserRole + 1, // QString
        DetailRole,                      // "大小: 1.0 KB  页数: 3"
        PathRole,                        // QString
    };

    explicit DocumentListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list; ticks of documents no longer present are dropped.
    void setDocuments(const QList<PdfFile> &documents);
    // Adds documents at the end, in the given order.
    void append(const QList<PdfFile> &documents);
    const QList<PdfFile> &documents() const { return m_documents; }
    PdfFile documentAt(int row) const { return m_documents.value(row); }

    // Ticks or unticks the document of `row`.
    void toggleTicked(int row);
    bool isTicked(int row) const;
    // The ticked documents in list order.
    QList<PdfFile> tickedDocuments() const;
    int tickedCount() const { return int(m_ticked.size()); }
    // Removes the ticked documents (the rest keep their order) and clears the ticks.
    void removeTicked();

signals:
    void tickedChanged();

private:
    QList<PdfFile> m_documents;
    QSet<int64_t> m_ticked;
};
