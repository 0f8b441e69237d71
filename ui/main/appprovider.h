#pragma once

#include "store/records.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <optional>

// The one shared, observable state of the application: the seal library as
// the main window last loaded it, read by the viewer and its seal picker.
// GUI thread only.
class AppProvider : public QObject {
    Q_OBJECT
public:
    // The single instance, made on first use.
    static AppProvider &shared();

    // Any object may be made on its own (tests); shared() is the one the
    // windows use.
    explicit AppProvider(QObject *parent = nullptr);

    const QList<Seal> &seals() const { return m_seals; }
    // Replaces the list and emits sealsChanged() (on every assignment, also
    // when the list is equal to the previous one).
    void setSeals(const QList<Seal> &seals);
    // The first seal with `id`, or nothing.
    std::optional<Seal> getSealById(int64_t id) const;

signals:
    void sealsChanged();

private:
    QList<Seal> m_seals;
};
