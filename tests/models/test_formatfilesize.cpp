/*
 * Checks formatFileSize at each unit boundary, with one parameterized case per byte count and its
 * expected text.
 */
#include "models/formatfilesize.h"

#include <gtest/gtest.h>

struct SizeCase {
    int64_t bytes;
    const char *text;
};
void PrintTo(const SizeCase &c, std::ostream *out) { *out << c.bytes << " bytes"; }

class FormatFileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatFileSize, givesBytesKilobytesOrMegabytes)
{
    EXPECT_EQ(formatFileSize(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// Below 1024 the text is whole bytes. 1048575 is still in kilobytes and shows 1024.0 KB. Megabytes
// is the largest unit, so 5 GiB reads 5120.0 MB.
INSTANTIATE_TEST_SUITE_P(Boundaries, FormatFileSize,
                         ::testing::Values(SizeCase{0, "0 B"}, SizeCase{1023, "1023 B"}, SizeCase{1024, "1.0 KB"},
                                           SizeCase{1536, "1.5 KB"}, SizeCase{1048575, "1024.0 KB"},
                                           SizeCase{1048576, "1.0 MB"}, SizeCase{5LL * 1024 * 1024 * 1024, "5120.0 MB"}));
