#pragma once

#include <QString>

#include <cstdint>

// A file size for the document rows: "1023 B", "1.0 KB" (from 1024 bytes),
// "1.0 MB" (from 1048576 bytes), one decimal for KB and MB.
QString formatFileSize(int64_t bytes);
