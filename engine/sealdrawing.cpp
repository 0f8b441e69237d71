#include "engine/sealdrawing.h"

#include "engine/logformat.h"

#include <QHashFunctions>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

int toPage(qint64 value) { return int(std::clamp<qint64>(value, INT_MIN / 2, INT_MAX / 2)); }

} // namespace

SeededRandom::SeededRandom(const QString &seedText)
{
    // srand48(seed): the high 32 bits of the state are the seed, the low 16
    // bits are 0x330E.
    const quint32 seed = quint32(qHash(seedText, 0));
    m_state[0] = 0x330E;
    m_state[1] = quint16(seed & 0xFFFF);
    m_state[2] = quint16(seed >> 16);
}

double SeededRandom::next() { return erand48(m_state); }

SealDrawing::SealDrawing(OverlayDocument &document, int pageCount, const QList<Seal> &seals,
                         bool batchMode, qint64 runSeconds)
    : m_document(document), m_pageCount(pageCount), m_seals(seals), m_batchMode(batchMode),
      m_runSeconds(runSeconds)
{
    for (const Seal &seal : seals) {
        if (seal.isDeleted)
            continue;
        if (seal.continuousBatchSeal)
            m_continuousBatchSeals.append(seal);
        if (!seal.batchSeal)
            continue;
        m_batchSeals.append(seal);
        BatchPages selection;
        QList<int> pages;
        if (batchMode) {
            pages = SealGenerator::parsePageRange(seal.pageRange, TotalPages{pageCount});
            QList<qint64> logged(pages.begin(), pages.end());
            SealGenerator::log(QStringLiteral("批量普通章页面范围: '%1' -> 解析后的页面: %2")
                                   .arg(seal.pageRange, logList(logged)));
        } else {
            std::tie(pages, selection.isList) = SealGenerator::parseBatchPageRange(seal.pageRange, pageCount);
        }
        selection.pages = QSet<int>(pages.begin(), pages.end());
        selection.firstPage = pages.isEmpty() ? 0 : pages.first();
        m_batchPages.append(selection);
    }
}

QHash<int, QList<SealedItem>> SealDrawing::itemsByPage(const QList<SealedItem> &items)
{
    QHash<int, QList<SealedItem>> byPage;
    for (const SealedItem &item : items) {
        if (item.pageNumber && *item.pageNumber >= 1 && *item.pageNumber <= INT_MAX)
            byPage[int(*item.pageNumber)].append(item);
    }
    return byPage;
}

std::optional<PdfImage> SealDrawing::image(const Seal &seal)
{
    std::optional<PdfImage> loaded = m_document.images().imageForFile(seal.path);
    if (!loaded)
        SealGenerator::log(QStringLiteral("加载印章图片失败: ") + seal.path);
    return loaded;
}

const Seal *SealDrawing::findSeal(qint64 id) const
{
    for (const Seal &seal : m_seals) {
        if (seal.id == id && !seal.isDeleted)
            return &seal;
    }
    return nullptr;
}

void SealDrawing::drawPlacedItems(PageOverlay &page, int pageNumber, const QList<SealedItem> &items)
{
    const PageGeometry &geometry = page.geometry();
    for (const SealedItem &item : items) {
        const Seal *seal = findSeal(item.sealId);
        if (!seal)
            continue;
        const std::optional<PdfImage> img = image(*seal);
        if (!img)
            continue;

        if (item.isContinuous && item.startPage && item.endPage) {
            const qint64 start = *item.startPage, end = *item.endPage;
            if (end - start + 1 < 2)
                continue;
            const auto slice = SealGenerator::calculateContinuousSealSlice(
                *seal, toPage(start), toPage(end), pageNumber, geometry.displayRect(), item.yPercentage);
            if (slice)
                drawSlice(page, *img, *slice);
            continue;
        }

        if (seal->certificateId > 0) {
            SealGenerator::log(QStringLiteral("手工普通章 - 绑定了证书，跳过绘制原章图片"));
            continue;
        }
        SealGenerator::log(QStringLiteral("手工普通章 - 未绑定证书，使用普通章"));
        const QPointF centre = geometry.displayPointFromPercent(item.xPercentage, item.yPercentage);
        double angle = item.rotation;
        if (seal->randomRotation) {
            SeededRandom random(QStringLiteral("%1_%2_%3_%4")
                                    .arg(seal->id).arg(item.id).arg(pageNumber).arg(m_runSeconds));
            angle = 200.0 * random.next() - 100.0;
        }
        const QRectF rect(centre.x() - seal->width / 2, centre.y() - seal->height / 2, seal->width,
                          seal->height);
        page.drawImage(*img, rect, angle);
        SealGenerator::log(QStringLiteral("绘制手工普通章: 页面 %1, 位置: %2, 角度: %3")
                               .arg(pageNumber).arg(logRect(rect), logNumber(angle)));
    }
}

void SealDrawing::drawContinuousBatchSeals(PageOverlay &page, int pageNumber)
{
    for (const Seal &seal : std::as_const(m_continuousBatchSeals)) {
        const auto [start, end] = SealGenerator::parsePageRange(seal.continuousPageRange, MaxPage{m_pageCount});
        SealGenerator::log(QStringLiteral("解析页范围: %1, %2").arg(start).arg(end));
        if (pageNumber < start || pageNumber > end) {
            SealGenerator::log(QStringLiteral("页面 %1 不在骑缝章页面范围 %2-%3 内，跳过")
                                   .arg(pageNumber).arg(start).arg(end));
            continue;
        }
        const double fraction = SealGenerator::continuousTopFraction(seal.continuousTopMargin);
        SealGenerator::log(QStringLiteral("顶边距: ") + logNumber(fraction));
        const std::optional<PdfImage> img = image(seal);
        if (!img)
            continue;
        const auto slice = SealGenerator::calculateContinuousSealSlice(
            seal, start, end, pageNumber, page.geometry().displayRect(), fraction * 100.0);
        if (!slice) {
            SealGenerator::log(QStringLiteral("calculateContinuousSealSlice 返回 nil，跳过"));
            continue;
        }
        SealGenerator::log(QStringLiteral("计算得到 drawRect: %1, cropRect: %2")
                               .arg(logRect(slice->drawRect), logRect(slice->cropRect)));
        drawSlice(page, *img, *slice);
    }
}

void SealDrawing::drawSlice(PageOverlay &page, const PdfImage &img, const ContinuousSlice &slice)
{
    const QRectF r = slice.drawRect;
    const double pageHeight = page.geometry().height();
    if (!(r.width() > 0 && r.height() > 0 && r.x() >= 0 && r.y() + r.height() <= pageHeight)) {
        SealGenerator::log(m_batchMode ? QStringLiteral("drawRect 无效或超出页面范围")
                                       : QStringLiteral("drawRect 无效: %1，页面高度: %2")
                                             .arg(logRect(r), logNumber(pageHeight)));
        return;
    }
    const QRectF crop = slice.cropRect;
    const QRectF whole(0, 0, slice.sealWidth, slice.sealHeight);
    if (!m_batchMode && crop == whole) {
        SealGenerator::log(QStringLiteral("骑缝章不需要裁剪，直接绘制整个印章"));
        page.drawImage(img, r);
        return;
    }
    // The strip is shown by placing the whole image at seal size behind a
    // clip to the slice's rectangle: the same picture as cutting the image.
    if (crop.width() <= 0 || crop.height() <= 0 || crop.intersected(whole).isEmpty() ||
        img.pixelWidth <= 0 || img.pixelHeight <= 0) {
        SealGenerator::log(QStringLiteral("印章切片裁剪失败"));
        return;
    }
    SealGenerator::log(QStringLiteral("印章切片裁剪成功"));
    const double kx = r.width() / crop.width();
    const double ky = r.height() / crop.height();
    const double top = r.y() + r.height() + crop.y() * ky; // crop y counts down from the seal's top
    const QRectF imageRect(r.x() - crop.x() * kx, top - slice.sealHeight * ky, slice.sealWidth * kx,
                           slice.sealHeight * ky);
    page.drawImage(img, imageRect, 0.0, OverlayBlend::Multiply, r);
}

void SealDrawing::drawBatchSeals(PageOverlay &page, int pageNumber)
{
    const double pageWidth = page.geometry().width();
    const double pageHeight = page.geometry().height();
    for (qsizetype k = 0; k < m_batchSeals.size(); ++k) {
        const Seal &seal = m_batchSeals[k];
        const BatchPages &selection = m_batchPages[k];
        const double w = seal.width, h = seal.height;

        if (m_batchMode) {
            if (!selection.pages.contains(pageNumber)) {
                SealGenerator::log(QStringLiteral("页面 %1 不在批量普通章页面范围内，跳过").arg(pageNumber));
                continue;
            }
            const std::optional<PdfImage> img = image(seal);
            if (!img)
                continue;
            const QRectF rect(seal.leftMargin, pageHeight - seal.topMargin - h, w, h);
            page.drawImage(*img, rect);
            SealGenerator::log(QStringLiteral("绘制批量普通章: %1, 页面 %2, 位置: %3")
                                   .arg(seal.name).arg(pageNumber).arg(logRect(rect)));
            continue;
        }

        if (!selection.pages.contains(pageNumber))
            continue;
        if (!selection.isList && seal.printMode == kDoubleSided &&
            (pageNumber - selection.firstPage) % 2 != 0)
            continue;
        SeededRandom random(QStringLiteral("%1_%2_%3").arg(seal.id).arg(pageNumber).arg(m_runSeconds));
        double x = seal.leftMargin;
        double y = seal.topMargin;
        if (seal.randomPosition) {
            const double dx = 100.0 * random.next() - 50.0;
            const double dy = 100.0 * random.next() - 50.0;
            x = std::max(0.0, std::min(pageWidth - w, x + dx));
            y = std::max(0.0, std::min(pageHeight - h, y + dy));
        }
        const double angle = seal.randomRotation ? 200.0 * random.next() - 100.0 : 0.0;
        const std::optional<PdfImage> img = image(seal);
        if (!img)
            continue;
        SealGenerator::log(QStringLiteral("批量章 - seal.certificateId: %1, continuousBatchSeal: %2")
                               .arg(seal.certificateId).arg(flag(seal.continuousBatchSeal)));
        if (seal.certificateId > 0) {
            SealGenerator::log(QStringLiteral("批量章 - 绑定了证书，跳过绘制原章图片"));
            continue;
        }
        SealGenerator::log(QStringLiteral("批量章 - 未绑定证书，使用普通章"));
        const QRectF rect(x, pageHeight - y - h, w, h);
        page.drawImage(*img, rect, angle);
        SealGenerator::log(QStringLiteral("绘制批量章: 页面 %1, 位置: %2, 角度: %3")
                               .arg(pageNumber).arg(logRect(rect), logNumber(angle)));
    }
}
