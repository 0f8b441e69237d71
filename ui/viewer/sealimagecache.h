#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Decoded seal images for the viewer's pictures, kept between paints.
//
// An entry is keyed by the file's path, size and modification time, so an
// image edited on disk is decoded afresh at the next paint. Images are
// decoded with the viewer's loader (engine/viewerimages.h) and kept at most
// kMaxSide pixels on their longer side; scaled copies for the sizes the
// screen asks for are kept as well. Both are bounded (least recently used
// entries go first). GUI thread only.
class SealImageCache {
public:
    static constexpr int kMaxSide = 2048;

    static SealImageCache &shared();

    // The seal image with near-white pixels made transparent (the page
    // overlays' picture), scaled smoothly to `pixelSize`; a null image when
    // the file cannot be read or decoded.
    QImage overlayImage(const QString &path, const QSize &pixelSize);
    // The seal image as decoded (no white removal), scaled to fit
    // `pixelSize` keeping its aspect: the thumbnails of cards and the seal
    // picker. Null when unreadable.
    QImage thumbnail(const QString &path, const QSize &pixelSize);

    void clear();

private:
    struct Entry {
        qint64 fileSize = -1;
        qint64 modified = 0;
        bool readable = false;
        QImage decoded;          // capped at kMaxSide
        QImage whiteRemoved;     // made on first use
        QHash<QString, QImage> scaled; // "o|w|h" / "t|w|h"
        quint64 lastUse = 0;
    };

    Entry *entryFor(const QString &path);
    // Overlay (white removed, stretched) or thumbnail (as decoded, fitted) copy.
    QImage scaledCopy(const QString &path, const QSize &pixelSize, bool overlay);
    void trim();

    QHash<QString, Entry> m_entries;
    quint64 m_clock = 0;
};
