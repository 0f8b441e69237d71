#include "finishing/pythonliteral.h"

#include <QList>

QString pythonStringLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    // Walk code points so that a character outside the BMP becomes one \U
    // escape (invalid UTF-16 has already become U+FFFD in toUcs4()).
    const QList<uint> codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        switch (c) {
        case '\\': literal += QStringLiteral("\\\\"); continue;
        case '"': literal += QStringLiteral("\\\""); continue;
        case '\n': literal += QStringLiteral("\\n"); continue;
        case '\r': literal += QStringLiteral("\\r"); continue;
        case '\t': literal += QStringLiteral("\\t"); continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7f)
            literal += QChar(char16_t(c));
        else if (c < 0x100)
            literal += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        else if (c < 0x10000)
            literal += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
        else
            literal += QStringLiteral("\\U%1").arg(c, 8, 16, QLatin1Char('0'));
    }
    literal += QLatin1Char('"');
    return literal;
}
