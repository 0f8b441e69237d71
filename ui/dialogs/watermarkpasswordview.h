#pragma once

#include "ui/dialogs/sheetdialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class RadioButtonGroup;

// "水印和编辑密码设置": the watermark (none, text or image), how often it is
// put on the pages, and the edit password, kept in the settings under
// "watermarkType", "watermarkText", "watermarkImagePath",
// "watermarkFrequency", "enablePassword" and "password". The settings are
// read when the dialog is made; nothing is written until "保存" (which
// closes the dialog and emits completed()); "关闭" and Esc close it
// without writing. A watermark image is used where it lies.
//
// Object names: "watermarkTypeGroup" and "watermarkFrequencyGroup" (radio
// groups, options "option_<value>"), "watermarkTextEdit",
// "chooseWatermarkImageButton", "chosenImageLabel", "enablePasswordCheck",
// "passwordEdit", "closeButton", "saveButton".
class WatermarkPasswordView : public SheetDialog {
    Q_OBJECT
public:
    explicit WatermarkPasswordView(QWidget *parent = nullptr);

    // Copies the six settings into the dialog (absent keys: none, empty,
    // every page, no password).
    void loadSettings();
    // Writes the dialog's six values to the settings.
    void saveSettings();

private:
    void chooseImage();
    void updateVisibility();

    RadioButtonGroup *m_type;
    QStackedWidget *m_typeDetails;
    QLineEdit *m_text;
    QLabel *m_chosenImage;
    QString m_imagePath;
    RadioButtonGroup *m_frequency;
    QCheckBox *m_enablePassword;
    QLineEdit *m_password;
};
