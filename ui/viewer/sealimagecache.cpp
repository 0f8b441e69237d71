/*
 * Serves scaled seal pictures from one process-wide cache. scaledCopy asks entryFor for the path's
 * entry, then looks up or builds a scaled copy stored under a key made of its kind and pixel size.
 * entryFor decodes the file again whenever its size or modification time differs from the recorded
 * values. Each entry gets a use stamp from a shared counter, so trim can drop the least recently
 * used entries once more than 48 are held. An entry's scaled copies are all dropped together when
 * 12 have piled up.
 */
#include "ui/viewer/sealimagecache.h"

#include "engine/viewerimages.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kMaxEntries = 48;
constexpr int kMaxScaledPerEntry = 12;

QString scaledKey(char kind, const QSize &size)
{
    return QStringLiteral("%1|%2|%3").arg(QLatin1Char(kind)).arg(size.width()).arg(size.height());
}

} // namespace

SealImageCache &SealImageCache::shared()
{
    static SealImageCache cache;
    return cache;
}

SealImageCache::Entry *SealImageCache::entryFor(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const QFileInfo info(path);
    // A missing file is recorded as size -1 and time 0. It gets an entry that is never readable,
    // and that entry is rebuilt once the file appears because the size then differs.
    const qint64 size = info.exists() ? info.size() : -1;
    const qint64 modified = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
    auto it = m_entries.find(path);
    // A changed size or time replaces the whole entry. The old white-removed image and all old
    // scaled copies go with it.
    if (it == m_entries.end() || it->fileSize != size || it->modified != modified) {
        Entry entry;
        entry.fileSize = size;
        entry.modified = modified;
        if (size >= 0) {
            if (auto image = loadPreviewImage(path)) {
                QImage decoded = *image;
                // Only the longer side is capped, keeping the aspect ratio: for example, 4000×3000
                // becomes 2048×1536.
                if (std::max(decoded.width(), decoded.height()) > kMaxSide)
                    decoded = decoded.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                entry.decoded = decoded;
                entry.readable = !decoded.isNull();
            }
        }
        it = m_entries.insert(path, entry);
        trim();
        it = m_entries.find(path);
    }
    it->lastUse = ++m_clock;
    return &*it;
}

void SealImageCache::trim()
{
    while (m_entries.size() > kMaxEntries) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry &a, const Entry &b) { return a.lastUse < b.lastUse; });
        m_entries.erase(oldest);
    }
}

QImage SealImageCache::scaledCopy(const QString &path, const QSize &pixelSize, bool overlay)
{
    Entry *entry = entryFor(path);
    if (!entry || !entry->readable || pixelSize.isEmpty())
        return {};
    // For example, an overlay of 100×80 device pixels is stored under "o|100|80". A thumbnail of
    // the same size is stored separately under "t|100|80".
    const QString key = scaledKey(overlay ? 'o' : 't', pixelSize);
    if (const auto found = entry->scaled.constFind(key); found != entry->scaled.constEnd())
        return *found;
    // When the limit is reached, every cached size of this entry is discarded, not just one. The
    // new copy then starts a fresh set.
    if (entry->scaled.size() >= kMaxScaledPerEntry)
        entry->scaled.clear();
    QImage scaled;
    if (overlay) {
        // The white-removed image is built once per decoded image and shared by every overlay
        // size. If the conversion returns null, the plain decoded image is used, so an overlay is
        // still drawn, just with its white kept.
        if (entry->whiteRemoved.isNull()) {
            entry->whiteRemoved = makeWhiteBackgroundTransparent(entry->decoded);
            if (entry->whiteRemoved.isNull())
                entry->whiteRemoved = entry->decoded;
        }
        // Overlays are stretched to exactly the requested rectangle and converted to premultiplied
        // ARGB for painting.
        scaled = entry->whiteRemoved.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        // Thumbnails are fitted inside the requested size: for example, 400×200 asked at 44×44
        // gives 44×22.
        scaled = entry->decoded.scaled(pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    entry->scaled.insert(key, scaled);
    return scaled;
}

QImage SealImageCache::overlayImage(const QString &path, const QSize &pixelSize)
{
    return scaledCopy(path, pixelSize, true);
}

QImage SealImageCache::thumbnail(const QString &path, const QSize &pixelSize)
{
    return scaledCopy(path, pixelSize, false);
}

void SealImageCache::clear() { m_entries.clear(); }
