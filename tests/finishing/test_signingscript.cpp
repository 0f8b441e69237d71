// The generated signing script: every inserted value reaches Python exactly,
// whatever characters it holds, and no secret is part of the text.
#include "finishing/signingscript.h"
#include "support/pdftools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <limits>

namespace {

// Module-level assignments of literal values in `script`, read by Python's
// own parser (the script is not run).
QJsonObject assignedLiterals(const QString &script)
{
    QTemporaryDir dir;
    const QString scriptPath = dir.filePath(QStringLiteral("script.py"));
    const QString checkerPath = dir.filePath(QStringLiteral("checker.py"));
    QFile scriptFile(scriptPath);
    scriptFile.open(QIODevice::WriteOnly);
    scriptFile.write(script.toUtf8());
    scriptFile.close();
    QFile checker(checkerPath);
    checker.open(QIODevice::WriteOnly);
    checker.write(R"PY(import ast, json, sys
tree = ast.parse(open(sys.argv[1], encoding='utf-8').read())
values = {}
for node in tree.body:
    if isinstance(node, ast.Assign) and len(node.targets) == 1 and isinstance(node.targets[0], ast.Name):
        try:
            values[node.targets[0].id] = ast.literal_eval(node.value)
        except ValueError:
            pass
print(json.dumps(values))
)PY");
    checker.close();
    QString output;
    if (runTool(QStringLiteral("python3"), {checkerPath, scriptPath}, &output) != 0) {
        ADD_FAILURE() << output.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

SigningScriptInput sampleInput()
{
    SigningScriptInput input;
    input.logPath = QStringLiteral("/home/u/Logs/sign_3_0.log");
    input.pdfPath = QStringLiteral("/tmp/a \"quoted\" \\ back'slash\n@@OUTPUT_PATH@@ 文件 $HOME.pdf");
    input.certificatePath = QStringLiteral("/证书/cert\tfile.pfx");
    input.outputPath = QStringLiteral("/tmp/signed_3_pos0_1.5.pdf");
    input.sealImagePath = QStringLiteral("/seals/\u00e9\U0001F600.png");
    input.workFolder = QStringLiteral("/tmp/tessaro-scripts-abc");
    input.position = {3, 12.5, 87.25, true, -30};
    input.sealWidth = 124;
    input.sealHeight = 60;
    input.box.pageSize = QSizeF(600, 400);
    input.box.pageRotation = 90;
    input.box.anchor = QPointF(75, 50);
    input.box.displayBox = QRectF(13, 20, 124, 60);
    input.box.userBox = QRectF(158, 138, 60, 124);
    return input;
}

} // namespace

TEST(SigningScript, insertsEveryValueExactlyAsAPythonLiteral)
{
    const SigningScriptInput input = sampleInput();
    const QJsonObject values = assignedLiterals(buildSigningScript(input));
    EXPECT_EQ(values.value(QStringLiteral("log_path")).toString(), input.logPath);
    EXPECT_EQ(values.value(QStringLiteral("pdf_path")).toString(), input.pdfPath);
    EXPECT_EQ(values.value(QStringLiteral("pfx_path")).toString(), input.certificatePath);
    EXPECT_EQ(values.value(QStringLiteral("output_path")).toString(), input.outputPath);
    EXPECT_EQ(values.value(QStringLiteral("seal_image_path")).toString(), input.sealImagePath);
    EXPECT_EQ(values.value(QStringLiteral("work_dir")).toString(), input.workFolder);
    EXPECT_EQ(values.value(QStringLiteral("page_number")).toInt(), 2);
    EXPECT_EQ(values.value(QStringLiteral("x_pos")).toDouble(), 12.5);
    EXPECT_EQ(values.value(QStringLiteral("y_pos")).toDouble(), 87.25);
    EXPECT_EQ(values.value(QStringLiteral("seal_width")).toDouble(), 124);
    EXPECT_EQ(values.value(QStringLiteral("seal_height")).toDouble(), 60);
    EXPECT_EQ(values.value(QStringLiteral("rotation")).toDouble(), -30);
    EXPECT_EQ(values.value(QStringLiteral("is_center")).toBool(), true);
    EXPECT_EQ(values.value(QStringLiteral("page_rotation")).toInt(), 90);
    EXPECT_EQ(values.value(QStringLiteral("sig_x")).toDouble(), 13);
    EXPECT_EQ(values.value(QStringLiteral("sig_y")).toDouble(), 20);
    const QJsonArray box{158.0, 138.0, 218.0, 262.0};
    EXPECT_EQ(values.value(QStringLiteral("sig_box")).toArray(), box);
}

TEST(SigningScript, readsPasswordsFromTheEnvironmentAndInstallsNothing)
{
    SigningScriptInput input = sampleInput();
    input.pdfPath = QStringLiteral("/tmp/doc.pdf"); // no marker-like text of its own
    const QString script = buildSigningScript(input);
    EXPECT_TRUE(script.contains(QStringLiteral("pfx_password = os.environ.get(\"%1\", \"\")")
                                    .arg(QLatin1String(kCertificatePasswordVariable))));
    EXPECT_TRUE(script.contains(QStringLiteral("owner_password = os.environ.get(\"%1\", \"\")")
                                    .arg(QLatin1String(kOwnerPasswordVariable))));
    EXPECT_TRUE(script.contains(QStringLiteral("log(f\"PFX密码长度: {len(pfx_password)}\")")));
    EXPECT_FALSE(script.contains(QStringLiteral("subprocess")));
    EXPECT_FALSE(script.contains(QStringLiteral("os.system")));
    EXPECT_FALSE(script.contains(QStringLiteral("@@")));
}

TEST(SigningScript, topLeftPositionsSayFalse)
{
    SigningScriptInput input = sampleInput();
    input.position.isCenter = false;
    EXPECT_EQ(assignedLiterals(buildSigningScript(input)).value(QStringLiteral("is_center")).toBool(true),
              false);
}

TEST(PythonFloatLiteral, printsRealsAsPythonFloats)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {50, "50.0"},       {-12.5, "-12.5"}, {0.1, "0.1"},   {1e20, "1e+20"},
        {0, "0.0"},         {1.0 / 3, "0.3333333333333333"},
        {std::numeric_limits<double>::quiet_NaN(), "0.0"},
        {std::numeric_limits<double>::infinity(), "0.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pythonFloatLiteral(c.value), QLatin1String(c.text)) << c.value;
}
