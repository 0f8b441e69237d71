/*
 * Builds the main view: a header with two tab buttons and the "更多" menu, a stack of two lists, and
 * a bottom row with the document buttons and "+". It routes user actions to the store, the two
 * list models, DialogLauncher and GenerationController. The store is read in loadData(), which
 * runs when the view is shown and after any dialog reports a change. Imports and deletions update
 * the models directly instead of reloading. m_highlightedSeal holds a copy of the chosen seal,
 * which is refreshed by id on each reload. Importing, deleting and generating documents, adding a
 * seal and opening the viewer do nothing while a generation runs.
 */
#include "ui/main/mainview.h"

#include "models/documentlistmodel.h"
#include "models/seallistmodel.h"
#include "platform/messagebox.h"
#include "store/databasemanager.h"
#include "ui/main/appprovider.h"
#include "ui/main/dialoglauncher.h"
#include "ui/main/documentimport.h"
#include "ui/main/documentrowdelegate.h"
#include "ui/main/makersite.h"
#include "ui/main/placeholderlistview.h"
#include "ui/main/sealrowdelegate.h"
#include "ui/widgets/symbolicons.h"
#include "ui/main/toast.h"
#include "ui/main/updatecheck.h"
#include "ui/widgets/busyoverlay.h"
#include "ui/widgets/circularbuttonstyle.h"
#include "ui/widgets/consoleline.h"
#include "ui/widgets/filechooser.h"
#include "ui/widgets/generationcontroller.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

// Used only in log lines: "nil" when no seal is chosen, otherwise the seal's id and name.
QString describe(const std::optional<Seal> &seal)
{
    if (!seal)
        return QStringLiteral("nil");
    return QStringLiteral("Seal(id: %1, name: %2)").arg(seal->id).arg(seal->name);
}

} // namespace

MainView::MainView(DatabaseManager &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_documents(new DocumentListModel(this)), m_seals(new SealListModel(this)),
      m_generation(new GenerationController(this)), m_updates(new UpdateChecker(this))
{
    setObjectName(QStringLiteral("mainView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setSpacing(8);
    // The builders must run in this order, and all before setSelectedTab() and updateTabTitles().
    // Those two use the tab buttons, the stack, m_documentButtons and m_addButton that the
    // builders create.
    buildHeader(layout);
    buildLists();
    layout->addWidget(m_stack, 1);
    buildBottomRow(layout);

    // The overlay and the toast are created after the layout's widgets and are not added to the
    // layout, so they sit above the other children instead of taking a place in the rows.
    m_overlay = new BusyOverlay(this);
    m_generation->bindOverlay(m_overlay);
    // Runs after every generation ends. It only speaks when the run was cancelled.
    connect(m_generation, &GenerationController::finished, this, &MainView::reportCancelledRun);
    m_toast = new Toast(this);
    connect(m_updates, &UpdateChecker::toastShown, m_toast, &Toast::showMessage);
    connect(m_updates, &UpdateChecker::toastHidden, m_toast, &Toast::hideMessage);

    // The tab titles show row counts, so they are recomputed whenever rows are added, removed or
    // reset.
    connect(m_documents, &QAbstractItemModel::rowsInserted, this, &MainView::updateTabTitles);
    connect(m_documents, &QAbstractItemModel::rowsRemoved, this, &MainView::updateTabTitles);
    connect(m_documents, &QAbstractItemModel::modelReset, this, &MainView::updateTabTitles);
    connect(m_seals, &QAbstractItemModel::rowsRemoved, this, &MainView::updateTabTitles);
    connect(m_seals, &QAbstractItemModel::modelReset, this, &MainView::updateTabTitles);
    setSelectedTab(0);
    updateTabTitles();
}

MainView::~MainView() = default;

void MainView::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    auto makeTab = [this](const QString &name, const QString &symbol) {
        auto *tab = new QPushButton(this);
        tab->setObjectName(name);
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setIcon(SymbolIcons::icon(symbol, QColor(0, 122, 255)));
        tab->setIconSize(QSize(20, 20));
        tab->setCursor(Qt::PointingHandCursor);
        // A checked tab gets a tinted background. setSelectedTab() keeps exactly one of the two
        // tabs checked.
        tab->setStyleSheet(QStringLiteral(
            "QPushButton { padding: 6px 14px; border-radius: 8px; font-size: 15px; }"
            "QPushButton:checked { background: rgba(0, 122, 255, 38); color: #0062cc; }"));
        return tab;
    };
    m_documentsTab = makeTab(QStringLiteral("documentsTab"), QStringLiteral("doc.text.fill"));
    m_sealsTab = makeTab(QStringLiteral("sealsTab"), QStringLiteral("seal.fill"));
    connect(m_documentsTab, &QPushButton::clicked, this, [this] { setSelectedTab(0); });
    connect(m_sealsTab, &QPushButton::clicked, this, [this] { setSelectedTab(1); });

    m_moreButton = new QToolButton(this);
    m_moreButton->setObjectName(QStringLiteral("moreButton"));
    m_moreButton->setText(QStringLiteral("更多"));
    m_moreButton->setIcon(SymbolIcons::icon(QStringLiteral("ellipsis.circle"), QColor(0, 122, 255)));
    m_moreButton->setIconSize(QSize(20, 20));
    m_moreButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    m_moreButton->setAutoRaise(true);
    m_moreButton->setMenu(buildMoreMenu());

    header->addWidget(m_documentsTab);
    header->addWidget(m_sealsTab);
    header->addStretch(1);
    header->addWidget(m_moreButton);
    layout->addLayout(header);
}

QMenu *MainView::buildMoreMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("moreMenu"));
    // The slot is generic so each menu entry can take its own lambda. Using this as the connection
    // context ends the connection when the view is destroyed.
    auto add = [this, menu](const QString &name, const QString &text, const QString &symbol, auto slot) {
        QAction *action = menu->addAction(SymbolIcons::icon(symbol), text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("helpAction"), QStringLiteral("入门使用方法"), QStringLiteral("book"), [this] { openHelpWebsite(); });
    add(QStringLiteral("certificatesAction"), QStringLiteral("数字证书"), QStringLiteral("shield"), [this] {
        // Certificates are shown with the seals, so a change made in the manager reloads
        // everything.
        DialogLauncher::certificateManager(window(), [this] { loadData(); });
    });
    add(QStringLiteral("watermarkAction"), QStringLiteral("水印密码"), QStringLiteral("lock"),
        [this] { DialogLauncher::watermarkPassword(window()); });
    add(QStringLiteral("signatureAction"), QStringLiteral("手写签名"), QStringLiteral("pencil"),
        [this] { DialogLauncher::signature(window(), [this] { loadData(); }); });
    add(QStringLiteral("websiteAction"), QStringLiteral("官方网站"), QStringLiteral("globe"), [this] { openOfficialWebsite(); });
    add(QStringLiteral("updateAction"), QStringLiteral("软件升级"), QStringLiteral("arrow.up.circle"), [this] { checkForUpdate(); });
    return menu;
}

void MainView::buildLists()
{
    m_stack = new QStackedWidget(this);
    auto styleList = [](QListView *list) {
        list->setUniformItemSizes(true);
        list->setMouseTracking(true);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setFrameShape(QFrame::StyledPanel);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    };

    m_documentList = new PlaceholderListView(
        QStringLiteral("还没有PDF文件。\n点击右下角的 + 导入，或把PDF文件拖到窗口上。"), m_stack);
    m_documentList->setObjectName(QStringLiteral("documentList"));
    m_documentList->setModel(m_documents);
    auto *documentRows = new DocumentRowDelegate(m_documentList);
    m_documentList->setItemDelegate(documentRows);
    styleList(m_documentList);
    // Documents are chosen by ticks, not by selection. The delegate handles clicks and reports an
    // open request for clicks outside the circle.
    m_documentList->setSelectionMode(QAbstractItemView::NoSelection);
    connect(documentRows, &DocumentRowDelegate::openRequested, this, [this](const QModelIndex &index) {
        // The delegate gives a model index; documentAt() turns its row into the document record
        // shown in the viewer.
        openPdfViewer(m_documents->documentAt(index.row()));
    });

    m_sealList = new PlaceholderListView(
        QStringLiteral("印章库是空的。\n点击右下角的 + 添加印章图片，或在“更多”菜单中选择“手写签名”。"), m_stack);
    m_sealList->setObjectName(QStringLiteral("sealList"));
    m_sealList->setModel(m_seals);
    m_sealList->setItemDelegate(new SealRowDelegate(m_sealList));
    styleList(m_sealList);
    m_sealList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click chooses the seal. A double click chooses it as well and then opens the edit dialog
    // for it.
    connect(m_sealList, &QListView::clicked, this, [this](const QModelIndex &index) { chooseSealRow(index.row()); });
    connect(m_sealList, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        chooseSealRow(index.row());
        editSeal();
    });
    connect(m_sealList, &QWidget::customContextMenuRequested, this, &MainView::showSealContextMenu);

    m_stack->addWidget(m_documentList);
    m_stack->addWidget(m_sealList);
}

void MainView::buildBottomRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    m_documentButtons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_documentButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *deleteButton = new QPushButton(SymbolIcons::icon(QStringLiteral("trash"), QColor(220, 40, 40)),
                                         QStringLiteral("删除"), m_documentButtons);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    auto *generateButton = new QPushButton(SymbolIcons::icon(QStringLiteral("square.and.arrow.down"), Qt::white),
                                           QStringLiteral("生成盖章文件"), m_documentButtons);
    generateButton->setObjectName(QStringLiteral("generateButton"));
    generateButton->setDefault(true);
    generateButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #007aff; border: none; border-radius: 7px; padding: 8px 18px;"
        " font-weight: 600; }"
        "QPushButton:hover { background: #1a88ff; } QPushButton:pressed { background: #0062cc; }"));
    deleteButton->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 16px; border-radius: 7px; }"));
    // Both buttons get the same icon size and cursor.
    for (QPushButton *button : {deleteButton, generateButton}) {
        button->setIconSize(QSize(18, 18));
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(deleteButton, &QPushButton::clicked, this, &MainView::deleteSelectedPdfs);
    connect(generateButton, &QPushButton::clicked, this, &MainView::generateSealedFiles);
    buttons->addWidget(deleteButton);
    buttons->addWidget(generateButton);
    buttons->addStretch(1);

    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setToolTip(QStringLiteral("添加"));
    m_addButton->setIcon(SymbolIcons::icon(QStringLiteral("plus"), Qt::white));
    m_addButton->setCursor(Qt::PointingHandCursor);
    CircularButtonStyle::apply(m_addButton);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        // "+" depends on the tab: on the documents tab it imports PDFs, on the seals tab it adds a
        // seal.
        if (m_selectedTab == 0)
            showPdfPicker();
        else
            addSeal();
    });

    row->addWidget(m_documentButtons, 1);
    row->addStretch(0);
    row->addWidget(m_addButton, 0, Qt::AlignRight | Qt::AlignBottom);
    layout->addLayout(row);
}

void MainView::setSelectedTab(int tab)
{
    // Any value other than 1 selects the documents tab, so setSelectedTab(5) shows the documents.
    m_selectedTab = tab == 1 ? 1 : 0;
    m_stack->setCurrentIndex(m_selectedTab);
    m_documentsTab->setChecked(m_selectedTab == 0);
    m_sealsTab->setChecked(m_selectedTab == 1);
    // Keep the row's height so the lists do not jump when the tab changes.
    QSizePolicy policy = m_documentButtons->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_documentButtons->setSizePolicy(policy);
    // The delete and generate buttons apply only to documents, so they are hidden on the seals tab
    // while their space is kept.
    m_documentButtons->setVisible(m_selectedTab == 0);
    m_addButton->setToolTip(m_selectedTab == 0 ? QStringLiteral("导入PDF文件") : QStringLiteral("添加印章"));
}

void MainView::updateTabTitles()
{
    auto title = [](const QString &label, int count) {
        // The count is shown only when it is positive. For example, 3 documents give "PDF文件  3",
        // and an empty library gives just "印章库".
        return count > 0 ? QStringLiteral("%1  %2").arg(label).arg(count) : label;
    };
    m_documentsTab->setText(title(QStringLiteral("PDF文件"), m_documents->rowCount()));
    m_sealsTab->setText(title(QStringLiteral("印章库"), m_seals->rowCount()));
}

void MainView::loadData()
{
    ConsoleLine::print(QStringLiteral("开始加载数据..."));
    const QList<PdfFile> files = m_store.getAllPdfFiles();
    // The document list is replaced wholesale, so ticks set before the reload are not carried
    // over.
    m_documents->setDocuments(files);
    ConsoleLine::print(QStringLiteral("从数据库加载了 %1 个PDF文件").arg(files.size()));
    const QList<Seal> seals = m_store.getAllSeals();
    ConsoleLine::print(QStringLiteral("从数据库加载了 %1 个印章").arg(seals.size()));

    ConsoleLine::print(QStringLiteral("loadData: 开始更新 highlightedSeal"));
    ConsoleLine::print(QStringLiteral("loadData: 当前 highlightedSeal = ") + describe(m_highlightedSeal));
    if (!m_highlightedSeal) {
        ConsoleLine::print(QStringLiteral("loadData: currentHighlightedSeal 为 nil"));
    } else {
        const int64_t id = m_highlightedSeal->id;
        ConsoleLine::print(QStringLiteral("loadData: currentHighlightedSeal.id = %1").arg(id));
        // The chosen seal is matched by id in the fresh list. When it is found, the copy is
        // replaced by the reloaded record. When no seal has that id, the old copy stays.
        auto found = std::find_if(seals.begin(), seals.end(), [id](const Seal &s) { return s.id == id; });
        if (found != seals.end()) {
            ConsoleLine::print(QStringLiteral("loadData: 找到对应的印章，ID: %1").arg(id));
            m_highlightedSeal = *found;
            ConsoleLine::print(QStringLiteral("loadData: 更新 highlightedSeal 为重新加载后的印章对象，ID: %1").arg(id));
        } else {
            ConsoleLine::print(QStringLiteral("loadData: 没有找到对应的印章，ID: %1").arg(id));
        }
    }
    // Certificates are read before setSeals() because the seal model takes both lists together.
    m_certificates = m_store.getAllCertificates();
    m_seals->setSeals(seals, m_certificates);
    AppProvider::shared().setSeals(seals);
    // The list was rebuilt: show the chosen seal chosen again.
    if (m_highlightedSeal) {
        // rowOfId() returns -1 when the seal is not in the rebuilt list; the current index is then
        // left as the reset left it.
        const int row = m_seals->rowOfId(m_highlightedSeal->id);
        if (row >= 0)
            m_sealList->setCurrentIndex(m_seals->index(row));
    }
    ConsoleLine::print(QStringLiteral("数据加载完成"));
}

void MainView::showPdfPicker()
{
    if (isGenerating())
        return;
    FileChooserRequest request;
    request.parent = window();
    request.title = QStringLiteral("选择PDF文件");
    request.filter = QStringLiteral("PDF 文件 (*.pdf *.PDF)");
    request.multiple = true;
    // An empty result from the chooser stops at the first check in handlePdfImport().
    handlePdfImport(FileChooser::choose(request));
}

void MainView::handlePdfImport(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QList<PdfFile> added = importPdfFiles(paths, m_store);
    ConsoleLine::print(QStringLiteral("直接添加PDF文件到UI，数量: %1").arg(added.size()));
    // Only the files that got a row id are returned by the import, and they are appended as they
    // are instead of reloading the whole list.
    m_documents->append(added);
    ConsoleLine::print(QStringLiteral("添加后PDF文件总数: %1").arg(m_documents->rowCount()));
    // Switches to the documents tab so that imported files are visible even when the import
    // started elsewhere.
    setSelectedTab(0);
}

void MainView::deleteSelectedPdfs()
{
    if (isGenerating())
        return;
    // The ticked documents are read now and copied into the callback, which runs only when the
    // user answers the box.
    const QList<PdfFile> ticked = m_documents->tickedDocuments();
    if (ticked.isEmpty()) {
        ConsoleLine::print(QStringLiteral("请先选择要删除的PDF文件"));
        return;
    }
    MessageBoxes::show(QStringLiteral("确认删除"), QStringLiteral("确定要删除选中的%1个PDF文件吗？").arg(ticked.size()),
                       {QStringLiteral("取消"), QStringLiteral("删除")}, [this, ticked](int button) {
                           // Button 1 is "删除", the second entry of the list. Any other answer,
                           // including "取消" at 0, deletes nothing.
                           if (button != 1)
                               return;
                           for (const PdfFile &file : ticked) {
                               ConsoleLine::print(QStringLiteral("删除PDF文件: %1, 路径: %2").arg(file.fileName, file.path));
                               // Each document is removed from the store by its path. The model
                               // then drops its ticked rows without a reload.
                               m_store.deletePdfFile(file.path);
                           }
                           m_documents->removeTicked();
                           ConsoleLine::print(QStringLiteral("删除完成，剩余PDF文件数量: %1").arg(m_documents->rowCount()));
                       });
}

void MainView::generateSealedFiles()
{
    if (isGenerating())
        return;
    const QList<PdfFile> ticked = m_documents->tickedDocuments();
    if (ticked.isEmpty()) {
        showAlert(QStringLiteral("提示"), QStringLiteral("请先选择要生成盖章文件的PDF文件"));
        return;
    }
    // The seals come from the list model, not from the store, so they match what the seal tab
    // shows.
    const QList<Seal> seals = m_seals->seals();
    // A single document is stamped with the sealed items stored for its path. Several documents go
    // to startDocuments() with the seals only.
    if (ticked.size() == 1)
        m_generation->startDocument(ticked.first(), m_store.getSealedItems(ticked.first().path), seals);
    else
        m_generation->startDocuments(ticked, seals);
}

bool MainView::isGenerating() const { return m_generation->isRunning(); }

void MainView::reportCancelledRun()
{
    if (m_generation->lastRunCancelled()) {
        m_toast->showMessage(QStringLiteral("已取消生成，没有写入盖章文件"));
        // The cancel notice hides itself after 2.5 seconds.
        QTimer::singleShot(2500, m_toast, &Toast::hideMessage);
    }
}

void MainView::chooseSealRow(int row)
{
    // Out-of-range rows, such as -1 from an invalid index, are ignored and leave the chosen seal
    // unchanged.
    if (row < 0 || row >= m_seals->rowCount())
        return;
    m_highlightedSeal = m_seals->sealAt(row);
    m_sealList->setCurrentIndex(m_seals->index(row));
}

void MainView::showSealContextMenu(const QPoint &position)
{
    const QModelIndex index = m_sealList->indexAt(position);
    if (!index.isValid())
        return;
    // The menu deletes itself when closed. Each action captures the row by value and chooses it
    // before acting, so it works on the row that was right-clicked.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("sealContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int row = index.row();
    QAction *edit = menu->addAction(SymbolIcons::icon(QStringLiteral("pencil")), QStringLiteral("修改"));
    edit->setObjectName(QStringLiteral("editSealAction"));
    connect(edit, &QAction::triggered, this, [this, row] {
        chooseSealRow(row);
        editSeal();
    });
    QAction *remove = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), QColor(220, 40, 40)), QStringLiteral("删除"));
    remove->setObjectName(QStringLiteral("deleteSealAction"));
    connect(remove, &QAction::triggered, this, [this, row] {
        chooseSealRow(row);
        deleteSelectedSeal();
    });
    // The position arrives in the list's viewport coordinates, so it is mapped from the viewport,
    // not from the list.
    menu->popup(m_sealList->viewport()->mapToGlobal(position));
}

void MainView::editSeal()
{
    if (!m_highlightedSeal) {
        showAlert(QStringLiteral("提示"), QStringLiteral("请先选择要修改的印章"));
        return;
    }
    // The copy is refreshed from the model before the dialog opens. If the seal's id is no longer
    // listed, the copy kept so far is passed.
    const int row = m_seals->rowOfId(m_highlightedSeal->id);
    if (row >= 0)
        m_highlightedSeal = m_seals->sealAt(row);
    DialogLauncher::editSeal(*m_highlightedSeal, window(), [this] { loadData(); });
}

void MainView::deleteSelectedSeal()
{
    if (!m_highlightedSeal) {
        showAlert(QStringLiteral("提示"), QStringLiteral("请先选择要删除的印章"));
        return;
    }
    // The seal is copied so that the confirmation callback deletes this seal even if the choice
    // changes while the box is open.
    const Seal seal = *m_highlightedSeal;
    MessageBoxes::show(QStringLiteral("确认删除"), QStringLiteral("确定要删除印章'%1'吗？").arg(seal.name),
                       {QStringLiteral("取消"), QStringLiteral("删除")}, [this, seal](int button) {
                           if (button != 1)
                               return;
                           ConsoleLine::print(QStringLiteral("删除印章: %1, ID: %2").arg(seal.name).arg(seal.id));
                           m_store.deleteSeal(seal.id);
                           // The row is removed from the model and the choice is cleared without
                           // reloading from the store.
                           m_seals->removeId(seal.id);
                           m_highlightedSeal.reset();
                           ConsoleLine::print(QStringLiteral("删除完成，剩余印章数量: %1").arg(m_seals->rowCount()));
                       });
}

void MainView::addSeal(const QString &imagePath)
{
    if (isGenerating())
        return;
    // Switches to the seal tab first, so the new seal will be in view when the dialog's completion
    // reloads the lists.
    setSelectedTab(1);
    DialogLauncher::addSeal(window(), imagePath, [this] { loadData(); });
}

void MainView::openPdfViewer(const PdfFile &pdfFile)
{
    if (isGenerating())
        return;
    DialogLauncher::pdfViewer(pdfFile, window());
}

void MainView::openHelpWebsite()
{
    // When a maker site is configured, its help page opens in the system browser. Otherwise the
    // built-in help dialog is shown.
    if (MakerSite::isConfigured())
        QDesktopServices::openUrl(MakerSite::helpPage());
    else
        DialogLauncher::helpPage(window());
}

void MainView::openOfficialWebsite()
{
    if (MakerSite::isConfigured())
        QDesktopServices::openUrl(MakerSite::homePage());
    else
        showAlert(QStringLiteral("官方网站"), MakerSite::notConfiguredMessage());
}

void MainView::checkForUpdate() { m_updates->checkForUpdate(); }

void MainView::showAlert(const QString &title, const QString &text)
{
    // The alert has a single button and no callback, so its answer is not used.
    MessageBoxes::show(title, text, {QStringLiteral("确定")});
}

void MainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming on screen, not merely restored from the task bar.
    if (!event->spontaneous())
        loadData();
}
