/*
 * Edits the watermark and edit-password settings in one form. loadSettings copies the stored
 * values into the widgets, and updateVisibility keeps the type page and the password field in step
 * with the choices. The save button writes everything back through saveSettings before finishing.
 * The chosen image path is held in m_imagePath and reaches the settings only on save.
 */
#include "ui/dialogs/watermarkpasswordview.h"

#include "platform/settings.h"
#include "ui/widgets/boldlabel.h"
#include "ui/widgets/filechooser.h"
#include "ui/widgets/greenbuttonstyle.h"
#include "ui/widgets/radiobuttongroup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kTypeKey = QStringLiteral("watermarkType");
const QString kTextKey = QStringLiteral("watermarkText");
const QString kImagePathKey = QStringLiteral("watermarkImagePath");
const QString kFrequencyKey = QStringLiteral("watermarkFrequency");
const QString kEnablePasswordKey = QStringLiteral("enablePassword");
const QString kPasswordKey = QStringLiteral("password");

} // namespace

WatermarkPasswordView::WatermarkPasswordView(QWidget *parent)
    : SheetDialog(QStringLiteral("watermarkPasswordView"), QStringLiteral("水印和编辑密码设置"), parent),
      m_type(new RadioButtonGroup(
          {{0, QStringLiteral("无水印")}, {1, QStringLiteral("文字水印")}, {2, QStringLiteral("图片水印")}}, this)),
      m_typeDetails(new QStackedWidget(this)), m_text(new QLineEdit(this)), m_chosenImage(new QLabel(this)),
      m_frequency(new RadioButtonGroup({{0, QStringLiteral("每页加水印")},
                                        {1, QStringLiteral("每隔1页加水印")},
                                        {2, QStringLiteral("每隔2页加水印")}},
                                       this)),
      m_enablePassword(new QCheckBox(QStringLiteral("启用编辑密码"), this)), m_password(new QLineEdit(this))
{
    m_type->setObjectName(QStringLiteral("watermarkTypeGroup"));
    m_frequency->setObjectName(QStringLiteral("watermarkFrequencyGroup"));
    m_text->setObjectName(QStringLiteral("watermarkTextEdit"));
    m_text->setPlaceholderText(QStringLiteral("请输入水印文字"));
    m_chosenImage->setObjectName(QStringLiteral("chosenImageLabel"));
    m_enablePassword->setObjectName(QStringLiteral("enablePasswordCheck"));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setPlaceholderText(QStringLiteral("请输入编辑密码"));
    m_password->setEchoMode(QLineEdit::Password);
    // The hidden password field keeps its space, so toggling the checkbox neither moves the rows
    // nor changes the dialog's height.
    QSizePolicy keepSpace = m_password->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    m_password->setSizePolicy(keepSpace);

    // One page per watermark type, so the dialog keeps its height when the type changes.
    m_typeDetails->addWidget(new QWidget(m_typeDetails));
    m_typeDetails->addWidget(m_text);
    auto *imagePage = new QWidget(m_typeDetails);
    QPushButton *chooseButton = makeButton(QStringLiteral("chooseWatermarkImageButton"),
                                           QStringLiteral("选择水印图片"), QStringLiteral("photo"));
    auto *imageRow = new QHBoxLayout(imagePage);
    imageRow->setContentsMargins(0, 0, 0, 0);
    imageRow->addWidget(chooseButton);
    imageRow->addWidget(m_chosenImage, 1);
    m_typeDetails->addWidget(imagePage);
    // Fixed to the taller of the two real pages, so every page, including the empty one, takes the
    // same height.
    m_typeDetails->setFixedHeight(std::max(m_text->sizeHint().height(), chooseButton->sizeHint().height()));

    QPushButton *closeButton = makeButton(QStringLiteral("closeButton"), QStringLiteral("关闭"));
    QPushButton *saveButton = makeButton(QStringLiteral("saveButton"), QStringLiteral("保存"));
    GreenButtonStyle::apply(saveButton);
    QHBoxLayout *buttons = makeButtonRow({closeButton, saveButton});

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(makeHeading(QStringLiteral("水印和编辑密码设置")));
    layout->addWidget(boldLabel(QStringLiteral("水印类型"), this));
    layout->addWidget(m_type);
    layout->addWidget(m_typeDetails);
    layout->addWidget(boldLabel(QStringLiteral("水印频率"), this));
    layout->addWidget(m_frequency);
    layout->addSpacing(6);
    layout->addWidget(boldLabel(QStringLiteral("编辑密码设置"), this));
    layout->addWidget(m_enablePassword);
    layout->addWidget(m_password);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(m_type, &RadioButtonGroup::selectionChanged, this, &WatermarkPasswordView::updateVisibility);
    connect(m_enablePassword, &QCheckBox::toggled, this, &WatermarkPasswordView::updateVisibility);
    connect(chooseButton, &QPushButton::clicked, this, &WatermarkPasswordView::chooseImage);
    // Closing goes straight to reject, so edits are dropped, and the next dialog reloads the
    // stored values.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // The settings are written before finish(), so they are stored by the time the dialog closes.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        saveSettings();
        finish();
    });

    loadSettings();
}

void WatermarkPasswordView::loadSettings()
{
    // Missing keys read as type 0 and frequency 0, the first option of each group.
    m_type->setSelection(Settings::intValue(kTypeKey, 0));
    m_text->setText(Settings::stringValue(kTextKey));
    m_imagePath = Settings::stringValue(kImagePathKey);
    showChosenFile(m_chosenImage, m_imagePath);
    m_frequency->setSelection(Settings::intValue(kFrequencyKey, 0));
    m_enablePassword->setChecked(Settings::boolValue(kEnablePasswordKey, false));
    m_password->setText(Settings::stringValue(kPasswordKey));
    // Called directly so that the page and the password field match the loaded values whether or
    // not the setters above emitted signals.
    updateVisibility();
}

void WatermarkPasswordView::saveSettings()
{
    // All six values are written, including the image path and the password text, even when the
    // type or the checkbox does not use them.
    Settings::setValue(kTypeKey, m_type->selection());
    Settings::setValue(kTextKey, m_text->text());
    Settings::setValue(kImagePathKey, m_imagePath);
    Settings::setValue(kFrequencyKey, m_frequency->selection());
    Settings::setValue(kEnablePasswordKey, m_enablePassword->isChecked());
    Settings::setValue(kPasswordKey, m_password->text());
}

void WatermarkPasswordView::chooseImage()
{
    const QString path = FileChooser::chooseFile(this, QStringLiteral("选择水印图片"), FileChooser::imageFilter());
    // An empty path means the choice was cancelled, and the previous image is kept.
    if (path.isEmpty())
        return;
    m_imagePath = path;
    showChosenFile(m_chosenImage, path);
}

void WatermarkPasswordView::updateVisibility()
{
    const int type = m_type->selection();
    // Any selection other than 1 or 2 shows the empty page.
    m_typeDetails->setCurrentIndex(type == 1 || type == 2 ? type : 0);
    // Only visibility changes; the typed password is kept and still saved.
    m_password->setVisible(m_enablePassword->isChecked());
}
