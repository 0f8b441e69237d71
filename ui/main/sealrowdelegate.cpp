/*
 * Paints each seal row from SealListModel roles. The thumbnail, or a blue star when the image is
 * null, sits at the left. The badges are laid out from the right edge inward, and the name,
 * certificate line and size line fill the space between. Every row is kRowHeight tall at the
 * view's width. The painter state is saved and restored around all of the drawing.
 */
#include "ui/main/sealrowdelegate.h"

#include "models/seallistmodel.h"
#include "ui/main/rowpainting.h"

#include <QPainter>

QSize SealRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void SealRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    RowPainting::background(painter, option);

    // The thumbnail box is 50 × 50, 14 px in from the row's left, and centred vertically.
    const QRect thumbRect(option.rect.left() + 14, option.rect.center().y() - 25, 50, 50);
    const QImage thumbnail = index.data(SealListModel::ThumbnailRole).value<QImage>();
    if (thumbnail.isNull()) {
        RowPainting::symbol(painter, thumbRect, QStringLiteral("star.fill"), QColor(0, 122, 255));
    } else {
        // The image is scaled to fit, keeping its aspect ratio. The +1 makes up for QRect::center
        // rounding down. For example, a 200 × 100 image becomes 50 × 25 and starts 13 px below the
        // box top, leaving 12 px free at the bottom.
        const QSize fitted = thumbnail.size().scaled(thumbRect.size(), Qt::KeepAspectRatio);
        const QRect target(thumbRect.center().x() - fitted.width() / 2 + 1,
                           thumbRect.center().y() - fitted.height() / 2 + 1, fitted.width(), fitted.height());
        painter->drawImage(target, thumbnail);
    }

    // Badges at the right edge, "批量章" first (leftmost).
    QList<std::pair<QString, QColor>> badges;
    if (index.data(SealListModel::BatchBadgeRole).toBool())
        badges.append({QStringLiteral("批量章"), QColor(0, 122, 255)});
    if (index.data(SealListModel::ContinuousBadgeRole).toBool())
        badges.append({QStringLiteral("批量骑缝章"), QColor(255, 149, 0)});
    int right = option.rect.right() - 12;
    QFont badgeFont = option.font;
    badgeFont.setPointSizeF(badgeFont.pointSizeF() * 0.85);
    const QFontMetrics badgeMetrics(badgeFont);
    // The badges are walked in reverse, so the last one sits at the right edge and the first ends
    // leftmost. Each is text width + 14 wide and 20 tall, with 6 px gaps. Afterwards, right lies 6
    // px left of the leftmost badge.
    for (auto it = badges.crbegin(); it != badges.crend(); ++it) {
        const int w = badgeMetrics.horizontalAdvance(it->first) + 14;
        const QRect badge(right - w, option.rect.center().y() - 10, w, 20);
        RowPainting::badge(painter, badge, it->first, it->second, badgeFont);
        right = badge.left() - 6;
    }

    // The text runs from 14 px past the thumbnail to 6 px before `right`. With no badges, right is
    // 12 px in from the row's right edge.
    QRect textRect(thumbRect.right() + 14, option.rect.top() + 6, right - thumbRect.right() - 20,
                   option.rect.height() - 12);
    const QString certificateLine = index.data(SealListModel::CertificateLineRole).toString();
    QStringList lines;
    QList<QColor> colours;
    // The certificate line is drawn only when the model gives text for it: green when the
    // certificate is found, red otherwise. The size line always comes last, in the placeholder
    // colour.
    if (!certificateLine.isEmpty()) {
        lines << certificateLine;
        colours << (index.data(SealListModel::CertificateFoundRole).toBool() ? QColor(40, 160, 70) : QColor(220, 40, 40));
    }
    lines << index.data(SealListModel::SizeLineRole).toString();
    colours << option.palette.color(QPalette::PlaceholderText);
    RowPainting::titleAndLines(painter, textRect, index.data(SealListModel::NameRole).toString(), lines, colours, option);
    painter->restore();
}
