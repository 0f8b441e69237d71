/*
 * The shared base of the dialogs. The constructor sets the name, title and modality, and finish()
 * closes the dialog and then signals completed(). The make helpers create buttons and headings
 * owned by the dialog. The free functions format a chosen file for a label.
 */
#include "ui/dialogs/sheetdialog.h"

#include "ui/widgets/boldlabel.h"
#include "ui/widgets/symbolicons.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

SheetDialog::SheetDialog(const QString &objectName, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    // Without a parent there is no window to be modal over, so the dialog blocks the whole
    // application instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
}

void SheetDialog::finish()
{
    // Accept runs first, so receivers of completed() see a hidden dialog whose result is Accepted.
    accept();
    emit completed();
}

QLabel *SheetDialog::makeHeading(const QString &text)
{
    QLabel *heading = boldLabel(text, this, 1.3);
    heading->setObjectName(QStringLiteral("heading"));
    return heading;
}

QPushButton *SheetDialog::makeButton(const QString &objectName, const QString &text, const QString &symbol)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    if (!symbol.isEmpty())
        button->setIcon(SymbolIcons::icon(symbol));
    return button;
}

QHBoxLayout *SheetDialog::makeButtonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    // The leading stretch pushes every button to the right edge.
    row->addStretch(1);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}

QString chosenFileText(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Only the file name is shown. showChosenFile puts the full path in the tool tip.
    return QStringLiteral("已选择: ") + QFileInfo(path).fileName();
}

void showChosenFile(QLabel *label, const QString &path)
{
    label->setText(chosenFileText(path));
    label->setToolTip(path);
}
