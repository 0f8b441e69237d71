#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <list>
#include <memory>
#include <unordered_map>

// One page image the viewer wants: page `pageIndex` (0-based) rendered as
// the reader sees it (crop box, /Rotate) at `resolution` dots per inch,
// exactly `pixelSize` device pixels.
struct RenderRequest {
    int pageIndex = 0;
    QSize pixelSize;
    double resolution = 72.0;
};

// Renders pages of one PDF with Poppler on a thread of its own and keeps
// the results in a cache bounded by bytes (least recently used pages go
// first). The GUI thread says which pages it wants, most wanted first;
// a wish that is no longer wanted is dropped, and a render under way for it
// is aborted. Finished pages arrive through pageReady() on the GUI thread.
//
// All public functions: GUI thread.
class PageRenderer : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultBudget = 96ll * 1024 * 1024;

    explicit PageRenderer(const QString &pdfPath, QObject *parent = nullptr);
    ~PageRenderer() override;

    // The cached image of the page at exactly `pixelSize` (marked as just
    // used), or a null image.
    QImage image(int pageIndex, const QSize &pixelSize);
    // Some cached image of the page at another size (a stand-in while the
    // right one renders), or a null image.
    QImage anyImage(int pageIndex) const;

    // Replaces the wished-for pages; pages already cached at their size are
    // left out.
    void want(const QList<RenderRequest> &requests);

    void setCacheBudget(qint64 bytes);
    qint64 cachedBytes() const { return m_cachedBytes; }
    // How many renders finished since the renderer was made (for benchmarks).
    int renderedCount() const { return m_rendered; }

signals:
    void pageReady(int pageIndex);

private:
    class Worker;
    struct Key {
        int pageIndex;
        int width;
        int height;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const noexcept
        {
            return (size_t(k.pageIndex) * 1000003u) ^ (size_t(k.width) << 20) ^ size_t(k.height);
        }
    };
    struct Cached {
        Key key;
        QImage image;
    };

    void store(int pageIndex, const QImage &image);
    void evict();

    std::unique_ptr<Worker> m_worker;
    std::list<Cached> m_lru; // most recent first
    std::unordered_map<Key, std::list<Cached>::iterator, KeyHash> m_index;
    qint64 m_cachedBytes = 0;
    qint64 m_budget = kDefaultBudget;
    int m_rendered = 0;
};
