#pragma once

#include "store/records.h"

#include <QHash>
#include <QList>

#include <condition_variable>
#include <mutex>
#include <thread>

// Stores the positions of moved seals (DatabaseManager::updateSealedItem)
// on a thread of its own, so that releasing the drag of a cross-page run
// over hundreds of pages never holds up the window: the store re-opens the
// database for every item it updates, which costs milliseconds each.
//
// Writes keep their order per item; a newer position of an item replaces
// one not yet written. An item whose write fails stays pending and is tried
// again by flush(). The destructor flushes.
//
// write(), pending() and flush(): any thread (the viewer calls them on the
// GUI thread).
class PositionWriter {
public:
    PositionWriter();
    ~PositionWriter();
    PositionWriter(const PositionWriter &) = delete;
    PositionWriter &operator=(const PositionWriter &) = delete;

    void write(const QList<SealedItem> &items);
    // Items whose position the store may not have yet, by id.
    QHash<int64_t, SealedItem> pending() const;
    // Returns once everything queued so far is written (failed writes are
    // tried once more); true when nothing is left pending.
    bool flush();

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QHash<int64_t, SealedItem> m_queued;   // not taken by the thread yet
    QHash<int64_t, SealedItem> m_inFlight; // being written
    QHash<int64_t, SealedItem> m_failed;
    bool m_stop = false;
    std::thread m_thread;
};
