#pragma once

#include "store/records.h"
#include "ui/dialogs/sheetdialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// "印章修改": one seal's name, image, size, certificate binding and its
// batch and cross-page stamping rules, in three tabs ("基本设置",
// "批量章设置", "骑缝章设置"), 800 × 600 px. "保存" writes the seal back
// through the store (id, added time, deletion flag and sort order kept),
// closes the dialog and emits completed(), also when the store refused the
// write (the failure is printed).
//
// Number fields are free text; what is not a number is stored as the
// fallback without a message: width and height 124 (also for 0 and
// negative sizes, which would draw nothing), margins 0, page counts 0 (also
// beyond the store's 32-bit range). Numbers are shown truncated to whole
// numbers. A picker whose stored value has no entry (a deleted certificate,
// an unknown print mode) shows no choice and keeps the value until the
// user picks another.
//
// Object names: "tabs"; basic tab "nameEdit", "chooseImageButton",
// "chosenImageLabel", "widthEdit", "heightEdit", "certificateCombo",
// "randomRotationCheck"; batch tab "batchSealCheck", "leftMarginEdit",
// "topMarginEdit", "pageRangeEdit", "printModeCombo", "randomPositionCheck",
// "minPagesEdit"; cross-page tab "continuousBatchSealCheck",
// "continuousTopMarginEdit", "continuousPageRangeEdit",
// "continuousPrintModeCombo", "pagesPerSealCombo",
// "firstPageExtraWidthEdit", "continuousMinPagesEdit"; "cancelButton",
// "saveButton".
class EditSealView : public SheetDialog {
    Q_OBJECT
public:
    EditSealView(const Seal &seal, QWidget *parent = nullptr);

    // The seal as "保存" would store it from the current inputs.
    Seal editedSeal() const;

private:
    QWidget *buildBasicTab();
    QWidget *buildBatchTab();
    QWidget *buildContinuousTab();
    QLineEdit *addLineEdit(const QString &objectName, const QString &text, const QString &placeholder);
    QCheckBox *addCheckBox(const QString &objectName, const QString &text, bool checked);
    void chooseImage();
    void save();

    Seal m_seal;
    QString m_imagePath;
    // Picker values: kept as stored until the user picks an entry.
    int64_t m_certificateId;
    QString m_printMode;
    QString m_continuousPrintMode;
    int64_t m_pagesPerSeal;

    QTabWidget *m_tabs;
    QLineEdit *m_name;
    QLabel *m_chosenImage;
    QLineEdit *m_width;
    QLineEdit *m_height;
    QCheckBox *m_randomRotation;
    QCheckBox *m_batchSeal;
    QLineEdit *m_leftMargin;
    QLineEdit *m_topMargin;
    QLineEdit *m_pageRange;
    QCheckBox *m_randomPosition;
    QLineEdit *m_minPages;
    QCheckBox *m_continuousBatchSeal;
    QLineEdit *m_continuousTopMargin;
    QLineEdit *m_continuousPageRange;
    QLineEdit *m_firstPageExtraWidth;
    QLineEdit *m_continuousMinPages;
};
