#pragma once

#include "ui/dialogs/sheetdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "添加印章": a new seal from an image file the user picks. The image is
// used where it lies (not copied). The seal gets the typed name and the
// new-record values of every other field, except its size: 124 pt wide and
// as high as the image's aspect asks (124 × 124 when the image's size
// cannot be read). After storing it the dialog closes and emits completed().
//
// Object names: "nameEdit", "chooseImageButton", "chosenImageLabel",
// "imagePreview", "cancelButton", "saveButton".
class AddSealView : public SheetDialog {
    Q_OBJECT
public:
    explicit AddSealView(QWidget *parent = nullptr);

    // Acts exactly like `path` picked in the chooser (drag and drop of an
    // image): the image path and the name (the file name without its
    // extension) are set when the file can be read; otherwise the failure
    // is printed and, when it looks like a permission problem, shown.
    void setImagePath(const QString &path);

    QString imagePath() const { return m_imagePath; }

private:
    void chooseImage();
    void save();
    void updateState();

    QLineEdit *m_nameEdit;
    QLabel *m_chosenLabel;
    QLabel *m_preview;
    QPushButton *m_saveButton;
    QString m_imagePath;
};
