#pragma once

// Short ways to make records in tests.

#include "store/records.h"

#include <optional>

// A seal placed on `page` with its centre at (x, y) percent of the shown page.
inline SealedItem placed(int64_t sealId, std::optional<int64_t> page, double x, double y,
                         double rotation = 0, bool continuous = false)
{
    SealedItem item;
    item.sealId = sealId;
    item.pageNumber = page;
    item.xPercentage = x;
    item.yPercentage = y;
    item.rotation = rotation;
    item.isContinuous = continuous;
    return item;
}
