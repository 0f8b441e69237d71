/*
 * Edits a copy of one seal. The constructor builds three tabs whose widgets start from the seal's
 * fields. The four pickers write each choice straight into a member value. editedSeal() reads
 * every widget and those members back into a copy of m_seal, parsing number text through
 * NumberText. save() logs the margins, writes the result with DatabaseManager::updateSeal and then
 * calls finish(). Seal fields shown in no tab pass through unchanged, because editedSeal() starts
 * from m_seal.
 */
#include "ui/dialogs/editsealview.h"

#include "engine/logformat.h"
#include "store/databasemanager.h"
#include "ui/dialogs/numbertext.h"
#include "ui/widgets/consoleline.h"
#include "ui/widgets/filechooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Read only by positiveSizeOr, for both width and height.
constexpr double kDefaultSize = 124.0; // points
// The pages-per-seal picker offers 1 to this value. A stored count outside that range has no
// entry.
constexpr int kMaxPagesPerSeal = 36;

const QStringList &printModes()
{
    // Built once, on the first call. Each mode constant serves as both the shown label and the
    // stored value.
    static const QStringList modes{kSingleSided, kDoubleSided};
    return modes;
}

// A picker over (label, value) entries that shows `current` when an entry
// has it, and nothing (the placeholder) otherwise. `onPicked` gets the
// value of an entry the user chose.
QComboBox *makePicker(QWidget *parent, const QString &objectName, const QList<std::pair<QString, QVariant>> &entries,
                      const QVariant &current, const QString &placeholder, std::function<void(const QVariant &)> onPicked)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    for (const auto &[label, value] : entries)
        combo->addItem(label, value);
    combo->setPlaceholderText(placeholder);
    // findData gives -1 when no entry holds `current`. Index -1 leaves nothing selected, so the
    // placeholder shows. Callers wrap ids as qint64 on both sides so the QVariant comparison can
    // match.
    combo->setCurrentIndex(combo->findData(current));
    // activated fires only on a user choice, not on the setCurrentIndex above, so building the
    // picker never overwrites the stored value. The parent is the context object, so the
    // connection ends with it.
    QObject::connect(combo, &QComboBox::activated, parent,
                     [combo, onPicked](int index) { onPicked(combo->itemData(index)); });
    return combo;
}

QList<std::pair<QString, QVariant>> printModeEntries()
{
    QList<std::pair<QString, QVariant>> entries;
    // The label and the value are the same string.
    for (const QString &mode : printModes())
        entries.append({mode, mode});
    return entries;
}

// Example: "72.5" gives 72.5, while "0", "-5" and "abc" all give kDefaultSize.
double positiveSizeOr(const QString &text)
{
    const double value = NumberText::realOr(text, kDefaultSize);
    return value > 0 ? value : kDefaultSize;
}

QFormLayout *makeForm(QWidget *page)
{
    // Passing `page` installs the form as that page's layout.
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(12);
    form->setContentsMargins(16, 16, 16, 16);
    return form;
}

} // namespace

// The picker members are copied from the seal in the initializer list, before the tabs that read
// them are built. The build functions set every widget pointer that editedSeal() dereferences.
EditSealView::EditSealView(const Seal &seal, QWidget *parent)
    : SheetDialog(QStringLiteral("editSealView"), QStringLiteral("印章修改"), parent), m_seal(seal),
      m_imagePath(seal.path), m_certificateId(seal.certificateId), m_printMode(seal.printMode),
      m_continuousPrintMode(seal.continuousPrintMode), m_pagesPerSeal(seal.continuousPagesPerSeal),
      m_tabs(new QTabWidget(this))
{
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->addTab(buildBasicTab(), QStringLiteral("基本设置"));
    m_tabs->addTab(buildBatchTab(), QStringLiteral("批量章设置"));
    m_tabs->addTab(buildContinuousTab(), QStringLiteral("骑缝章设置"));

    QPushButton *cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("取消"));
    QPushButton *saveButton = makeButton(QStringLiteral("saveButton"), QStringLiteral("保存"));
    saveButton->setDefault(true);
    QHBoxLayout *buttons = makeButtonRow({cancelButton, saveButton});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeHeading(QStringLiteral("印章修改")));
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    // resize, not a minimum size, so the user can still shrink the dialog.
    resize(800, 600);

    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &EditSealView::save);
}

QLineEdit *EditSealView::addLineEdit(const QString &objectName, const QString &text, const QString &placeholder)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

QCheckBox *EditSealView::addCheckBox(const QString &objectName, const QString &text, bool checked)
{
    auto *check = new QCheckBox(text, this);
    check->setObjectName(objectName);
    check->setChecked(checked);
    return check;
}

QWidget *EditSealView::buildBasicTab()
{
    auto *page = new QWidget(this);
    QFormLayout *form = makeForm(page);

    m_name = addLineEdit(QStringLiteral("nameEdit"), m_seal.name, QStringLiteral("输入印章名称"));
    form->addRow(QStringLiteral("印章名称"), m_name);

    auto *chooseButton = makeButton(QStringLiteral("chooseImageButton"), QStringLiteral("选择印章图片"),
                                    QStringLiteral("photo"));
    m_chosenImage = new QLabel(page);
    m_chosenImage->setObjectName(QStringLiteral("chosenImageLabel"));
    // An empty stored path leaves the label and its tool tip empty.
    showChosenFile(m_chosenImage, m_imagePath);
    auto *imageRow = new QHBoxLayout;
    imageRow->addWidget(chooseButton);
    imageRow->addWidget(m_chosenImage, 1);
    form->addRow(QStringLiteral("印章图片"), imageRow);
    connect(chooseButton, &QPushButton::clicked, this, &EditSealView::chooseImage);

    // Shown truncated: a stored width of 124.7 appears as "124", and saving without editing the
    // field then stores 124.
    m_width = addLineEdit(QStringLiteral("widthEdit"), NumberText::wholeText(m_seal.width), QStringLiteral("宽度"));
    m_height =
        addLineEdit(QStringLiteral("heightEdit"), NumberText::wholeText(m_seal.height), QStringLiteral("高度"));
    m_width->setMaximumWidth(110);
    m_height->setMaximumWidth(110);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    sizeRow->addWidget(new QLabel(QStringLiteral("宽度"), page));
    sizeRow->addWidget(m_width);
    sizeRow->addSpacing(16);
    sizeRow->addWidget(new QLabel(QStringLiteral("高度"), page));
    sizeRow->addWidget(m_height);
    sizeRow->addSpacing(8);
    sizeRow->addWidget(new QLabel(QStringLiteral("单位: 点 (1/72 英寸)"), page));
    sizeRow->addStretch(1);
    form->addRow(QStringLiteral("印章尺寸"), sizeRow);

    // Entry 0 stands for no certificate and is always first. The remaining entries are read from
    // the store each time the dialog is built.
    QList<std::pair<QString, QVariant>> certificates{{QStringLiteral("不使用证书"), QVariant::fromValue<qint64>(0)}};
    for (const Certificate &certificate : DatabaseManager::shared().getAllCertificates())
        certificates.append({certificate.name, QVariant::fromValue<qint64>(certificate.id)});
    QComboBox *certificatePicker =
        makePicker(this, QStringLiteral("certificateCombo"), certificates, QVariant::fromValue<qint64>(m_certificateId),
                   QStringLiteral("未知证书"), [this](const QVariant &value) { m_certificateId = value.toLongLong(); });
    certificatePicker->setToolTip(QStringLiteral("选择证书"));
    form->addRow(QStringLiteral("数字证书"), certificatePicker);

    m_randomRotation = addCheckBox(QStringLiteral("randomRotationCheck"), QStringLiteral("随机旋转"),
                                   m_seal.randomRotation);
    // An empty label keeps the check box in the field column, under the other inputs.
    form->addRow(QString(), m_randomRotation);
    return page;
}

QWidget *EditSealView::buildBatchTab()
{
    auto *page = new QWidget(this);
    QFormLayout *form = makeForm(page);

    m_batchSeal = addCheckBox(QStringLiteral("batchSealCheck"), QStringLiteral("批量盖章（应用于所有待盖章文档）"),
                              m_seal.batchSeal);
    // addRow with a single widget spans both columns of the form.
    form->addRow(m_batchSeal);
    m_leftMargin = addLineEdit(QStringLiteral("leftMarginEdit"), NumberText::wholeText(m_seal.leftMargin),
                               QStringLiteral("输入左边距"));
    form->addRow(QStringLiteral("左边距:"), m_leftMargin);
    m_topMargin = addLineEdit(QStringLiteral("topMarginEdit"), NumberText::wholeText(m_seal.topMargin),
                              QStringLiteral("输入上边距"));
    form->addRow(QStringLiteral("上边距:"), m_topMargin);
    // The placeholder shows only while the text is empty. An empty range is stored as empty text,
    // not as kAllPages.
    m_pageRange = addLineEdit(QStringLiteral("pageRangeEdit"), m_seal.pageRange, kAllPages);
    form->addRow(QStringLiteral("盖章页范围:"), m_pageRange);
    QComboBox *printMode = makePicker(this, QStringLiteral("printModeCombo"), printModeEntries(), m_printMode,
                                      QStringLiteral("选择打印方式"),
                                      [this](const QVariant &value) { m_printMode = value.toString(); });
    form->addRow(QStringLiteral("打印方式:"), printMode);
    m_randomPosition =
        addCheckBox(QStringLiteral("randomPositionCheck"),
                    QStringLiteral("随机位置（在原位置基础上x,y轴随机产生-50到50的偏差）"), m_seal.randomPosition);
    form->addRow(m_randomPosition);
    // Shown with QString::number because the value is already whole.
    m_minPages = addLineEdit(QStringLiteral("minPagesEdit"), QString::number(m_seal.minPages), QStringLiteral("输入页数"));
    form->addRow(QStringLiteral("页数小于X页不盖章:"), m_minPages);
    return page;
}

QWidget *EditSealView::buildContinuousTab()
{
    auto *page = new QWidget(this);
    QFormLayout *form = makeForm(page);

    m_continuousBatchSeal = addCheckBox(QStringLiteral("continuousBatchSealCheck"),
                                        QStringLiteral("批量盖章（应用于所有待盖章文档）"), m_seal.continuousBatchSeal);
    form->addRow(m_continuousBatchSeal);
    // Kept as free text. editedSeal() copies it without parsing, so "50%" is stored as typed.
    m_continuousTopMargin =
        addLineEdit(QStringLiteral("continuousTopMarginEdit"), m_seal.continuousTopMargin, QStringLiteral("50%"));
    form->addRow(QStringLiteral("顶边距:"), m_continuousTopMargin);
    m_continuousPageRange =
        addLineEdit(QStringLiteral("continuousPageRangeEdit"), m_seal.continuousPageRange, kAllPages);
    form->addRow(QStringLiteral("盖章页范围:"), m_continuousPageRange);
    QComboBox *printMode =
        makePicker(this, QStringLiteral("continuousPrintModeCombo"), printModeEntries(), m_continuousPrintMode,
                   QStringLiteral("选择打印方式"),
                   [this](const QVariant &value) { m_continuousPrintMode = value.toString(); });
    form->addRow(QStringLiteral("打印方式:"), printMode);
    QList<std::pair<QString, QVariant>> counts;
    for (int pages = 1; pages <= kMaxPagesPerSeal; ++pages)
        counts.append({QString::number(pages), QVariant::fromValue<qint64>(pages)});
    QComboBox *pagesPerSeal = makePicker(this, QStringLiteral("pagesPerSealCombo"), counts,
                                         QVariant::fromValue<qint64>(m_pagesPerSeal), QString::number(m_pagesPerSeal),
                                         [this](const QVariant &value) { m_pagesPerSeal = value.toLongLong(); });
    form->addRow(QStringLiteral("每章盖的页数:"), pagesPerSeal);
    m_firstPageExtraWidth = addLineEdit(QStringLiteral("firstPageExtraWidthEdit"),
                                        m_seal.continuousFirstPageExtraWidth, QStringLiteral("输入额外宽度（可选）"));
    form->addRow(QStringLiteral("每章首页加宽度:"), m_firstPageExtraWidth);
    m_continuousMinPages = addLineEdit(QStringLiteral("continuousMinPagesEdit"),
                                       QString::number(m_seal.continuousMinPages), QStringLiteral("输入页数"));
    form->addRow(QStringLiteral("页数小于X页不盖章:"), m_continuousMinPages);
    return page;
}

void EditSealView::chooseImage()
{
    // An empty path means the chooser was cancelled, and the previous image is kept.
    const QString path = FileChooser::chooseFile(this, QStringLiteral("选择印章图片"), FileChooser::imageFilter());
    if (path.isEmpty())
        return;
    m_imagePath = path;
    showChosenFile(m_chosenImage, path);
}

Seal EditSealView::editedSeal() const
{
    // Starting from m_seal keeps the id, added time, deletion flag and sort order, since no widget
    // touches them.
    Seal seal = m_seal;
    seal.name = m_name->text();
    seal.path = m_imagePath;
    seal.width = positiveSizeOr(m_width->text());
    seal.height = positiveSizeOr(m_height->text());
    seal.certificateId = m_certificateId;
    seal.randomRotation = m_randomRotation->isChecked();
    seal.batchSeal = m_batchSeal->isChecked();
    // Margins fall back to 0 only for unreadable text. Negative numbers pass as typed.
    seal.leftMargin = NumberText::realOr(m_leftMargin->text(), 0.0);
    seal.topMargin = NumberText::realOr(m_topMargin->text(), 0.0);
    seal.pageRange = m_pageRange->text();
    seal.printMode = m_printMode;
    seal.randomPosition = m_randomPosition->isChecked();
    // wholeOr rejects fractions: "12.5" stores 0, not 12.
    seal.minPages = NumberText::wholeOr(m_minPages->text(), 0);
    seal.continuousBatchSeal = m_continuousBatchSeal->isChecked();
    // The text fields below are copied unparsed, blanks included.
    seal.continuousTopMargin = m_continuousTopMargin->text();
    seal.continuousPageRange = m_continuousPageRange->text();
    seal.continuousPrintMode = m_continuousPrintMode;
    seal.continuousPagesPerSeal = m_pagesPerSeal;
    seal.continuousFirstPageExtraWidth = m_firstPageExtraWidth->text();
    seal.continuousMinPages = NumberText::wholeOr(m_continuousMinPages->text(), 0);
    return seal;
}

void EditSealView::save()
{
    // These console lines trace the margin text and its parsed value on each save.
    ConsoleLine::print(QStringLiteral("Save seal called"));
    ConsoleLine::print(QStringLiteral("Left margin input: ") + m_leftMargin->text());
    ConsoleLine::print(QStringLiteral("Top margin input: ") + m_topMargin->text());
    const Seal seal = editedSeal();
    ConsoleLine::print(QStringLiteral("Updated seal leftMargin: ") + logNumber(seal.leftMargin));
    ConsoleLine::print(QStringLiteral("Updated seal topMargin: ") + logNumber(seal.topMargin));
    // The result is only logged. finish() runs whether or not the store accepted the write.
    const bool stored = DatabaseManager::shared().updateSeal(seal);
    ConsoleLine::print(QStringLiteral("Save seal result: ") + (stored ? QStringLiteral("true") : QStringLiteral("false")));
    finish();
}
