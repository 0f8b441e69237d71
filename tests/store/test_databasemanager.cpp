// The store's schema, its upgrade of old databases and the seal library.
#include "storefixture.h"

#include <QSet>

namespace {

// These are the seals table's columns in a fresh database, in declaration order. Tests compare
// against this list exactly, except the migration test, which compares them as a set.
const QStringList kSealColumns = {
    "id", "name", "path", "added_time", "width", "height", "batch_seal", "random_rotation",
    "random_position", "left_margin", "top_margin", "page_range", "print_mode", "certificate_id",
    "continuous_batch_seal", "continuous_top_margin", "continuous_page_range", "continuous_print_mode",
    "is_deleted", "min_pages", "continuous_min_pages", "continuous_pages_per_seal",
    "continuous_first_page_extra_width", "sort_order"};

// A seal in which every field differs from a freshly created one.
Seal unusualSeal()
{
    Seal seal;
    seal.name = QStringLiteral("财务专用章 'x'");
    seal.path = QStringLiteral("/home/user/印章/finance.png");
    seal.addedTime = 1700000000;
    seal.width = 88.5;
    seal.height = 99.25;
    seal.batchSeal = true;
    seal.randomRotation = true;
    seal.randomPosition = true;
    seal.leftMargin = 12.5;
    // A negative margin here, and a negative sort order below, check that signs survive the round
    // trip.
    seal.topMargin = -3.75;
    seal.pageRange = QStringLiteral("1,3-5");
    // The default print mode, seen in the tests below, is a different text, so this field changes
    // too.
    seal.printMode = kDoubleSided;
    seal.certificateId = 7;
    seal.continuousBatchSeal = true;
    seal.continuousTopMargin = QStringLiteral("30");
    seal.continuousPageRange = QStringLiteral("2-9");
    seal.continuousPrintMode = kDoubleSided;
    seal.isDeleted = false; // a deleted seal is never listed
    seal.minPages = 4;
    seal.continuousMinPages = 3;
    seal.continuousPagesPerSeal = 12;
    // The extra width is text, so "5.5" must come back as the same string.
    seal.continuousFirstPageExtraWidth = QStringLiteral("5.5");
    seal.sortOrder = -2;
    return seal;
}

Seal namedSeal(const QString &name, int64_t sortOrder, int64_t addedTime, bool deleted = false)
{
    Seal seal;
    seal.name = name;
    // The path is built from the name, so "a" gives "/seals/a.png".
    seal.path = QStringLiteral("/seals/") + name + QStringLiteral(".png");
    seal.sortOrder = sortOrder;
    seal.addedTime = addedTime;
    seal.isDeleted = deleted;
    return seal;
}

QStringList names(const QList<Seal> &seals)
{
    QStringList result;
    for (const Seal &seal : seals)
        result << seal.name;
    return result;
}

} // namespace

TEST_F(StoreTest, freshDatabaseHasFourEmptyTablesWithTheSchemaColumns)
{
    testing::internal::CaptureStdout();
    store();
    const std::string output = testing::internal::GetCapturedStdout();
    // The store prints its path and a success line when it opens.
    EXPECT_NE(output.find("Database path: " + m_path.toStdString() + "\n"), std::string::npos);
    EXPECT_NE(output.find("Database opened successfully\n"), std::string::npos);
    EXPECT_EQ(output.find("Migrating:"), std::string::npos) << "nothing to migrate on a fresh database";

    RawDatabase raw(m_path);
    // tables() leaves out sqlite_sequence, so these four are all the tables the schema creates,
    // and each one starts empty.
    EXPECT_EQ(raw.tables(), QStringList({"certificates", "pdf_files", "sealed_items", "seals"}));
    for (const QString &table : raw.tables())
        EXPECT_EQ(raw.count(table), 0) << table.toStdString();
    EXPECT_EQ(raw.columns("seals"), kSealColumns);
    EXPECT_EQ(raw.columns("pdf_files"),
              QStringList({"id", "path", "file_name", "file_size", "added_time", "page_count", "sort_order"}));
    EXPECT_EQ(raw.columns("sealed_items"),
              QStringList({"id", "pdf_path", "seal_id", "page_number", "x_percentage", "y_percentage",
                           "rotation", "is_continuous", "start_page", "end_page", "added_time"}));
    EXPECT_EQ(raw.columns("certificates"),
              QStringList({"id", "name", "path", "password", "added_time", "is_default"}));
}

TEST_F(StoreTest, reopeningAnExistingDatabaseKeepsRowsAndMigratesNothing)
{
    // A seal with every field changed is written and the store is closed, as at the end of the
    // process; reopening must find the same id without migrating.
    const int64_t id = store().addSeal(unusualSeal());
    ASSERT_GT(id, 0);
    closeStore();

    testing::internal::CaptureStdout();
    const QList<Seal> seals = store().getAllSeals();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("Migrating:"), std::string::npos);
    ASSERT_EQ(seals.size(), 1);
    EXPECT_EQ(seals[0].id, id);
    EXPECT_EQ(RawDatabase(m_path).columns("seals"), kSealColumns);
}

// Old databases: which of the two newest seal columns the old table already has.
struct MigrationCase {
    // The name also becomes the test's name through the generator below.
    const char *name;
    bool hasPagesPerSeal;
    bool hasFirstPageExtraWidth;
};

// Combines StoreTest's fresh folder with a MigrationCase parameter.
class SealMigrationTest : public StoreTest, public testing::WithParamInterface<MigrationCase> {};

TEST_P(SealMigrationTest, oldSealsTableGainsTheMissingColumnsAndOldRowsReadTheirDefaults)
{
    const MigrationCase &c = GetParam();
    // These are the columns of an older seals table, with their defaults; the two newest columns
    // are added only where the case says so.
    QStringList declarations = {
        "id INTEGER PRIMARY KEY AUTOINCREMENT", "name TEXT NOT NULL", "path TEXT NOT NULL",
        "added_time INTEGER NOT NULL", "width REAL DEFAULT 124.0", "height REAL DEFAULT 124.0",
        "batch_seal INTEGER DEFAULT 0", "random_rotation INTEGER DEFAULT 0", "random_position INTEGER DEFAULT 0",
        "left_margin REAL DEFAULT 0.0", "top_margin REAL DEFAULT 0.0", "page_range TEXT DEFAULT '1-10000'",
        "print_mode TEXT DEFAULT '单面盖章'", "certificate_id INTEGER DEFAULT 0",
        "continuous_batch_seal INTEGER DEFAULT 0", "continuous_top_margin TEXT DEFAULT '50%'",
        "continuous_page_range TEXT DEFAULT '1-10000'", "continuous_print_mode TEXT DEFAULT '单面盖章'",
        "is_deleted INTEGER DEFAULT 0", "min_pages INTEGER DEFAULT 0", "continuous_min_pages INTEGER DEFAULT 0"};
    if (c.hasPagesPerSeal)
        declarations << "continuous_pages_per_seal INTEGER DEFAULT 36";
    if (c.hasFirstPageExtraWidth)
        declarations << "continuous_first_page_extra_width TEXT DEFAULT ''";
    // sort_order goes last, so the columns the store adds land after it; that is why the column
    // check below compares sets, not order.
    declarations << "sort_order INTEGER DEFAULT 0";
    {
        // Scoped so this connection is closed before store() opens the file.
        RawDatabase raw(m_path);
        raw.exec("CREATE TABLE seals (" + declarations.join(", ") + ")");
        // One old row with width 90, so the reopened store must keep stored values and fill in
        // only the new columns.
        raw.exec("INSERT INTO seals (name, path, added_time, width) VALUES ('old', '/old.png', 1600000000, 90)");
    }

    testing::internal::CaptureStdout();
    const QList<Seal> seals = store().getAllSeals();
    const std::string output = testing::internal::GetCapturedStdout();

    // Each migration line is printed exactly when that column was missing from the old table.
    EXPECT_EQ(output.find("Migrating: Adding continuous_pages_per_seal column\n") != std::string::npos,
              !c.hasPagesPerSeal);
    EXPECT_EQ(output.find("Migrating: Adding continuous_first_page_extra_width column\n") != std::string::npos,
              !c.hasFirstPageExtraWidth);
    const QStringList columns = RawDatabase(m_path).columns("seals");
    EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()),
              QSet<QString>(kSealColumns.begin(), kSealColumns.end()));
    // The store also creates the three other tables, giving four.
    EXPECT_EQ(RawDatabase(m_path).tables().size(), 4);

    ASSERT_EQ(seals.size(), 1);
    EXPECT_EQ(seals[0].name, "old");
    EXPECT_EQ(seals[0].width, 90.0);
    // The old row reads 36 pages per seal and an empty extra width, the defaults of the added
    // columns.
    EXPECT_EQ(seals[0].continuousPagesPerSeal, 36);
    EXPECT_EQ(seals[0].continuousFirstPageExtraWidth, "");

    // The upgraded table takes and returns new seals completely.
    Seal fresh = unusualSeal();
    // unusualSeal sets both added columns to non-default values, so they must be written and read
    // back on the upgraded table.
    fresh.id = store().addSeal(fresh);
    ASSERT_GT(fresh.id, 0);
    EXPECT_TRUE(store().getAllSeals().contains(fresh));
}

// Three old tables, each instance named after its case, such as missingBoth.
INSTANTIATE_TEST_SUITE_P(OldTables, SealMigrationTest,
                         testing::Values(MigrationCase{"missingBoth", false, false},
                                         MigrationCase{"missingExtraWidth", true, false},
                                         MigrationCase{"missingPagesPerSeal", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, sealRowWithOnlyRequiredColumnsReadsTheNewSealDefaults)
{
    store();
    // Only the NOT NULL columns are given, so every other column takes its table default.
    RawDatabase(m_path).exec("INSERT INTO seals (name, path, added_time) VALUES ('min', '/min.png', 42)");

    const QList<Seal> seals = store().getAllSeals();
    ASSERT_EQ(seals.size(), 1);
    Seal expected; // the values of a freshly created seal
    expected.id = seals[0].id;
    expected.name = "min";
    expected.path = "/min.png";
    expected.addedTime = 42;
    // The whole row equals a default-constructed Seal apart from id, name, path and time, so the
    // table defaults match the Seal defaults, such as width 124.0 and 36 pages per seal.
    EXPECT_EQ(seals[0], expected);
    EXPECT_EQ(seals[0].width, 124.0);
    EXPECT_EQ(seals[0].pageRange, "1-10000");
    EXPECT_EQ(seals[0].continuousPrintMode, "单面盖章");
    EXPECT_EQ(seals[0].continuousTopMargin, "50%");
    EXPECT_EQ(seals[0].continuousPagesPerSeal, 36);
}

TEST_F(StoreTest, nullTextReadsItsDefaultAndNullNumberReadsZero)
{
    store();
    // Explicit NULLs, unlike omitted columns, do not take the table defaults.
    RawDatabase(m_path).exec("INSERT INTO seals (name, path, added_time, width, page_range, print_mode, "
                             "continuous_top_margin, continuous_pages_per_seal) "
                             "VALUES ('n', '/n.png', 1, NULL, NULL, NULL, NULL, NULL)");
    const QList<Seal> seals = store().getAllSeals();
    ASSERT_EQ(seals.size(), 1);
    // A NULL number reads 0, so width is 0.0 rather than 124.0 and pages per seal is 0 rather than
    // 36, while NULL text reads the default text.
    EXPECT_EQ(seals[0].width, 0.0);
    EXPECT_EQ(seals[0].continuousPagesPerSeal, 0);
    EXPECT_EQ(seals[0].pageRange, "1-10000");
    EXPECT_EQ(seals[0].printMode, "单面盖章");
    EXPECT_EQ(seals[0].continuousTopMargin, "50%");
}

TEST_F(StoreTest, sealRoundTripKeepsEveryField)
{
    // Both a seal with every field changed and a default Seal are round-tripped.
    for (const Seal &original : {unusualSeal(), Seal{}}) {
        Seal seal = original;
        seal.id = store().addSeal(seal);
        ASSERT_GT(seal.id, 0);
        EXPECT_TRUE(store().getAllSeals().contains(seal)) << seal.name.toStdString();
    }
}

TEST_F(StoreTest, sealBooleanIsTrueOnlyForOne)
{
    store();
    // batch_seal is 2 and random_rotation is 1, and only the value 1 reads as true.
    RawDatabase(m_path).exec("INSERT INTO seals (name, path, added_time, batch_seal, random_rotation) "
                             "VALUES ('b', '/b.png', 1, 2, 1)");
    const QList<Seal> seals = store().getAllSeals();
    ASSERT_EQ(seals.size(), 1);
    EXPECT_FALSE(seals[0].batchSeal);
    EXPECT_TRUE(seals[0].randomRotation);
}

TEST_F(StoreTest, sealsAreOrderedBySortOrderThenNewestAndDeletedOnesAreHidden)
{
    store().addSeal(namedSeal("a", 1, 100));
    store().addSeal(namedSeal("b", 0, 50));
    store().addSeal(namedSeal("c", 0, 200));
    store().addSeal(namedSeal("hidden", 0, 300, true));
    store().addSeal(namedSeal("first", -1, 10));
    RawDatabase(m_path).exec("INSERT INTO seals (name, path, added_time, is_deleted) VALUES ('two', '/t', 9, 2)");

    // Sort order ascending, then newest first: "first" (-1), "c" (0, 200), "b" (0, 50), "a" (1,
    // 100). "hidden" is flagged deleted. The raw row "two", with is_deleted 2, is not listed
    // either, although 2 reads as false for batch_seal.
    EXPECT_EQ(names(store().getAllSeals()), QStringList({"first", "c", "b", "a"}));
}

TEST_F(StoreTest, updateSealWritesEveryFieldButAddedTime)
{
    Seal seal = namedSeal("plain", 0, 500);
    seal.id = store().addSeal(seal);
    ASSERT_GT(seal.id, 0);

    Seal changed = unusualSeal();
    changed.id = seal.id;
    EXPECT_TRUE(store().updateSeal(changed));

    const QList<Seal> seals = store().getAllSeals();
    ASSERT_EQ(seals.size(), 1);
    Seal expected = changed;
    // unusualSeal's addedTime is not written, so 500 from the first write is read back.
    expected.addedTime = 500;
    EXPECT_EQ(seals[0], expected);
}

TEST_F(StoreTest, updateSealOfAMissingRowStillSucceedsAndChangesNothing)
{
    const int64_t id = store().addSeal(namedSeal("kept", 0, 1));
    Seal ghost = unusualSeal();
    ghost.id = id + 100;
    // An id 100 past the only row still returns true; no row is added and "kept" is unchanged.
    EXPECT_TRUE(store().updateSeal(ghost));
    EXPECT_EQ(names(store().getAllSeals()), QStringList({"kept"}));
}

TEST_F(StoreTest, updateSealCanHideASealAndDeleteRemovesTheRowButNotItsPlacements)
{
    Seal hidden = namedSeal("hide", 0, 1);
    hidden.id = store().addSeal(hidden);
    const int64_t removed = store().addSeal(namedSeal("remove", 0, 2));
    SealedItem item;
    item.pdfPath = "/doc.pdf";
    item.sealId = removed;
    item.pageNumber = 1;
    ASSERT_GT(store().addSealedItem(item), 0);

    // Hiding sets isDeleted through updateSeal; the row stays in the table but drops out of
    // getAllSeals.
    hidden.isDeleted = true;
    EXPECT_TRUE(store().updateSeal(hidden));
    store().deleteSeal(removed);

    EXPECT_TRUE(store().getAllSeals().isEmpty());
    RawDatabase raw(m_path);
    EXPECT_EQ(raw.column("SELECT name FROM seals"), QStringList({"hide"})) << "hiding is not deleting";
    // deleteSeal removed the seals row, yet the placed seal that refers to its id is still there.
    EXPECT_EQ(store().getSealedItems("/doc.pdf").size(), 1);
}

namespace {

// A cross-page seal over a long document is thousands of items: added,
// moved and removed in one transaction each.
TEST(StoreBatches, manyItemsAtOnce)
{
    // Uses its own folder and store, not the fixture.
    QTemporaryDir dir;
    DatabaseManager store(dir.filePath(QStringLiteral("batch.db")));
    QList<SealedItem> run;
    // 2000 pages of one continuous seal running from page 1 to 2000.
    for (int page = 1; page <= 2000; ++page) {
        SealedItem item;
        item.pdfPath = QStringLiteral("/docs/long.pdf");
        item.sealId = 4;
        item.pageNumber = page;
        item.xPercentage = 100;
        item.yPercentage = 50;
        item.isContinuous = true;
        item.startPage = 1;
        item.endPage = 2000;
        run.append(item);
    }
    // Ids come back one per item in input order, so each is written back to the item at the same
    // index.
    const QList<int64_t> ids = store.addSealedItems(run);
    ASSERT_EQ(ids.size(), 2000);
    for (qsizetype i = 0; i < run.size(); ++i)
        run[i].id = ids[i];
    EXPECT_EQ(store.getSealedItems(QStringLiteral("/docs/long.pdf")).size(), 2000);

    for (SealedItem &item : run)
        item.yPercentage = 30;
    // Every item is moved to y 30 in one call.
    EXPECT_TRUE(store.updateSealedItems(run));
    for (const SealedItem &item : store.getSealedItems(QStringLiteral("/docs/long.pdf")))
        EXPECT_EQ(item.yPercentage, 30);

    // All or nothing: a value the store cannot hold adds none of the batch.
    QList<SealedItem> bad = run.mid(0, 3);
    // 1 << 40 is 1099511627776, set on the third item only.
    bad[2].sealId = int64_t(1) << 40;
    // The whole batch is refused with an empty list, and the count stays 2000, so the first two
    // valid items were not kept either.
    EXPECT_TRUE(store.addSealedItems(bad).isEmpty());
    EXPECT_EQ(store.getSealedItems(QStringLiteral("/docs/long.pdf")).size(), 2000);

    // Deletes all 2000 in one call, and none remain.
    EXPECT_TRUE(store.deleteSealedItems(run));
    EXPECT_TRUE(store.getSealedItems(QStringLiteral("/docs/long.pdf")).isEmpty());
}

} // namespace
