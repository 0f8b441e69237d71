/*
 * Moves the positions of dragged seals to the store on a thread of its own, keeping three maps
 * under one mutex: positions queued but not taken yet, the batch being written, and positions
 * whose write failed. write() fills the queue and wakes the thread. run() takes the whole queue at
 * once, writes it with the lock released, then files failures and signals idle. flush() waits for
 * that idle signal, queues the failures once more and waits again.
 */
#include "ui/viewer/positionwriter.h"

#include "store/databasemanager.h"

PositionWriter::PositionWriter() : m_thread([this] { run(); }) {}

PositionWriter::~PositionWriter()
{
    // Flushing before setting m_stop gets queued and retried positions written before the thread
    // is told to end.
    flush();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void PositionWriter::write(const QList<SealedItem> &items)
{
    if (items.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        for (const SealedItem &item : items) {
            m_queued.insert(item.id, item);
            // A fresh position drops an older failure of the same item, so flush() never retries
            // the stale one.
            m_failed.remove(item.id);
        }
    }
    m_wake.notify_all();
}

QHash<int64_t, SealedItem> PositionWriter::pending() const
{
    std::lock_guard lock(m_mutex);
    // Later inserts overwrite earlier ones, so an item's newest position wins: queued over
    // in-flight over failed.
    QHash<int64_t, SealedItem> all = m_failed;
    all.insert(m_inFlight);
    all.insert(m_queued);
    return all;
}

bool PositionWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queued.isEmpty() && m_inFlight.isEmpty(); });
    if (m_failed.isEmpty())
        return true;
    m_queued = std::exchange(m_failed, {});
    m_wake.notify_all();
    m_idle.wait(lock, [this] { return m_queued.isEmpty() && m_inFlight.isEmpty(); });
    return m_failed.isEmpty();
}

void PositionWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queued.isEmpty(); });
        if (m_queued.isEmpty() && m_stop)
            return;
        // Taking the whole queue lets write() keep queueing while this batch is written unlocked.
        m_inFlight = std::exchange(m_queued, {});
        const QList<SealedItem> batch = m_inFlight.values();
        lock.unlock();
        // One transaction for the whole batch (a moved run is one item per page).
        QList<SealedItem> failed;
        if (batch.size() == 1) {
            if (!DatabaseManager::shared().updateSealedItem(batch.first()))
                failed = batch;
        } else if (!batch.isEmpty() && !DatabaseManager::shared().updateSealedItems(batch)) {
            failed = batch;
        }
        lock.lock();
        for (const SealedItem &item : std::as_const(failed)) {
            // A newer position queued meanwhile supersedes the failed one.
            if (!m_queued.contains(item.id))
                m_failed.insert(item.id, item);
        }
        m_inFlight.clear();
        m_idle.notify_all();
    }
}
