/*
 * Builds the go-to-page dialog and checks its input. The field starts with the current page,
 * selected. "确定" runs confirm, which validates the text with parsePage and then either emits
 * pageChosen and accepts, or shows an error box and leaves the dialog open. "取消" rejects at once.
 */
#include "ui/viewer/gotopagedialog.h"

#include "platform/messagebox.h"
#include "ui/widgets/boldlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

GoToPageDialog::GoToPageDialog(int currentPage, int totalPages, QWidget *parent)
    : QDialog(parent), m_totalPages(totalPages), m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("navigationDialog"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("页面导航"));
    setFixedWidth(300);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    QLabel *title = boldLabel(QStringLiteral("页面导航"), this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *prompt = new QLabel(QStringLiteral("请输入要跳转到的页码"), this);
    prompt->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(prompt, 0, Qt::AlignHCenter);

    m_edit->setObjectName(QStringLiteral("navigationPageEdit"));
    m_edit->setPlaceholderText(QStringLiteral("页码"));
    m_edit->setFixedWidth(200);
    m_edit->setText(QString::number(currentPage));
    // With the prefilled number selected, the first keystroke replaces it.
    m_edit->selectAll();
    layout->addWidget(m_edit, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("navigationCancelButton"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("navigationOkButton"));
    // As the default button, "确定" is also pressed by Enter in the field.
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &GoToPageDialog::confirm);
}

std::optional<int> GoToPageDialog::parsePage(const QString &text, int totalPages)
{
    // \A and \z anchor the pattern to the whole string, so surrounding blanks or a trailing
    // newline fail. "+3" passes and " 3" does not.
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Using a 64-bit parse keeps long digit runs from wrapping, and a value beyond qlonglong
    // clears ok. "-2" parses but fails the range check, and so does "0".
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < 1 || value > totalPages)
        return std::nullopt;
    return int(value);
}

void GoToPageDialog::confirm()
{
    if (const std::optional<int> page = parsePage(m_edit->text(), m_totalPages)) {
        emit pageChosen(*page);
        accept();
        return;
    }
    // Neither accept nor reject is called here, so the dialog stays open with the rejected text
    // for correction.
    MessageBoxes::show(QStringLiteral("错误"), QStringLiteral("请输入有效的页码（1-%1）").arg(m_totalPages),
                       {QStringLiteral("确定")});
}
