/*
 * Builds a run's options from the settings store in one pass. The stored numbers are mapped
 * through WatermarkOptions, so unknown values become no watermark or every page.
 */
#include "generation/runoptions.h"

#include "platform/settings.h"

RunOptions RunOptions::fromSettings(RunMode mode)
{
    RunOptions options;
    options.mode = mode;
    options.watermark.type = WatermarkOptions::typeFromSetting(Settings::intValue(QStringLiteral("watermarkType"), 0));
    options.watermark.text = Settings::stringValue(QStringLiteral("watermarkText"));
    options.watermark.imagePath = Settings::stringValue(QStringLiteral("watermarkImagePath"));
    options.watermark.frequency =
        WatermarkOptions::frequencyFromSetting(Settings::intValue(QStringLiteral("watermarkFrequency"), 0));
    // Both values are read even when the switch is off; the chain checks the switch and the
    // password separately.
    options.editPasswordEnabled = Settings::boolValue(QStringLiteral("enablePassword"));
    options.editPassword = Settings::stringValue(QStringLiteral("password"));
    return options;
}
