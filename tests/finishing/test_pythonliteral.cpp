#include "finishing/pythonliteral.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// What python3 makes of the literal: the value's UTF-8 bytes, printed as hex.
QString pythonValueHex(const QString &literal)
{
    // Python evaluates the literal and prints its UTF-8 encoding as hex. 'surrogatepass' lets lone
    // surrogates encode instead of raising. Comparing hex avoids any decoding of the process
    // output. waitForFinished(-1) waits with no timeout, and a python3 that fails to start leaves
    // the output empty, so the comparison fails.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys; sys.stdout.write((") + literal +
                      QStringLiteral(").encode('utf-8', 'surrogatepass').hex())")});
    python.waitForFinished(-1);
    return QString::fromLatin1(python.readAllStandardOutput());
}

} // namespace

TEST(PythonLiteral, examplesAreEscapedAsExpected)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("abc"), QStringLiteral("\"abc\"")},
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("a\"b"), QStringLiteral("\"a\\\"b\"")},
        {QStringLiteral("a\\b"), QStringLiteral("\"a\\\\b\"")},
        {QStringLiteral("it's"), QStringLiteral("\"it's\"")},
        {QStringLiteral("x\ny\r\tz"), QStringLiteral("\"x\\ny\\r\\tz\"")},
        {QStringLiteral("中"), QStringLiteral("\"\\u4e2d\"")},
        {QStringLiteral("é"), QStringLiteral("\"\\xe9\"")},
        {QString::fromUcs4(U"\U0001F600"), QStringLiteral("\"\\U0001f600\"")},
    };
    for (const auto &[text, literal] : cases)
        EXPECT_EQ(pythonStringLiteral(text), literal) << text.toStdString();
}

TEST(PythonLiteral, pythonReadsBackExactlyTheText)
{
    // The texts hold characters that break naive quoting. There are triple quotes, sequences that
    // only look like escapes (a backslash followed by n), format braces and %s, a trailing
    // backslash that would otherwise escape the closing quote, the controls 0x01 and 0x7f, and the
    // non-breaking space and U+2028.
    const QStringList texts = {
        QStringLiteral("/tmp/普通 文件/a.pdf"),
        QStringLiteral("p\"a'ss\\ word"),
        QStringLiteral("\"\"\" ''' \\\\\" \\n not a newline"),
        QStringLiteral("line1\nline2\r\n\ttab \x01\x7f end"),
        QStringLiteral("{e} %s {{}} f\"{x}\""),
        QStringLiteral("ends with backslash\\"),
        QString::fromUcs4(U"emoji \U0001F600 and 中文密码 and é"),
        QStringLiteral("\xa0 nbsp \u2028 separator"),
    };
    for (const QString &text : texts) {
        const QString literal = pythonStringLiteral(text);
        // The bound excludes 0x7f itself, so DEL must also come out escaped.
        for (const QChar c : literal)
            ASSERT_LT(c.unicode(), 0x7f) << "literal is not plain ASCII: " << literal.toStdString();
        // Qt's UTF-8 of the original text, in hex, must equal what Python decoded from the
        // literal.
        EXPECT_EQ(pythonValueHex(literal), QString::fromLatin1(text.toUtf8().toHex())) << text.toStdString();
    }
}
