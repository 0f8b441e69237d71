/*
 * Builds the records for a continuous seal run. refusal checks the page count, pages turns the
 * seal's range text into a start and end page, and item fills one record per page with the run's
 * bounds and a height from topPercent. topPercent reads the margin text through wholeTextNumber,
 * which accepts only a finite C-locale number that fills the whole text.
 */
#include "ui/viewer/continuousrun.h"

#include "engine/pageranges.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultTopPercent = 50.0;

// The whole text as a finite number in C notation: no blanks around it, no
// group separators.
std::optional<double> wholeTextNumber(const QString &text)
{
    // Blanks around the number are refused rather than trimmed, so " 30" falls back to the default
    // instead of giving 30.
    if (text.isEmpty() || text != text.trimmed())
        return std::nullopt;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

double ContinuousRun::topPercent(const QString &continuousTopMargin)
{
    QString text = continuousTopMargin;
    // Once the text ends with "%", every "%" in it is removed, not only the last.
    if (text.endsWith(QLatin1Char('%')))
        text.remove(QLatin1Char('%'));
    const std::optional<double> value = wholeTextNumber(text);
    // For example "30%" becomes "30" and gives 30, "150" is clamped to 100, and "abc" gives 50.
    return value ? std::clamp(*value, 0.0, 100.0) : kDefaultTopPercent;
}

std::optional<QString> ContinuousRun::refusal(const Seal &seal, int totalPages)
{
    if (totalPages < seal.continuousMinPages) {
        return QStringLiteral("PDF页数不足，需要至少%1页才能添加骑缝章").arg(seal.continuousMinPages);
    }
    return std::nullopt;
}

std::pair<int, int> ContinuousRun::pages(const Seal &seal, int totalPages)
{
    return PageRanges::viewerParsePageRange(seal.continuousPageRange, totalPages);
}

SealedItem ContinuousRun::item(const Seal &seal, const QString &pdfPath, int pageNumber, std::pair<int, int> run,
                               int64_t addedTime)
{
    SealedItem item;
    item.pdfPath = pdfPath;
    item.sealId = seal.id;
    item.pageNumber = pageNumber;
    // An x of 100 per cent puts the seal's centre on the page's right edge, where run strips sit.
    item.xPercentage = 100.0;
    item.yPercentage = topPercent(seal.continuousTopMargin);
    item.rotation = 0.0;
    item.isContinuous = true;
    item.startPage = run.first;
    item.endPage = run.second;
    item.addedTime = addedTime;
    return item;
}
