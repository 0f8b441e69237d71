// The run's questions as the user meets them: the password box of a
// document that needs an open password, and the yes/no box before stamping
// a certification that forbids changes.
#include "support/privatetemporaryfolder.h"
#include "support/recordingpresenter.h"
#include "support/sourcepdfs.h"
#include "support/stampingfixtures.h"
#include "support/widgetdriving.h"
#include "ui/widgets/generationcontroller.h"

#include <gtest/gtest.h>

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Used both to encrypt the documents and as the correct answer typed into the box.
const QString kOpenPassword = QStringLiteral("Sesame 4");

// Calls `answer` with each password box as it comes up: the box is modal,
// so it is answered from the event loop that runs it.
class PasswordBoxAnswerer {
public:
    // Polls every 20 ms for a visible top-level QInputDialog named openPasswordDialog. The
    // "answered" property stops one box from being answered twice, and m_count counts the boxes
    // seen.
    explicit PasswordBoxAnswerer(std::function<void(QInputDialog *)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = visibleTopLevel<QInputDialog>(QStringLiteral("openPasswordDialog"));
            // Each box is a new dialog, possibly at the same address as the last.
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            ++m_count;
            m_answer(box);
        });
        // Polling starts in the constructor, so the answerer must exist before the run starts.
        m_poll.start(20);
    }
    int count() const { return m_count; }

private:
    std::function<void(QInputDialog *)> m_answer;
    QTimer m_poll;
    int m_count = 0;
};

class GenerationQuestions : public ::testing::Test {
protected:
    // Polls isRunning for up to 60 s; false means the run did not end in time.
    bool runToTheEnd(GenerationController &controller)
    {
        return waitUntil([&] { return !controller.isRunning(); }, 60000);
    }

    QTemporaryDir m_dir;
    PrivateTemporaryFolder m_tmp;
    // Records every message box shown, and can be set to answer them with a chosen button.
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};

TEST_F(GenerationQuestions, passwordBoxAsksAgainAfterAWrongPassword)
{
    const QString locked = encryptWithQpdf(makeA4Pdf(m_dir.filePath("plain.pdf"), 1), m_dir.filePath("合同.pdf"),
                                           kOpenPassword, QStringLiteral("owner"), false);
    QStringList titles, labels;
    QList<QLineEdit::EchoMode> echoModes;
    // Indexed by the number of boxes seen so far: the first box gets "wrong", the second the real
    // password. A third would get an empty string from value().
    const QStringList typed{QStringLiteral("wrong"), kOpenPassword};
    PasswordBoxAnswerer answerer([&](QInputDialog *box) {
        titles << box->windowTitle();
        labels << box->findChild<QLabel *>()->text();
        QLineEdit *field = box->findChild<QLineEdit *>();
        echoModes << field->echoMode();
        field->setFocus();
        typeText(field, typed.value(int(titles.size()) - 1));
        QTest::keyClick(field, Qt::Key_Return);
    });

    GenerationController controller;
    ASSERT_TRUE(controller.startDocument(pdfRecord(locked), {}, {}));
    ASSERT_TRUE(runToTheEnd(controller));

    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], QStringLiteral("输入打开密码 - 合同.pdf"));
    EXPECT_EQ(labels[0], QStringLiteral("“合同.pdf”需要打开密码才能盖章，请输入："));
    // After one wrong password the label counts attempt 2 of 3.
    EXPECT_EQ(labels[1], QStringLiteral("密码不正确，请重新输入“合同.pdf”的打开密码（第 2 次，共 3 次）："));
    EXPECT_EQ(echoModes, QList<QLineEdit::EchoMode>({QLineEdit::Password, QLineEdit::Password}));
    ASSERT_TRUE(controller.documentResult());
    EXPECT_EQ(controller.documentResult()->outcome, RunOutcome::Succeeded);
    // The stamped output still opens with kOpenPassword as its user password.
    EXPECT_EQ(passwordKind(*controller.documentResult()->outputPath, kOpenPassword), QStringLiteral("user"));
}

TEST_F(GenerationQuestions, cancellingThePasswordBoxFailsWithTheReason)
{
    const QString locked = encryptWithQpdf(makeA4Pdf(m_dir.filePath("plain.pdf"), 1), m_dir.filePath("locked.pdf"),
                                           kOpenPassword, QStringLiteral("owner"), false);
    // Escape on the first box ends the run, so only one box is ever seen.
    PasswordBoxAnswerer answerer([](QInputDialog *box) {
        QTest::keyClick(box->findChild<QLineEdit *>(), Qt::Key_Escape);
    });
    GenerationController controller;
    ASSERT_TRUE(controller.startDocument(pdfRecord(locked), {}, {}));
    ASSERT_TRUE(runToTheEnd(controller));
    EXPECT_EQ(answerer.count(), 1);
    ASSERT_TRUE(controller.documentResult());
    EXPECT_EQ(controller.documentResult()->failureReason, QStringLiteral("文档需要打开密码"));
    const auto boxes = m_boxes->boxes();
    ASSERT_FALSE(boxes.isEmpty());
    // The last box reports the read failure together with the same reason.
    EXPECT_EQ(boxes.last().text, QStringLiteral("无法读取原始PDF文件\n\n原因: 文档需要打开密码"));
}

struct ConfirmCase {
    const char *name;
    const char *answer; // the button the user presses
    bool stamped;
};

void PrintTo(const ConfirmCase &c, std::ostream *os) { *os << c.name; }

class CertifiedSource : public GenerationQuestions, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(CertifiedSource, isStampedOnlyWhenTheUserGoesOn)
{
    const TestCertificate certificate = makeTestCertificate(m_dir.path(), QStringLiteral("pfx"));
    const QString certified = m_dir.filePath(QStringLiteral("certified_%1.pdf").arg(GetParam().name));
    ASSERT_TRUE(signWithPyhanko(makeA4Pdf(m_dir.filePath("plain.pdf"), 1), certified, certificate,
                                QStringLiteral("pfx"), ExistingSignature::CertificationNoChanges));
    // Every box, including the certification question, is answered with this case's button.
    m_boxes->answerWith(QString::fromUtf8(GetParam().answer));

    GenerationController controller;
    ASSERT_TRUE(controller.startDocument(pdfRecord(certified), {}, {}));
    ASSERT_TRUE(runToTheEnd(controller));

    const auto boxes = m_boxes->boxes();
    // At least the certification question and the result box.
    ASSERT_GE(boxes.size(), 2);
    EXPECT_EQ(boxes[0].title, QStringLiteral("文档已认证，不允许修改"));
    EXPECT_EQ(boxes[0].buttons, QStringList({QStringLiteral("取消"), QStringLiteral("继续")}));
    ASSERT_TRUE(controller.documentResult());
    EXPECT_EQ(controller.documentResult()->success, GetParam().stamped);
    EXPECT_EQ(boxes.last().title, GetParam().stamped ? QStringLiteral("生成成功") : QStringLiteral("生成失败"));
}

// The name generator labels the cases goOn and cancel in test output.
INSTANTIATE_TEST_SUITE_P(Answers, CertifiedSource,
                         ::testing::Values(ConfirmCase{"goOn", "继续", true}, ConfirmCase{"cancel", "取消", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
