// How log lines print numbers, rectangles and lists.
#include "engine/logformat.h"

#include <gtest/gtest.h>

namespace {

// Whole values keep one decimal (41 gives 41.0), others print in the shortest form that reads back
// as the same double; very large and very small values switch to an exponent with a sign and two
// digits, as 1e+20 and 1e-07, while 0.0001 stays plain.
TEST(LogFormat, numbersAreShortestWithAFractionForWholeValues)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {{41, "41.0"},     {41.5, "41.5"},   {-3, "-3.0"},    {0, "0.0"},
                 {1.0 / 3, "0.3333333333333333"},   {1e20, "1e+20"}, {0.0001, "0.0001"},
                 {-0.25, "-0.25"}, {554.0, "554.0"}, {1e-7, "1e-07"}};
    for (const auto &c : cases)
        EXPECT_EQ(logNumber(c.value), QLatin1String(c.text)) << c.text;
    EXPECT_EQ(logRect(QRectF(554, 359, 41, 124)), QStringLiteral("(554.0, 359.0, 41.0, 124.0)"));
    EXPECT_EQ(logList(QList<qint64>{1, 3, 5}), QStringLiteral("[1, 3, 5]"));
    EXPECT_EQ(logList(QList<double>{41, 41.5}), QStringLiteral("[41.0, 41.5]"));
}

} // namespace
