/*
 * Holds the process-wide seal list. setSeals replaces the list and signals the change, and
 * getSealById scans it in order and returns a copy of the first match.
 */
#include "ui/main/appprovider.h"

AppProvider &AppProvider::shared()
{
    static AppProvider *instance = new AppProvider; // lives as long as the process
    return *instance;
}

AppProvider::AppProvider(QObject *parent) : QObject(parent) {}

void AppProvider::setSeals(const QList<Seal> &seals)
{
    m_seals = seals;
    emit sealsChanged();
}

std::optional<Seal> AppProvider::getSealById(int64_t id) const
{
    for (const Seal &seal : m_seals)
        if (seal.id == id)
            return seal;
    return std::nullopt;
}
