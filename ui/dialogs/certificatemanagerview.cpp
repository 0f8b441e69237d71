/*
 * Dialog that lists the stored certificates and starts the add, create, edit and delete actions.
 * loadCertificates refills the model from DatabaseManager and shows either the empty page or the
 * list. It runs at construction, after each child sheet emits completed, and after a confirmed
 * delete. Edit and delete requests come from the row delegate's buttons, double-clicks, and keys
 * caught by the event filter. m_changed records that something changed, so reject can emit
 * completed once when the dialog closes.
 */
#include "ui/dialogs/certificatemanagerview.h"

#include "models/certificatelistmodel.h"
#include "platform/messagebox.h"
#include "store/databasemanager.h"
#include "ui/dialogs/addcertificateview.h"
#include "ui/dialogs/certificateitemdelegate.h"
#include "ui/dialogs/createcertificateview.h"
#include "ui/widgets/boldlabel.h"
#include "ui/widgets/symbolicons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared setup for the header's icon-only buttons: a 22 px symbol, a tooltip, and auto-raise.
QToolButton *makeToolButton(QWidget *parent, const QString &objectName, const QString &symbol, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// Page shown when there are no certificates, with its icon, title and hint centered vertically
// between two stretches.
QWidget *makeEmptyPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("emptyPage"));
    auto *icon = new QLabel(page);
    icon->setPixmap(SymbolIcons::icon(QStringLiteral("vpn.key"), QColor(150, 150, 150)).pixmap(QSize(48, 48)));
    icon->setAlignment(Qt::AlignCenter);
    QLabel *title = boldLabel(QStringLiteral("暂无证书"), page);
    title->setObjectName(QStringLiteral("emptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(QStringLiteral("点击右上角菜单添加或制作证书"), page);
    hint->setObjectName(QStringLiteral("emptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addStretch(1);
    return page;
}

} // namespace

CertificateManagerView::CertificateManagerView(QWidget *parent)
    : SheetDialog(QStringLiteral("certificateManagerView"), QStringLiteral("数字证书管理"), parent),
      m_model(new CertificateListModel(this)), m_list(new QListView(this)), m_body(new QStackedWidget(this))
{
    QToolButton *moreButton = makeToolButton(this, QStringLiteral("moreButton"), QStringLiteral("ellipsis.circle"),
                                             QStringLiteral("更多"));
    // InstantPopup opens the menu on any click, since the button has no action of its own.
    moreButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(moreButton);
    QAction *addAction = menu->addAction(SymbolIcons::icon(QStringLiteral("plus")), QStringLiteral("添加证书"));
    addAction->setObjectName(QStringLiteral("addCertificateAction"));
    QAction *createAction = menu->addAction(SymbolIcons::icon(QStringLiteral("hammer")), QStringLiteral("制作pfx证书"));
    createAction->setObjectName(QStringLiteral("createCertificateAction"));
    moreButton->setMenu(menu);
    QToolButton *closeButton =
        makeToolButton(this, QStringLiteral("closeButton"), QStringLiteral("xmark"), QStringLiteral("关闭"));

    auto *header = new QHBoxLayout;
    header->addWidget(makeHeading(QStringLiteral("数字证书管理")));
    header->addStretch(1);
    header->addWidget(moreButton);
    header->addWidget(closeButton);

    m_list->setObjectName(QStringLiteral("certificateList"));
    m_list->setModel(m_model);
    auto *delegate = new CertificateItemDelegate(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Mouse tracking makes the viewport receive moves without a pressed button, so the filter can
    // repaint and the delegate's hover shading follows the pointer.
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    // The viewport filter handles mouse moves and the list filter handles key presses; eventFilter
    // tells them apart by `watched`.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    m_body->setObjectName(QStringLiteral("body"));
    // Page 0 is the empty page and page 1 is the list; loadCertificates relies on this order.
    m_body->addWidget(makeEmptyPage(m_body));
    m_body->addWidget(m_list);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_body, 1);
    resize(480, 400);

    connect(addAction, &QAction::triggered, this, [this] { showAddCertificate(std::nullopt); });
    connect(createAction, &QAction::triggered, this, &CertificateManagerView::showCreateCertificate);
    connect(closeButton, &QToolButton::clicked, this, &CertificateManagerView::reject);
    // Each of these handlers acts only when certificateAt yields a certificate for the row.
    connect(delegate, &CertificateItemDelegate::editRequested, this, [this](const QModelIndex &index) {
        if (auto certificate = m_model->certificateAt(index.row()))
            showAddCertificate(certificate);
    });
    connect(delegate, &CertificateItemDelegate::deleteRequested, this, [this](const QModelIndex &index) {
        if (auto certificate = m_model->certificateAt(index.row()))
            deleteCertificate(*certificate);
    });
    connect(m_list, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (auto certificate = m_model->certificateAt(index.row()))
            showAddCertificate(certificate);
    });

    loadCertificates();
}

void CertificateManagerView::loadCertificates()
{
    m_model->setCertificates(DatabaseManager::shared().getAllCertificates());
    // Shows the empty page when the refreshed model has no rows.
    m_body->setCurrentIndex(m_model->rowCount() == 0 ? 0 : 1);
}

void CertificateManagerView::presentSheet(SheetDialog *sheet)
{
    // The sheet is freed when it closes, so each add or create builds a new one. open() returns at
    // once, and results arrive through completed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Any completed sheet marks the dialog changed and reloads it, so an edit or insert shows at
    // once.
    connect(sheet, &SheetDialog::completed, this, [this] {
        m_changed = true;
        loadCertificates();
    });
    sheet->open();
}

void CertificateManagerView::showAddCertificate(const std::optional<Certificate> &certificate)
{
    presentSheet(new AddCertificateView(certificate, this));
}

void CertificateManagerView::showCreateCertificate()
{
    presentSheet(new CreateCertificateView(this));
}

void CertificateManagerView::deleteCertificate(const Certificate &certificate)
{
    // The callback holds a QPointer and a copied id rather than `this` and the certificate
    // reference. This lets it check that the dialog still exists before touching it.
    QPointer<CertificateManagerView> self(this);
    const int64_t id = certificate.id;
    MessageBoxes::show(QStringLiteral("删除证书"),
                       QStringLiteral("确定要删除证书 \"") + certificate.name + QStringLiteral("\" 吗？"),
                       {QStringLiteral("取消"), QStringLiteral("删除")}, [self, id](int button) {
                           // Button 1 is 删除, the second label. Choosing 取消, or a dialog that no
                           // longer exists, does nothing.
                           if (button != 1 || !self)
                               return;
                           DatabaseManager::shared().deleteCertificate(id);
                           self->m_changed = true;
                           self->loadCertificates();
                       });
}

void CertificateManagerView::reject()
{
    // The dialog is closed first. completed follows only if a sheet completed or a delete ran
    // since the last emission, and clearing the flag keeps a second reject from emitting again.
    SheetDialog::reject();
    if (m_changed) {
        m_changed = false;
        emit completed();
    }
}

bool CertificateManagerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseMove) {
        m_list->viewport()->update(); // the row buttons follow the pointer
    } else if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Without a current certificate, these keys fall through to the base filter.
        const std::optional<Certificate> current = m_model->certificateAt(m_list->currentIndex().row());
        // Delete or Backspace asks to delete the current certificate, and Return or Enter opens it
        // for editing. Both are consumed by returning true.
        if (current && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
            deleteCertificate(*current);
            return true;
        }
        if (current && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            showAddCertificate(current);
            return true;
        }
    }
    return SheetDialog::eventFilter(watched, event);
}
