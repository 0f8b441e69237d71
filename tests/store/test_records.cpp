// Identity, equality and hashing of the four records.
#include "store/records.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

// field names the mutation in failure messages; apply changes one field of a copy.
template <typename Record>
struct Mutation {
    const char *field;
    std::function<void(Record &)> apply;
};

// Every mutation changes one field: the records must then differ, and (for
// these values) hash differently; the unchanged copy must equal and hash alike.
template <typename Record>
void expectEveryFieldCounts(const Record &base, const std::vector<Mutation<Record>> &mutations)
{
    Record copy = base;
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(qHash(copy), qHash(base));
    // The seeded overload must also agree for equal records.
    EXPECT_EQ(qHash(copy, 17), qHash(base, 17));
    for (const auto &mutation : mutations) {
        Record changed = base;
        mutation.apply(changed);
        EXPECT_FALSE(changed == base) << mutation.field;
        EXPECT_NE(qHash(changed), qHash(base)) << mutation.field;
    }
}

} // namespace

TEST(Records, newSealCarriesTheDefaultsOfAFreshlyAddedSeal)
{
    const Seal seal;
    EXPECT_EQ(seal.id, 0);
    // A new seal is 124 by 124 by default.
    EXPECT_EQ(seal.width, 124.0);
    EXPECT_EQ(seal.height, 124.0);
    EXPECT_FALSE(seal.batchSeal || seal.randomRotation || seal.randomPosition || seal.continuousBatchSeal
                 || seal.isDeleted);
    EXPECT_EQ(seal.pageRange, "1-10000");
    // printMode and continuousPrintMode start with the same text, and the mutations below expect
    // it to differ from kDoubleSided.
    EXPECT_EQ(seal.printMode, "单面盖章");
    EXPECT_EQ(seal.continuousTopMargin, "50%");
    EXPECT_EQ(seal.continuousPageRange, "1-10000");
    EXPECT_EQ(seal.continuousPrintMode, "单面盖章");
    EXPECT_EQ(seal.continuousPagesPerSeal, 36);
    EXPECT_EQ(seal.continuousFirstPageExtraWidth, "");
    EXPECT_EQ(seal.minPages + seal.continuousMinPages + seal.certificateId + seal.sortOrder, 0);
}

TEST(Records, sealComparesAndHashesEveryField)
{
    Seal base;
    base.id = 3;
    base.name = "公章";
    base.path = "/seal.png";
    base.addedTime = 1000;
    // There are 24 mutations, one per named field; each must make the copy unequal to base and
    // change its hash.
    expectEveryFieldCounts<Seal>(base, {
        {"id", [](Seal &s) { s.id = 4; }},
        {"name", [](Seal &s) { s.name = "合同章"; }},
        {"path", [](Seal &s) { s.path = "/other.png"; }},
        {"addedTime", [](Seal &s) { s.addedTime = 1001; }},
        {"width", [](Seal &s) { s.width = 124.5; }},
        {"height", [](Seal &s) { s.height = 100; }},
        {"batchSeal", [](Seal &s) { s.batchSeal = true; }},
        {"randomRotation", [](Seal &s) { s.randomRotation = true; }},
        {"randomPosition", [](Seal &s) { s.randomPosition = true; }},
        {"leftMargin", [](Seal &s) { s.leftMargin = 1; }},
        {"topMargin", [](Seal &s) { s.topMargin = 1; }},
        {"pageRange", [](Seal &s) { s.pageRange = "1-2"; }},
        {"printMode", [](Seal &s) { s.printMode = kDoubleSided; }},
        {"certificateId", [](Seal &s) { s.certificateId = 2; }},
        {"continuousBatchSeal", [](Seal &s) { s.continuousBatchSeal = true; }},
        {"continuousTopMargin", [](Seal &s) { s.continuousTopMargin = "40%"; }},
        {"continuousPageRange", [](Seal &s) { s.continuousPageRange = "2-3"; }},
        {"continuousPrintMode", [](Seal &s) { s.continuousPrintMode = kDoubleSided; }},
        {"isDeleted", [](Seal &s) { s.isDeleted = true; }},
        {"minPages", [](Seal &s) { s.minPages = 5; }},
        {"continuousMinPages", [](Seal &s) { s.continuousMinPages = 5; }},
        {"continuousPagesPerSeal", [](Seal &s) { s.continuousPagesPerSeal = 35; }},
        {"continuousFirstPageExtraWidth", [](Seal &s) { s.continuousFirstPageExtraWidth = "3"; }},
        {"sortOrder", [](Seal &s) { s.sortOrder = 1; }},
    });
}

TEST(Records, pdfFileIsIdentifiedByIdAlone)
{
    // The reread copy differs from file in every field except id.
    PdfFile file{5, "/a.pdf", "a.pdf", 100, 1000, 3, 0};
    const PdfFile reread{5, "/moved/b.pdf", "b.pdf", 999, 2000, 7, 4};
    EXPECT_TRUE(file == reread);
    EXPECT_EQ(qHash(file), qHash(reread));

    PdfFile other = file;
    other.id = 6;
    EXPECT_FALSE(other == file);
    // Only a change of id separates two files, both in equality and in hash.
    EXPECT_NE(qHash(other), qHash(file));

    // A ticked document stays ticked when its record is re-read.
    const QSet<PdfFile> ticked = {file};
    // The set lookup works only because equality and hash both use the id alone.
    EXPECT_TRUE(ticked.contains(reread));
    EXPECT_FALSE(ticked.contains(other));
}

TEST(Records, sealedItemComparesAndHashesEveryFieldAndOptionalPresence)
{
    SealedItem base;
    base.id = 9;
    base.pdfPath = "/doc.pdf";
    base.sealId = 2;
    base.pageNumber = 1;
    base.xPercentage = 25;
    base.yPercentage = 75;
    base.rotation = 10;
    base.addedTime = 500;
    // For the optional fields a mutation either sets a value or clears one ("pageNumber absent"
    // resets the 1 set above), so presence itself has to count.
    expectEveryFieldCounts<SealedItem>(base, {
        {"id", [](SealedItem &i) { i.id = 10; }},
        {"pdfPath", [](SealedItem &i) { i.pdfPath = "/other.pdf"; }},
        {"sealId", [](SealedItem &i) { i.sealId = 3; }},
        {"pageNumber value", [](SealedItem &i) { i.pageNumber = 2; }},
        {"pageNumber absent", [](SealedItem &i) { i.pageNumber.reset(); }},
        {"xPercentage", [](SealedItem &i) { i.xPercentage = 26; }},
        {"yPercentage", [](SealedItem &i) { i.yPercentage = 74; }},
        {"rotation", [](SealedItem &i) { i.rotation = -10; }},
        {"isContinuous", [](SealedItem &i) { i.isContinuous = true; }},
        {"startPage present", [](SealedItem &i) { i.startPage = 1; }},
        {"endPage present", [](SealedItem &i) { i.endPage = 1; }},
        {"addedTime", [](SealedItem &i) { i.addedTime = 501; }},
    });
}

TEST(Records, absentPageDiffersFromPageZero)
{
    SealedItem absent;
    SealedItem zero;
    // A default item has no page; setting 0 makes the page present with the value zero.
    zero.pageNumber = 0;
    EXPECT_FALSE(absent == zero);
    // The hash must include presence as well, or an absent page would hash like page 0.
    EXPECT_NE(qHash(absent), qHash(zero));

    SealedItem alsoAbsent;
    EXPECT_TRUE(absent == alsoAbsent);
    EXPECT_EQ(qHash(absent), qHash(alsoAbsent));

    // Absent start and end must not collide with a run starting at 0 either.
    SealedItem run = absent;
    // Both the start and the end go from absent to present with value 0.
    run.startPage = 0;
    run.endPage = 0;
    EXPECT_FALSE(run == absent);
    EXPECT_NE(qHash(run), qHash(absent));
}

TEST(Records, certificateComparesAndHashesEveryField)
{
    const Certificate base{1, "张三", "/cert.pfx", "pw", 100, false};
    expectEveryFieldCounts<Certificate>(base, {
        {"id", [](Certificate &c) { c.id = 2; }},
        {"name", [](Certificate &c) { c.name = "李四"; }},
        {"path", [](Certificate &c) { c.path = "/other.pfx"; }},
        {"password", [](Certificate &c) { c.password = "pw2"; }},
        {"addedTime", [](Certificate &c) { c.addedTime = 101; }},
        {"isDefault", [](Certificate &c) { c.isDefault = true; }},
    });
}

TEST(Records, negativeAndPositiveZeroAreEqualAndHashAlike)
{
    Seal positive;
    positive.leftMargin = 0.0;
    Seal negative = positive;
    negative.leftMargin = -0.0;
    // -0.0 == 0.0 compares true, but the two have different bit patterns, so hashing raw bits
    // would split them; the test requires equal hashes.
    EXPECT_TRUE(positive == negative);
    EXPECT_EQ(qHash(positive), qHash(negative));

    SealedItem item;
    item.rotation = 0.0;
    SealedItem turned = item;
    turned.rotation = -0.0;
    turned.xPercentage = -0.0;
    EXPECT_TRUE(item == turned);
    EXPECT_EQ(qHash(item, 3), qHash(turned, 3));
    // A set built from both keeps a single element.
    EXPECT_EQ(QSet<SealedItem>({item, turned}).size(), 1);
}

TEST(Records, hashDependsOnTheSeed)
{
    const Certificate certificate{1, "n", "/p", "pw", 2, true};
    // For this certificate, seeds 1 and 2 must give different hashes.
    EXPECT_NE(qHash(certificate, 1), qHash(certificate, 2));
}
