#pragma once

#include <QString>

// `text` as a Python 3 string literal, double quotes included, that evaluates
// to exactly `text` whatever it holds: quotes, backslashes, line breaks and
// other control characters are escaped, and every character outside
// printable ASCII is written as a \u or \U escape, so the literal is plain
// ASCII and does not depend on the script file's encoding. Meant for paths
// and other non-secret values inserted into generated scripts; secrets go to
// the script through its environment instead.
QString pythonStringLiteral(const QString &text);
