/*
 * Renders PDF pages on a worker thread and caches the results on the GUI thread.
 * PageRenderer::want() filters out requests already cached and hands the rest to the Worker, which
 * replaces its queue and aborts a render no longer wished for. The worker opens the document
 * itself, takes requests one at a time under a mutex and posts each finished image back with a
 * queued call to store(). store() puts it at the front of an LRU list indexed by a hash map keyed
 * on page and size, then evicts from the back until the byte budget holds.
 */
#include "ui/viewer/pagerenderer.h"

#include <poppler-qt6.h>

#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

class PageRenderer::Worker : public QThread {
public:
    Worker(PageRenderer *owner, const QString &path) : m_owner(owner), m_path(path) {}

    // Stop is set under the mutex so the waiting predicate sees it; the abort flag also ends a
    // render in progress early, and wait() joins the thread before members go away.
    ~Worker() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_queue.clear();
        }
        m_abort.store(true);
        m_wake.notify_all();
        wait();
    }

    void setWishes(const QList<RenderRequest> &requests)
    {
        {
            std::lock_guard lock(m_mutex);
            // The new list replaces the old one outright; requests absent from it are dropped
            // without being rendered.
            m_queue = requests;
            // A render in progress is aborted only when no new request matches both its page and
            // its pixel size.
            if (m_busy) {
                bool stillWanted = false;
                for (const RenderRequest &r : requests)
                    stillWanted |= r.pageIndex == m_current.pageIndex && r.pixelSize == m_current.pixelSize;
                if (!stillWanted)
                    m_abort.store(true);
            }
        }
        m_wake.notify_all();
    }

protected:
    void run() override
    {
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(m_path);
        // A document that fails to load or is locked is kept as null; its requests then give null
        // images and are skipped.
        if (document && !document->isLocked()) {
            document->setRenderHint(Poppler::Document::Antialiasing);
            document->setRenderHint(Poppler::Document::TextAntialiasing);
            document->setRenderHint(Poppler::Document::TextHinting);
            document->setPaperColor(Qt::white);
        } else {
            document.reset();
        }
        for (;;) {
            RenderRequest request;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_queue.isEmpty(); });
                if (m_stop)
                    return;
                request = m_queue.takeFirst();
                m_current = request;
                m_busy = true;
                // The flag is cleared for each new request, so an abort only ever hits the render
                // that was current when it was raised.
                m_abort.store(false);
            }
            QImage image;
            if (document) {
                std::unique_ptr<Poppler::Page> page = document->page(request.pageIndex);
                if (page) {
                    image = page->renderToImage(request.resolution, request.resolution, 0, 0,
                                                request.pixelSize.width(), request.pixelSize.height(),
                                                Poppler::Page::Rotate0, nullptr, nullptr, &Worker::shouldAbort,
                                                QVariant::fromValue(reinterpret_cast<quintptr>(this)));
                }
            }
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
            }
            // Aborted or failed renders post nothing, so the GUI thread never gets a partial
            // image.
            if (m_abort.load() || image.isNull())
                continue;
            // Scaling to the requested size keeps store()'s key, taken from the image size, equal
            // to the key want() checks.
            if (image.size() != request.pixelSize)
                image = image.scaled(request.pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Paper is opaque: the fastest format to paint, converted here rather than on every paint.
            image.convertTo(QImage::Format_RGB32);
            const int index = request.pageIndex;
            PageRenderer *owner = m_owner;
            // The call is queued to the owner's thread, so store() and the cache only ever run on
            // the GUI thread.
            QMetaObject::invokeMethod(owner, [owner, index, image] { owner->store(index, image); },
                                      Qt::QueuedConnection);
        }
    }

private:
    static bool shouldAbort(const QVariant &closure)
    {
        // The closure carries this worker's address as an integer, set by run().
        return reinterpret_cast<Worker *>(closure.value<quintptr>())->m_abort.load();
    }

    PageRenderer *m_owner;
    QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QList<RenderRequest> m_queue;
    RenderRequest m_current;
    bool m_busy = false;
    bool m_stop = false;
    std::atomic<bool> m_abort{false};
};

PageRenderer::PageRenderer(const QString &pdfPath, QObject *parent)
    : QObject(parent), m_worker(std::make_unique<Worker>(this, pdfPath))
{
    m_worker->start(QThread::LowPriority);
}

// Resetting here joins the worker thread before the cache members are destroyed.
PageRenderer::~PageRenderer()
{
    // Stop the thread while this object can still take its last results.
    m_worker.reset();
}

QImage PageRenderer::image(int pageIndex, const QSize &pixelSize)
{
    const auto found = m_index.find(Key{pageIndex, pixelSize.width(), pixelSize.height()});
    if (found == m_index.end())
        return {};
    // splice moves the entry to the front without copying, so lookup and marking as used take
    // constant time.
    m_lru.splice(m_lru.begin(), m_lru, found->second);
    return found->second->image;
}

QImage PageRenderer::anyImage(int pageIndex) const
{
    // Scans from most recently used, so the size returned is the one used last; order is left
    // untouched.
    for (const Cached &cached : m_lru) {
        if (cached.key.pageIndex == pageIndex)
            return cached.image;
    }
    return {};
}

void PageRenderer::want(const QList<RenderRequest> &requests)
{
    QList<RenderRequest> missing;
    for (const RenderRequest &r : requests) {
        if (!m_index.contains(Key{r.pageIndex, r.pixelSize.width(), r.pixelSize.height()}))
            missing.append(r);
    }
    // Called with the filtered list even when it is empty, which clears the queue and aborts the
    // current render.
    m_worker->setWishes(missing);
}

void PageRenderer::setCacheBudget(qint64 bytes)
{
    m_budget = bytes;
    evict();
}

void PageRenderer::store(int pageIndex, const QImage &image)
{
    const Key key{pageIndex, image.width(), image.height()};
    // A second result for the same page and size replaces the first, and the byte count is
    // corrected before the new one is added.
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_cachedBytes -= found->second->image.sizeInBytes();
        m_lru.erase(found->second);
        m_index.erase(found);
    }
    m_lru.push_front(Cached{key, image});
    m_index[key] = m_lru.begin();
    m_cachedBytes += image.sizeInBytes();
    ++m_rendered;
    evict();
    // Emitted after eviction, so the page just stored is always still cached when listeners ask
    // for it.
    emit pageReady(pageIndex);
}

void PageRenderer::evict()
{
    // The newest page always stays, whatever the budget.
    while (m_cachedBytes > m_budget && m_lru.size() > 1) {
        const Cached &oldest = m_lru.back();
        m_cachedBytes -= oldest.image.sizeInBytes();
        m_index.erase(oldest.key);
        m_lru.pop_back();
    }
}
