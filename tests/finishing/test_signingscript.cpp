// The signing script and its job file: every value reaches Python exactly,
// whatever characters it holds, and no secret is part of either.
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

// The input path mixes quotes, a backslash, an apostrophe, a newline, a token in @@ form, CJK
// characters and $HOME. Any textual substitution or shell expansion would therefore change the
// value. The page is 3, counted from 1.
SigningJob sampleJob()
{
    SigningJob job;
    job.inputPath = QStringLiteral("/tmp/a \"quoted\" \\ back'slash\n@@OUTPUT_PATH@@ 文件 $HOME.pdf");
    job.workFolder = QStringLiteral("/tmp/tessaro-run-1-abc");
    SigningPositionJob position;
    position.index = 0;
    position.logPath = QStringLiteral("/home/u/Logs/sign_3_0_x.log");
    position.outputPath = QStringLiteral("/tmp/tessaro-run-1-abc/signed_3_pos0.pdf");
    position.certificatePath = QStringLiteral("/证书/cert\tfile.pfx");
    position.certificatePasswordVariable = QStringLiteral("TESSARO_PFX_PASSWORD_1");
    position.sealImagePath = QStringLiteral("/seals/\u00e9\U0001F600.png");
    position.position = {3, 12.5, 87.25, true, -30};
    position.sealWidth = 124;
    position.sealHeight = 60;
    position.box.pageSize = QSizeF(600, 400);
    position.box.pageRotation = 90;
    position.box.anchor = QPointF(75, 50);
    position.box.displayBox = QRectF(13, 20, 124, 60);
    position.box.userBox = QRectF(158, 138, 60, 124);
    job.positions.append(position);
    return job;
}

// The job file as Python's json module reads it.
QJsonObject readByPython(const QByteArray &json)
{
    // The JSON is written to a file and Python's json module loads it and dumps it again. What the
    // tests compare is therefore Python's reading of the bytes, not Qt's. A nonzero result records
    // a failure and returns an empty object.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("job.json")));
    file.open(QIODevice::WriteOnly);
    file.write(json);
    file.close();
    QString output;
    if (runTool(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import json, sys; print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8'))))"),
                 file.fileName()},
                &output) != 0) {
        ADD_FAILURE() << output.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(output.toUtf8()).object();
}

} // namespace

TEST(SigningScript, jobCarriesEveryValueExactly)
{
    const SigningJob job = sampleJob();
    // Only variable names travel in the job; no password value is part of it.
    const QJsonObject root = readByPython(signingJobJson(job));
    EXPECT_EQ(root.value(QStringLiteral("input_path")).toString(), job.inputPath);
    EXPECT_EQ(root.value(QStringLiteral("work_dir")).toString(), job.workFolder);
    EXPECT_EQ(root.value(QStringLiteral("owner_password_variable")).toString(), QLatin1String(kOwnerPasswordVariable));
    const QJsonObject p = root.value(QStringLiteral("positions")).toArray().at(0).toObject();
    const SigningPositionJob &position = job.positions.first();
    EXPECT_EQ(p.value(QStringLiteral("log_path")).toString(), position.logPath);
    EXPECT_EQ(p.value(QStringLiteral("output_path")).toString(), position.outputPath);
    EXPECT_EQ(p.value(QStringLiteral("pfx_path")).toString(), position.certificatePath);
    EXPECT_EQ(p.value(QStringLiteral("pfx_password_variable")).toString(), position.certificatePasswordVariable);
    EXPECT_EQ(p.value(QStringLiteral("seal_image_path")).toString(), position.sealImagePath);
    // The page is written 0-based: page 3 becomes index 2.
    EXPECT_EQ(p.value(QStringLiteral("page_index")).toInt(), 2);
    EXPECT_EQ(p.value(QStringLiteral("x_pos")).toDouble(), 12.5);
    EXPECT_EQ(p.value(QStringLiteral("y_pos")).toDouble(), 87.25);
    EXPECT_EQ(p.value(QStringLiteral("seal_width")).toDouble(), 124);
    EXPECT_EQ(p.value(QStringLiteral("seal_height")).toDouble(), 60);
    EXPECT_EQ(p.value(QStringLiteral("rotation")).toDouble(), -30);
    EXPECT_EQ(p.value(QStringLiteral("is_center")).toBool(), true);
    EXPECT_EQ(p.value(QStringLiteral("page_rotation")).toInt(), 90);
    // sig_x and sig_y come from the display box origin (13, 20).
    EXPECT_EQ(p.value(QStringLiteral("sig_x")).toDouble(), 13);
    EXPECT_EQ(p.value(QStringLiteral("sig_y")).toDouble(), 20);
    // sig_box is the user box as [left, bottom, right, top]: 158, 138, 158 + 60 = 218 and 138 +
    // 124 = 262.
    const QJsonArray box{158.0, 138.0, 218.0, 262.0};
    EXPECT_EQ(p.value(QStringLiteral("sig_box")).toArray(), box);
}

// The script is valid Python, reads passwords from the variables the job
// names, installs nothing, writes only new files, and holds no value of
// its own.
TEST(SigningScript, scriptReadsSecretsFromTheEnvironmentAndWritesOnlyNewFiles)
{
    const QString script = signingScript();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sign.py")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    QString output;
    // py_compile only compiles the file, so the script is checked for syntax without being run.
    EXPECT_EQ(runTool(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("py_compile"), file.fileName()},
                      &output),
              0)
        << output.toStdString();
    // Passwords are read by variable name with an empty default. Output files are opened with
    // O_EXCL | O_NOFOLLOW, not with a plain 'wb' open. No subprocess, os.system or the listed PFX
    // log text may appear.
    EXPECT_TRUE(script.contains(QStringLiteral("os.environ.get(password_variable, \"\")")));
    EXPECT_TRUE(script.contains(QStringLiteral("os.environ.get(job[\"owner_password_variable\"], \"\")")));
    EXPECT_TRUE(script.contains(QStringLiteral("os.O_EXCL | os.O_NOFOLLOW")));
    EXPECT_FALSE(script.contains(QStringLiteral("open(output_path, 'wb')")));
    EXPECT_FALSE(script.contains(QStringLiteral("subprocess")));
    EXPECT_FALSE(script.contains(QStringLiteral("os.system")));
    EXPECT_FALSE(script.contains(QStringLiteral("PFX密码长度")));
}

TEST(SigningScript, topLeftPositionsSayFalseAndNonFiniteNumbersBecomeZero)
{
    SigningJob job = sampleJob();
    job.positions.first().position.isCenter = false;
    job.positions.first().position.rotation = std::numeric_limits<double>::quiet_NaN();
    const QJsonObject p = readByPython(signingJobJson(job)).value(QStringLiteral("positions")).toArray().at(0).toObject();
    EXPECT_EQ(p.value(QStringLiteral("is_center")).toBool(true), false);
    EXPECT_EQ(p.value(QStringLiteral("rotation")).toDouble(1), 0.0);
}
