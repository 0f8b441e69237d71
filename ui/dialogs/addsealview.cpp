/*
 * Dialog that creates a seal from a picked image and a typed name. chooseImage, or an outside call
 * to setImagePath, checks that the file can be opened and stores its absolute path. updateState
 * then refreshes the chosen-file label, the preview and whether 保存 is enabled; it also runs on
 * every name edit. save derives the seal's height from the image's aspect and stores the seal
 * through DatabaseManager, staying open if the insert fails.
 */
#include "ui/dialogs/addsealview.h"

#include "platform/permissionhint.h"
#include "store/databasemanager.h"
#include "ui/widgets/consoleline.h"
#include "ui/widgets/filechooser.h"
#include "platform/messagebox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Width of every new seal, in points. The height follows from the image's aspect.
constexpr double kNewSealWidth = 124.0; // points
constexpr int kPreviewSide = 96;        // px

// The image's shown size (orientation applied), or an invalid size.
QSize imageSize(const QString &path)
{
    // reader.size() asks the image format for its size without loading the whole image.
    QImageReader reader(path);
    QSize size = reader.size();
    // A 90° or 270° orientation swaps the sides: a 400×300 image stored rotated is shown as
    // 300×400. Rotate270 contains the Rotate90 bit, so this one test covers both.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

} // namespace

AddSealView::AddSealView(QWidget *parent)
    : SheetDialog(QStringLiteral("addSealView"), QStringLiteral("添加印章"), parent),
      m_nameEdit(new QLineEdit(this)), m_chosenLabel(new QLabel(this)), m_preview(new QLabel(this))
{
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setPlaceholderText(QStringLiteral("输入印章名称"));
    m_chosenLabel->setObjectName(QStringLiteral("chosenImageLabel"));
    m_chosenLabel->setWordWrap(true);
    m_preview->setObjectName(QStringLiteral("imagePreview"));
    m_preview->setFixedSize(kPreviewSide, kPreviewSide);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("QLabel#imagePreview { background: white; border: 1px solid #c8c8c8; }"));

    QPushButton *chooseButton = makeButton(QStringLiteral("chooseImageButton"), QStringLiteral("选择印章图片"),
                                           QStringLiteral("photo"));
    QPushButton *cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("取消"));
    m_saveButton = makeButton(QStringLiteral("saveButton"), QStringLiteral("保存"));
    m_saveButton->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("印章名称"), m_nameEdit);
    auto *imageColumn = new QVBoxLayout;
    imageColumn->addWidget(chooseButton, 0, Qt::AlignLeft);
    imageColumn->addWidget(m_chosenLabel);
    imageColumn->addStretch(1);
    auto *imageRow = new QHBoxLayout;
    imageRow->addLayout(imageColumn, 1);
    imageRow->addWidget(m_preview);
    form->addRow(QStringLiteral("印章图片"), imageRow);

    QHBoxLayout *buttons = makeButtonRow({cancelButton, m_saveButton});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeHeading(QStringLiteral("添加印章")));
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(440);

    connect(chooseButton, &QPushButton::clicked, this, &AddSealView::chooseImage);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &AddSealView::save);
    // Every edit of the name re-evaluates whether 保存 may be enabled.
    connect(m_nameEdit, &QLineEdit::textChanged, this, &AddSealView::updateState);
    // Sets the initial 未选择图片 label and keeps 保存 disabled until both a name and an image exist.
    updateState();
}

void AddSealView::chooseImage()
{
    const QString path = FileChooser::chooseFile(this, QStringLiteral("选择印章图片"), FileChooser::imageFilter());
    if (!path.isEmpty())
        setImagePath(path);
}

void AddSealView::setImagePath(const QString &path)
{
    QFile file(path);
    // Opening the file only tests that it is readable. On failure, the previous path and name stay
    // as they were.
    if (!file.open(QIODevice::ReadOnly)) {
        const QString error = file.errorString();
        ConsoleLine::print(QStringLiteral("Error importing seal image: ") + error);
        // Every failure is printed, but a box appears only when the error text looks like a
        // permission problem.
        if (PermissionHint::looksLikePermissionProblem(error)) {
            MessageBoxes::show(QStringLiteral("提示"),
                               QStringLiteral("无法添加印章图片: ") + error + PermissionHint::hint(),
                               {QStringLiteral("确定")});
        }
        return;
    }
    file.close();
    // A relative `path` is made absolute against the current working directory before it is
    // stored.
    m_imagePath = QFileInfo(path).absoluteFilePath();
    // Replaces any typed name with the file name without its last extension: "seal.v2.png" gives
    // "seal.v2".
    m_nameEdit->setText(QFileInfo(path).completeBaseName());
    updateState();
}

void AddSealView::updateState()
{
    m_chosenLabel->setText(m_imagePath.isEmpty() ? QStringLiteral("未选择图片") : chosenFileText(m_imagePath));
    // An empty path or an unreadable image gives a null pixmap, which clears the preview.
    const QPixmap picture(m_imagePath);
    if (picture.isNull())
        m_preview->clear();
    else
        m_preview->setPixmap(picture.scaled(m_preview->size() - QSize(8, 8), Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation));
    m_saveButton->setEnabled(!m_nameEdit->text().isEmpty() && !m_imagePath.isEmpty());
}

void AddSealView::save()
{
    const QString name = m_nameEdit->text();
    // Repeats the enabled-state rule, so a save reached with a missing name or image does nothing.
    if (name.isEmpty() || m_imagePath.isEmpty())
        return;

    Seal seal;
    seal.name = name;
    seal.path = m_imagePath;
    seal.addedTime = QDateTime::currentSecsSinceEpoch();
    seal.width = kNewSealWidth;
    const QSize size = imageSize(m_imagePath);
    // The height keeps the image's aspect: a 400×200 image gives 124×62 pt. isEmpty also covers an
    // invalid size and a zero width, which avoids dividing by zero; those cases fall back to a
    // square.
    seal.height = size.isEmpty() ? kNewSealWidth : kNewSealWidth * size.height() / size.width();

    // A result of zero or less counts as failure. The dialog then stays open with its inputs
    // intact.
    if (DatabaseManager::shared().addSeal(seal) <= 0) {
        MessageBoxes::show(QStringLiteral("提示"), QStringLiteral("保存失败，无法添加到数据库"),
                           {QStringLiteral("确定")});
        return;
    }
    finish();
}
