#pragma once

// What the watermark step puts on the pages, as chosen in the watermark and
// password settings. Read once per run by the caller (see RunOptions).

#include <QString>

enum class WatermarkType {
    None = 0,  // settings value 0
    Text = 1,  // 1
    Image = 2, // 2
};

// How often the watermark appears, counted on the document's pages as shown.
enum class WatermarkFrequency {
    EveryPage = 0,       // settings value 0: pages 1, 2, 3, ...
    EverySecondPage = 1, // 1: pages 1, 3, 5, ...
    EveryThirdPage = 2,  // 2: pages 1, 4, 7, ...
};

struct WatermarkOptions {
    WatermarkType type = WatermarkType::None;
    QString text;      // the text of a text watermark
    QString imagePath; // the image file of an image watermark
    WatermarkFrequency frequency = WatermarkFrequency::EveryPage;

    // A text watermark with text, or an image watermark with a path.
    bool isConfigured() const
    {
        return (type == WatermarkType::Text && !text.isEmpty()) ||
               (type == WatermarkType::Image && !imagePath.isEmpty());
    }
    // Whether page `pageNumber` (1-based) gets the watermark.
    bool appliesToPage(int pageNumber) const
    {
        const int step = int(frequency) + 1;
        return pageNumber >= 1 && (pageNumber - 1) % step == 0;
    }

    // The settings values: any number other than 1 and 2 is no watermark;
    // any frequency other than 1 and 2 is every page.
    static WatermarkType typeFromSetting(int value)
    {
        return value == 1 ? WatermarkType::Text : value == 2 ? WatermarkType::Image : WatermarkType::None;
    }
    static WatermarkFrequency frequencyFromSetting(int value)
    {
        return value == 1   ? WatermarkFrequency::EverySecondPage
               : value == 2 ? WatermarkFrequency::EveryThirdPage
                            : WatermarkFrequency::EveryPage;
    }
};
