#pragma once

// Records and checks shared by the stamping pass and batch-mode tests.

#include "engine/outputfiles.h"
#include "platform/folders.h"
#include "store/records.h"
#include "support/pdftools.h"
#include "support/recordbuilders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

inline Seal sealRecord(int64_t id, const QString &path, const QString &name = QStringLiteral("seal"))
{
    Seal seal;
    seal.id = id;
    seal.name = name;
    seal.path = path;
    return seal;
}

inline SealedItem placedItem(int64_t id, int64_t sealId, int page, double x, double y, double rotation = 0)
{
    SealedItem item = placed(sealId, page, x, y, rotation);
    item.id = id;
    return item;
}

inline PdfFile pdfRecord(const QString &path)
{
    PdfFile file;
    file.id = 1;
    file.path = path;
    file.fileName = QFileInfo(path).fileName();
    return file;
}

inline QString outputFolder() { return Folders::desktop() + QStringLiteral("/Tessaro盖章文件"); }

// Pixel of a page rendered at 72 dpi, at a display-space point (y up).
inline QRgb pixelAt(const QImage &page, double x, double y)
{
    return page.pixel(int(x), int(page.height() - y));
}

// True when some pixel of the display-space rectangle is reddish.
inline bool anyReddish(const QImage &page, const QRectF &rect)
{
    for (int y = int(rect.top()); y < int(rect.bottom()); ++y)
        for (int x = int(rect.left()); x < int(rect.right()); ++x)
            if (x >= 0 && x < page.width() && y >= 0 && y < page.height() && isReddish(pixelAt(page, x, y)))
                return true;
    return false;
}

// The seal image as drawn whole at `size` points (72 dpi) on white paper.
inline QImage sealOnWhite(const QString &sealPath, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), QImage(sealPath));
    return out;
}

// Share of pixels whose colour class (red, blue, other) agrees.
inline double colourAgreement(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    auto cls = [](QRgb c) { return isReddish(c) ? 1 : isBluish(c) ? 2 : 0; };
    qint64 same = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            same += cls(a.pixel(x, y)) == cls(b.pixel(x, y));
    return double(same) / double(a.width() * a.height());
}

// Files in `folder` whose names start with `prefix`.
inline QStringList filesStartingWith(const QString &folder, const QString &prefix)
{
    return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

// A PDF whose xref offsets all point `shift` bytes past their objects: damage
// QPDF repairs by scanning the file.
inline QString makeRepairablePdf(const QString &path, int pageCount, const FixtureOptions &options = {},
                                 int shift = 3)
{
    makeA4Pdf(path, pageCount, options);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray data = file.readAll();
    file.close();
    const qsizetype xref = data.lastIndexOf("\nxref");
    const QString table = QString::fromLatin1(data.mid(xref));
    static const QRegularExpression entry(QStringLiteral("(\\d{10}) 00000 n"));
    QString shifted;
    qsizetype last = 0;
    for (auto it = entry.globalMatch(table); it.hasNext();) {
        const auto m = it.next();
        shifted += table.mid(last, m.capturedStart() - last);
        shifted += QStringLiteral("%1 00000 n").arg(m.captured(1).toLongLong() + shift, 10, 10, QLatin1Char('0'));
        last = m.capturedEnd();
    }
    shifted += table.mid(last);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(data.left(xref) + shifted.toLatin1());
    return path;
}
