#include "engine/continuousslice.h"

#include "engine/logformat.h"
#include "engine/runlog.h"


#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

constexpr qint64 kDefaultPagesPerSeal = 36;
constexpr double kDefaultTopFraction = 0.1;
constexpr qint64 kMaxLoggedPages = 100000;

// The whole text is a finite decimal number: optional sign, digits with an
// optional fraction, optional exponent; no blanks, no "inf" or "nan".
std::optional<double> decimalNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digitsFrom = [&](qsizetype from) {
        qsizetype to = from;
        while (to < n && text[to] >= QLatin1Char('0') && text[to] <= QLatin1Char('9'))
            ++to;
        return to - from;
    };
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype whole = digitsFrom(i);
    i += whole;
    qsizetype fraction = 0;
    if (i < n && text[i] == QLatin1Char('.')) {
        fraction = digitsFrom(i + 1);
        i += 1 + fraction;
    }
    if (whole == 0 && fraction == 0)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        const qsizetype exponent = digitsFrom(i);
        if (exponent == 0)
            return std::nullopt;
        i += exponent;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The slice widths of one group of `count` pages. Without extra width (or
// with one page) every slice but the last is floor(W / count) wide and the
// last takes the rest; with extra width the first slice is that much wider,
// the middle ones floor((W - extra) / count) and the last takes the rest.
// Widths are computed per slice, so a long run needs no list of them.
struct SliceWidths {
    qint64 count = 0;
    double first = 0;   // slice 0
    double middle = 0;  // slices 1 .. count-2
    double last = 0;    // slice count-1 (also slice 0 when count is 1)

    double width(qint64 k) const
    {
        if (k == count - 1)
            return last;
        return k == 0 ? first : middle;
    }
    // Sum of the widths of the slices before slice k.
    double offset(qint64 k) const
    {
        return k == 0 ? 0.0 : first + double(k - 1) * middle;
    }
};

SliceWidths sliceWidths(double sealWidth, double extra, qint64 count)
{
    SliceWidths widths;
    widths.count = std::max<qint64>(count, 0);
    if (count < 1)
        return widths;
    if (count == 1 || extra <= 0) {
        const double base = std::floor(sealWidth / double(count));
        widths.first = widths.middle = base;
    } else {
        const double base = std::floor((sealWidth - extra) / double(count));
        widths.first = extra + base;
        widths.middle = base;
    }
    widths.last = sealWidth - widths.offset(count - 1);
    return widths;
}

// Vertical placement of the slice: its y in display space.
using SliceY = std::function<double(double pageHeight, double sealHeight)>;

// The "actualPages" line lists the whole run. A run of thousands of pages
// would otherwise repeat that list on every one of its pages; the line is
// logged once per log file (RunLog::isFirstTime), and a run read from a
// damaged record that claims billions of pages lists the first ones only.
QString actualPagesLine(qint64 start, qint64 end, qint64 step, qint64 sealPageCount)
{
    QList<qint64> actualPages;
    actualPages.reserve(std::min(sealPageCount, kMaxLoggedPages));
    for (qint64 p = start; p <= end && actualPages.size() < kMaxLoggedPages; p += step)
        actualPages.append(p);
    QString list = logList(actualPages);
    if (sealPageCount > kMaxLoggedPages)
        list.insert(list.size() - 1, QStringLiteral(", ..."));
    return QStringLiteral("actualPages: %1, totalSealPages=%2").arg(list).arg(sealPageCount);
}

QString sliceWidthsLine(const SliceWidths &widths)
{
    QList<double> logged;
    for (qint64 k = 0; k < widths.count && k < kMaxLoggedPages; ++k)
        logged.append(widths.width(k));
    QString list = logList(logged);
    if (widths.count > kMaxLoggedPages)
        list.insert(list.size() - 1, QStringLiteral(", ..."));
    return QStringLiteral("切片宽度分布: %1").arg(list);
}

std::optional<ContinuousSlice> computeSlice(const Seal &seal, int startPage, int endPage,
                                            int pageNumber, const QRectF &pageBounds,
                                            const SliceY &sliceY, RunLog *log)
{
    const qint64 start = startPage;
    const qint64 end = endPage;
    const qint64 page = pageNumber;
    const qint64 totalPages = end - start + 1;
    if (log)
        log->line(LogText() << "calculateContinuousSealSlice: totalPages=" << totalPages << ", startPage=" << start
                            << ", endPage=" << end << ", pageNumber=" << page);

    if (totalPages < seal.continuousMinPages) {
        if (log)
            log->line(QStringLiteral("totalPages < continuousMinPages (%1)，返回 nil")
                    .arg(seal.continuousMinPages));
        return std::nullopt;
    }

    const qint64 pagesPerSeal =
        seal.continuousPagesPerSeal >= 1 ? seal.continuousPagesPerSeal : kDefaultPagesPerSeal;
    if (log)
        log->line(LogText() << "每章盖的页数: " << pagesPerSeal);

    const bool doubleSided = printModeFromText(seal.continuousPrintMode) == PrintMode::DoubleSided;
    if (log)
        log->line(LogText() << "isDoubleSided=" << (doubleSided ? "true" : "false") << ", continuousPrintMode='"
                            << seal.continuousPrintMode << '\'');

    // The pages of the run that carry a slice; double-sided runs skip the
    // backs of the sheets (odd distance from the first page).
    const qint64 step = doubleSided ? 2 : 1;
    const qint64 sealPageCount = totalPages > 0 ? (totalPages + step - 1) / step : 0;
    if (log) {
        if (log->isFirstTime(LogText() << "actualPages " << start << '-' << end << '/' << step))
            log->line(actualPagesLine(start, end, step, sealPageCount));
    }

    const bool inRun = page >= start && page <= end && (page - start) % step == 0;
    if (!inRun) {
        if (log)
            log->line(LogText() << "当前页 " << page << " 不在 actualPages 中，返回 nil");
        return std::nullopt;
    }
    const qint64 position = (page - start) / step;

    const qint64 group = position / pagesPerSeal;
    const qint64 positionInGroup = position % pagesPerSeal;
    const qint64 lastGroup = (sealPageCount - 1) / pagesPerSeal;
    const qint64 groupPageCount =
        group == lastGroup ? sealPageCount - pagesPerSeal * group : pagesPerSeal;
    if (log)
        log->line(LogText() << "currentSealPage=" << group << ", positionInCurrentSeal=" << positionInGroup
                            << ", sealPageCount=" << groupPageCount);

    const double sealWidth = seal.width;
    const double sealHeight = seal.height;
    const double extra = decimalNumber(seal.continuousFirstPageExtraWidth).value_or(0.0);
    if (log)
        log->line(LogText() << "首页加宽: " << extra);

    // Each group shows the whole seal once: the slices sum to its width.
    const SliceWidths widths = sliceWidths(sealWidth, extra, groupPageCount);
    if (log) {
        if (log->isFirstTime(LogText() << "sliceWidths " << sealWidth << '/' << extra << '/' << groupPageCount))
            log->line(sliceWidthsLine(widths));
    }

    if (positionInGroup < 0 || positionInGroup >= widths.count) {
        if (log)
            log->line(QStringLiteral("positionInCurrentSeal 越界，返回 nil"));
        return std::nullopt;
    }

    const double w = widths.width(positionInGroup);
    const double offset = widths.offset(positionInGroup);

    ContinuousSlice slice;
    slice.drawRect = QRectF(pageBounds.width() - w, sliceY(pageBounds.height(), sealHeight), w,
                            sealHeight);
    slice.cropRect = QRectF(offset, 0, w, sealHeight);
    slice.sealWidth = sealWidth;
    slice.sealHeight = sealHeight;
    if (log)
        log->line(LogText() << "返回 drawRect=" << slice.drawRect << ", cropRect=" << slice.cropRect);
    return slice;
}

} // namespace

namespace ContinuousSlicing {

std::optional<ContinuousSlice> calculateContinuousSealSlice(const Seal &seal, int startPage, int endPage,
                                                            int pageNumber, const QRectF &pageBounds,
                                                            double yPercentage, RunLog *log)
{
    const SliceY sliceY = [yPercentage](double pageHeight, double sealHeight) {
        return (1.0 - yPercentage / 100.0) * pageHeight - sealHeight / 2.0;
    };
    return computeSlice(seal, startPage, endPage, pageNumber, pageBounds, sliceY, log);
}

std::optional<ContinuousSlice> viewerContinuousSealSlice(const Seal &seal, int startPage, int endPage,
                                                         int pageNumber, const QRectF &bounds)
{
    const SliceY centred = [](double pageHeight, double sealHeight) {
        return pageHeight / 2.0 - sealHeight / 2.0;
    };
    return computeSlice(seal, startPage, endPage, pageNumber, bounds, centred, nullptr);
}

double continuousTopFraction(const QString &continuousTopMargin)
{
    QString text = continuousTopMargin;
    text.remove(QLatin1Char('%'));
    if (const auto value = decimalNumber(text))
        return *value / 100.0;
    return kDefaultTopFraction;
}

} // namespace ContinuousSlicing
