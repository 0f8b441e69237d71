// The run's choices, read once from the user defaults.
#include "generation/runoptions.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace {

class RunOptionsTest : public ::testing::Test {
protected:
    // Removes each key the tests write, so values set by readsEveryKey cannot reach
    // absentSettingsMeanNoWatermarkAndNoPassword or other suites reading the same user defaults.
    void TearDown() override
    {
        for (const char *key :
             {"watermarkType", "watermarkText", "watermarkImagePath", "watermarkFrequency", "enablePassword", "password"})
            Settings::remove(QString::fromLatin1(key));
    }
};

TEST_F(RunOptionsTest, absentSettingsMeanNoWatermarkAndNoPassword)
{
    // With none of the six keys present, only the mode passed in is carried over; the watermark
    // falls back to type None shown on every page, and nothing counts as configured.
    const RunOptions options = RunOptions::fromSettings(RunMode::Batch);
    EXPECT_EQ(options.mode, RunMode::Batch);
    EXPECT_EQ(options.watermark.type, WatermarkType::None);
    EXPECT_EQ(options.watermark.frequency, WatermarkFrequency::EveryPage);
    EXPECT_FALSE(options.watermark.isConfigured());
    EXPECT_TRUE(options.passwordInEffect().isEmpty());
}

TEST_F(RunOptionsTest, readsEveryKey)
{
    // Stored as plain numbers: the expectations below show 2 read as Image and 1 as
    // EverySecondPage.
    Settings::setValue(QStringLiteral("watermarkType"), 2);
    Settings::setValue(QStringLiteral("watermarkText"), QStringLiteral("内部资料"));
    Settings::setValue(QStringLiteral("watermarkImagePath"), QStringLiteral("/images/mark.png"));
    Settings::setValue(QStringLiteral("watermarkFrequency"), 1);
    Settings::setValue(QStringLiteral("enablePassword"), true);
    Settings::setValue(QStringLiteral("password"), QStringLiteral("编辑密码"));
    const RunOptions options = RunOptions::fromSettings(RunMode::SingleDocument);
    EXPECT_EQ(options.watermark.type, WatermarkType::Image);
    EXPECT_EQ(options.watermark.text, QStringLiteral("内部资料"));
    EXPECT_EQ(options.watermark.imagePath, QStringLiteral("/images/mark.png"));
    EXPECT_EQ(options.watermark.frequency, WatermarkFrequency::EverySecondPage);
    EXPECT_TRUE(options.watermark.isConfigured());
    EXPECT_EQ(options.passwordInEffect(), QStringLiteral("编辑密码"));

    // Switched off, the typed password stays in the settings but is not applied.
    Settings::setValue(QStringLiteral("enablePassword"), false);
    // A second fromSettings call is needed to see the changed switch; the stored password itself
    // is not removed.
    EXPECT_TRUE(RunOptions::fromSettings(RunMode::SingleDocument).passwordInEffect().isEmpty());
}

TEST(WatermarkOptions, settingValuesAndPages)
{
    EXPECT_EQ(WatermarkOptions::typeFromSetting(1), WatermarkType::Text);
    // Out-of-range setting values fall back instead of failing: 7 gives None and -1 gives
    // EveryPage.
    EXPECT_EQ(WatermarkOptions::typeFromSetting(7), WatermarkType::None);
    EXPECT_EQ(WatermarkOptions::frequencyFromSetting(2), WatermarkFrequency::EveryThirdPage);
    EXPECT_EQ(WatermarkOptions::frequencyFromSetting(-1), WatermarkFrequency::EveryPage);
    WatermarkOptions options;
    options.frequency = WatermarkFrequency::EveryThirdPage;
    // EveryThirdPage counts from page 1, so of pages 1..10 it applies to 1, 4, 7 and 10, the pages
    // where page - 1 is a multiple of three.
    QList<int> pages;
    for (int page = 1; page <= 10; ++page)
        if (options.appliesToPage(page))
            pages.append(page);
    EXPECT_EQ(pages, (QList<int>{1, 4, 7, 10}));
}

} // namespace
