/*
 * Formats a byte count as B, or with one decimal as KB or MB; 1536 gives "1.5 KB".
 */
#include "models/formatfilesize.h"

QString formatFileSize(int64_t bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::asprintf("%.1f KB", double(bytes) / 1024.0);
    return QString::asprintf("%.1f MB", double(bytes) / (1024.0 * 1024.0));
}
