/*
 * Runs the modal viewer window for one PDF: a toolbar, a stack that shows a loading label until
 * the page column takes over, a list of placed seals and a bottom bar with zoom and generate
 * controls. SealedItemsModel is shared by the page column and the cards; reloadItems() fills it
 * from DatabaseManager, overlaying positions that PositionWriter still holds. The column's signals
 * drive placing, moving, deleting and cancelling; moves go to PositionWriter, which is flushed
 * when the window closes. Generation goes through GenerationController, and done() refuses to
 * close while it runs.
 */
#include "ui/viewer/pdfviewerview.h"

#include "platform/messagebox.h"
#include "store/databasemanager.h"
#include "ui/viewer/continuousrun.h"
#include "ui/viewer/documentpages.h"
#include "ui/viewer/gotopagedialog.h"
#include "ui/viewer/pagecolumnview.h"
#include "ui/viewer/positionwriter.h"
#include "ui/viewer/sealeditemcards.h"
#include "ui/viewer/sealeditemsmodel.h"
#include "ui/viewer/sealselectionview.h"
#include "ui/widgets/boldlabel.h"
#include "ui/widgets/busyoverlay.h"
#include "ui/widgets/consoleline.h"
#include "ui/widgets/generationcontroller.h"
#include "ui/widgets/greenbuttonstyle.h"
#include "ui/widgets/symbolicons.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// Used both as the label's maximum width and as the width its text is elided to.
constexpr int kSelectedSealWidth = 200;
constexpr int kToolbarButtonWidth = 100;

// Runs `work` on `context`'s thread: at once when already there (a box
// answered synchronously), queued otherwise; dropped once `context` is gone.
void onGuiThread(QObject *context, std::function<void()> work)
{
    // Called on the context's own thread, the work runs at once, before this function returns.
    if (QThread::currentThread() == context->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

void showBox(const QString &title, const QString &text)
{
    // A box with a single button, whose answer is ignored.
    MessageBoxes::show(title, text, {QStringLiteral("确定")});
}

QPushButton *toolbarButton(const QString &objectName, const QString &symbol, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(SymbolIcons::icon(symbol, Qt::white), label, parent);
    button->setObjectName(objectName);
    button->setFixedWidth(kToolbarButtonWidth);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

PdfViewerView::PdfViewerView(const PdfFile &pdfFile, QWidget *parent)
    : QDialog(parent), m_pdfFile(pdfFile), m_positions(std::make_unique<PositionWriter>()),
      m_items(new SealedItemsModel(this))
{
    setObjectName(QStringLiteral("pdfViewerView"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(pdfFile.fileName);
    resize(1000, 650);

    // The column and the cards must exist before the build functions run: buildSealedItemsList
    // adds m_cards and buildBottomBar connects buttons to m_column.
    m_column = new PageColumnView(m_items, this);
    m_cards = new SealedItemCardsView(m_items, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    // Index 0 is the loading label; loadPdf switches to the column only when the document has
    // pages, so an unreadable file leaves the label showing.
    m_pages = new QStackedWidget(this);
    auto *loading = new QLabel(QStringLiteral("加载PDF..."), m_pages);
    loading->setObjectName(QStringLiteral("loadingLabel"));
    loading->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(loading);
    m_pages->addWidget(m_column);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildSealedItemsList());
    layout->addWidget(buildBottomBar());

    connect(m_column, &PageColumnView::placementClicked, this, &PdfViewerView::addSealToPdf);
    // Moved positions are handed to PositionWriter rather than written to the store here;
    // reloadItems and storeUnsaved depend on that.
    connect(m_column, &PageColumnView::itemsMoved, this,
            [this](const QList<SealedItem> &moved) { m_positions->write(moved); });
    connect(m_column, &PageColumnView::deleteRequested, this, &PdfViewerView::deleteSealedItem);
    connect(m_column, &PageColumnView::placementCancelled, this, &PdfViewerView::leaveSealMode);
    connect(m_column, &PageColumnView::currentPageChanged, this, &PdfViewerView::updatePageIndicator);
    connect(m_column, &PageColumnView::zoomChanged, this, &PdfViewerView::updateZoomLabel);
    connect(m_cards, &SealedItemCardsView::deleteClicked, this, &PdfViewerView::deleteSealedItem);
    connect(m_items, &SealedItemsModel::selectionChanged, this, &PdfViewerView::followSelection);
    // The section is shown only while the model has rows.
    auto showItems = [this] { m_itemsSection->setVisible(m_items->rowCount() > 0); };
    connect(m_items, &SealedItemsModel::modelReset, this, showItems);
    connect(m_items, &SealedItemsModel::rowsInserted, this, showItems);

    const auto zoomIn = [this] { m_column->zoomIn(); };
    const auto zoomOut = [this] { m_column->zoomOut(); };
    // Both the platform's zoom-in sequence and Ctrl+= zoom in, so the key does not need Shift.
    for (const QKeySequence &keys : {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, zoomIn);
    connect(new QShortcut(QKeySequence(QKeySequence::ZoomOut), this), &QShortcut::activated, this, zoomOut);

    m_generation = new GenerationController(this);
    m_busy = new BusyOverlay(this);
    m_generation->bindOverlay(m_busy);

    // Seals go to the column before the document does; loadPdf then reads the pages and the items.
    setSeals(DatabaseManager::shared().getAllSeals());
    loadPdf();
    updateToolbar();
    updateZoomLabel();
    m_column->setFocus();
}

PdfViewerView::~PdfViewerView()
{
    // Pending positions are written before the controller and the child widgets go away.
    storeUnsaved();
    // The controller cancels a run still working and waits for it.
    delete m_generation;
}

QWidget *PdfViewerView::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("viewerToolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral(
        "#viewerToolbar { background: rgb(74, 179, 69); }"
        "#viewerToolbar QLabel { color: white; }"
        "#viewerToolbar QPushButton { color: white; background: rgba(255, 255, 255, 38);"
        " border: 1px solid rgba(255, 255, 255, 90); border-radius: 6px; padding: 4px 8px; }"
        "#viewerToolbar QPushButton:hover { background: rgba(255, 255, 255, 70); }"
        "#viewerToolbar QPushButton#cancelSealModeButton { background: rgb(220, 53, 53);"
        " border-color: rgb(190, 30, 30); }"
        "#viewerToolbar QToolButton { border: none; }"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);

    auto *close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(SymbolIcons::icon(QStringLiteral("xmark"), Qt::white));
    close->setToolTip(QStringLiteral("关闭"));
    close->setFocusPolicy(Qt::TabFocus);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);

    layout->addWidget(boldLabel(QStringLiteral("PDF预览"), bar));

    m_selectedSealLabel = new QLabel(bar);
    m_selectedSealLabel->setObjectName(QStringLiteral("selectedSealLabel"));
    m_selectedSealLabel->setMaximumWidth(kSelectedSealWidth);
    layout->addWidget(m_selectedSealLabel);
    layout->addStretch(1);

    m_pageIndicator = new QLabel(bar);
    m_pageIndicator->setObjectName(QStringLiteral("pageIndicator"));
    layout->addWidget(m_pageIndicator);
    layout->addSpacing(12);

    m_modeButtons = new QWidget(bar);
    auto *buttons = new QHBoxLayout(m_modeButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    auto *seal = toolbarButton(QStringLiteral("selectSealButton"), QStringLiteral("seal.fill"),
                               QStringLiteral("印章　"), m_modeButtons);
    auto *continuous = toolbarButton(QStringLiteral("continuousSealButton"), QStringLiteral("doc.on.doc"),
                                     QStringLiteral("骑缝章"), m_modeButtons);
    auto *navigation = toolbarButton(QStringLiteral("navigationButton"), QStringLiteral("location"),
                                     QStringLiteral("导航　"), m_modeButtons);
    connect(seal, &QPushButton::clicked, this, &PdfViewerView::selectSeal);
    connect(continuous, &QPushButton::clicked, this, &PdfViewerView::showContinuousSealDialog);
    connect(navigation, &QPushButton::clicked, this, &PdfViewerView::showPageNavigation);
    buttons->addWidget(seal);
    buttons->addWidget(continuous);
    buttons->addWidget(navigation);
    layout->addWidget(m_modeButtons);

    m_cancelSealMode = toolbarButton(QStringLiteral("cancelSealModeButton"), QStringLiteral("xmark.circle"),
                                     QStringLiteral("取消"), bar);
    connect(m_cancelSealMode, &QPushButton::clicked, this, &PdfViewerView::leaveSealMode);
    layout->addWidget(m_cancelSealMode);
    return bar;
}

QWidget *PdfViewerView::buildSealedItemsList()
{
    m_itemsSection = new QWidget(this);
    m_itemsSection->setObjectName(QStringLiteral("sealedItemsSection"));
    auto *layout = new QVBoxLayout(m_itemsSection);
    layout->setContentsMargins(12, 0, 12, 4);
    layout->setSpacing(4);
    auto *divider = new QFrame(m_itemsSection);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    layout->addWidget(boldLabel(QStringLiteral("已盖章列表"), m_itemsSection));
    layout->addWidget(m_cards);
    m_itemsSection->setVisible(false);
    return m_itemsSection;
}

QWidget *PdfViewerView::buildBottomBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("viewerBottomBar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(6);

    auto zoomButton = [bar](const QString &name, const QString &symbol, const QString &tip) {
        auto *button = new QToolButton(bar);
        button->setObjectName(name);
        button->setIcon(SymbolIcons::icon(symbol));
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    auto *zoomOut = zoomButton(QStringLiteral("zoomOutButton"), QStringLiteral("minus.magnifyingglass"), QStringLiteral("缩小 (Ctrl+-)"));
    auto *zoomIn = zoomButton(QStringLiteral("zoomInButton"), QStringLiteral("plus.magnifyingglass"), QStringLiteral("放大 (Ctrl++)"));
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    m_zoomLabel->setMinimumWidth(QFontMetrics(m_zoomLabel->font()).horizontalAdvance(QStringLiteral("400%")) + 8);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    auto *fit = new QPushButton(SymbolIcons::icon(QStringLiteral("arrow.left.and.right")), QStringLiteral("适合宽度"), bar);
    fit->setObjectName(QStringLiteral("fitWidthButton"));
    fit->setFocusPolicy(Qt::TabFocus);
    connect(zoomOut, &QToolButton::clicked, m_column, &PageColumnView::zoomOut);
    connect(zoomIn, &QToolButton::clicked, m_column, &PageColumnView::zoomIn);
    connect(fit, &QPushButton::clicked, m_column, &PageColumnView::fitWidth);
    layout->addWidget(zoomOut);
    layout->addWidget(m_zoomLabel);
    layout->addWidget(zoomIn);
    layout->addWidget(fit);
    layout->addStretch(1);

    m_generate = new QPushButton(SymbolIcons::icon(QStringLiteral("square.and.arrow.down"), Qt::white), QStringLiteral("生成盖章文件"), bar);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generate->setFocusPolicy(Qt::TabFocus);
    GreenButtonStyle::apply(m_generate);
    connect(m_generate, &QPushButton::clicked, this, &PdfViewerView::generateSealedFile);
    layout->addWidget(m_generate);
    layout->addStretch(1);
    // Balances the zoom controls so the generate button sits in the middle.
    auto *balance = new QWidget(bar);
    // Width of the zoom side: two zoom buttons, the label, the fit button and 18 pixels for the
    // three 6-pixel gaps between those four widgets.
    balance->setFixedWidth(zoomOut->sizeHint().width() * 2 + m_zoomLabel->minimumWidth() + fit->sizeHint().width() + 18);
    layout->addWidget(balance);
    return bar;
}

void PdfViewerView::setSeals(const QList<Seal> &seals)
{
    // m_seals keeps deleted records too; only the column and the cards receive the filtered list.
    m_seals = seals;
    const QList<Seal> usable = usableSeals();
    m_column->setSeals(usable);
    m_cards->setSeals(usable);
}

QList<Seal> PdfViewerView::usableSeals() const
{
    QList<Seal> usable;
    for (const Seal &seal : m_seals) {
        if (!seal.isDeleted)
            usable.append(seal);
    }
    return usable;
}

void PdfViewerView::loadPdf()
{
    // The renderer starts before the page geometry is read.
    m_column->openRenderer(m_pdfFile.path);
    const QList<PageGeometry> pages = readDocumentPages(m_pdfFile.path);
    // Zero when the document yields no pages; items and the indicator are still updated, giving
    // page 0 of 0.
    m_totalPages = int(pages.size());
    if (!pages.isEmpty()) {
        m_column->setDocument(m_pdfFile.path, pages);
        m_pages->setCurrentWidget(m_column);
    }
    reloadItems();
    updatePageIndicator();
}

void PdfViewerView::reloadItems()
{
    QList<SealedItem> items = DatabaseManager::shared().getSealedItems(m_pdfFile.path);
    // Positions moved a moment ago may still be on their way to the store.
    const QHash<int64_t, SealedItem> pending = m_positions->pending();
    // Only x, y and rotation are taken from pending moves; the other fields come from the store.
    for (SealedItem &item : items) {
        if (const auto moved = pending.constFind(item.id); moved != pending.constEnd()) {
            item.xPercentage = moved->xPercentage;
            item.yPercentage = moved->yPercentage;
            item.rotation = moved->rotation;
        }
    }
    // Newest first; of two placed in the same second, the later one (higher id) first.
    std::stable_sort(items.begin(), items.end(), [](const SealedItem &a, const SealedItem &b) {
        return a.addedTime != b.addedTime ? a.addedTime > b.addedTime : a.id > b.id;
    });
    m_items->setItems(items);
}

// Never below 1 when the document has pages, even before the column has picked a current page.
int PdfViewerView::currentPage() const { return m_totalPages > 0 ? std::max(1, m_column->currentPage()) : 0; }

void PdfViewerView::updatePageIndicator()
{
    m_pageIndicator->setText(QStringLiteral("第 %1 / %2 页").arg(currentPage()).arg(m_totalPages));
}

void PdfViewerView::updateZoomLabel()
{
    // Zoom 1.25 gives 125%.
    m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(m_column->zoom() * 100)));
}

void PdfViewerView::updateToolbar()
{
    // Seal mode is exactly "a seal is selected": the mode buttons and the cancel button are shown
    // in turn.
    const bool sealMode = m_selectedSeal.has_value();
    m_modeButtons->setVisible(!sealMode);
    m_cancelSealMode->setVisible(sealMode);
    if (m_selectedSeal) {
        const QString text = QStringLiteral("已选择: ") + m_selectedSeal->name;
        m_selectedSealLabel->setText(
            m_selectedSealLabel->fontMetrics().elidedText(text, Qt::ElideRight, kSelectedSealWidth));
        m_selectedSealLabel->setToolTip(text);
    } else {
        m_selectedSealLabel->clear();
        m_selectedSealLabel->setToolTip({});
    }
    m_selectedSealLabel->setVisible(sealMode);
}

void PdfViewerView::selectSeal()
{
    const QList<Seal> seals = usableSeals();
    if (seals.isEmpty()) {
        showBox(QStringLiteral("提示"), QStringLiteral("请先添加印章"));
        return;
    }
    // The picker deletes itself on close; choosing a seal enters seal mode.
    auto *picker = new SealSelectionView(seals, [this](const Seal &seal) { enterSealMode(seal); }, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
}

void PdfViewerView::enterSealMode(const Seal &seal)
{
    m_selectedSeal = seal;
    m_column->setPlacementSeal(seal);
    updateToolbar();
    m_column->setFocus();
}

void PdfViewerView::leaveSealMode()
{
    m_selectedSeal.reset();
    m_column->setPlacementSeal(std::nullopt);
    updateToolbar();
}

void PdfViewerView::showContinuousSealDialog()
{
    ConsoleLine::print(QStringLiteral("显示骑缝章对话框"));
    const QList<Seal> seals = usableSeals();
    if (seals.isEmpty()) {
        showBox(QStringLiteral("提示"), QStringLiteral("请先创建印章"));
        return;
    }
    // A cross-page seal needs at least two pages.
    if (m_totalPages <= 1) {
        showBox(QStringLiteral("提示"), QStringLiteral("PDF页数不足，无法添加骑缝章"));
        return;
    }
    auto *picker = new SealSelectionView(seals, [this](const Seal &seal) { addContinuousSeal(seal); }, this);
    picker->setObjectName(QStringLiteral("continuousSealSelectionView"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
}

void PdfViewerView::addContinuousSeal(const Seal &seal)
{
    // ContinuousRun decides whether the seal can run over this document; its message is shown as
    // is.
    if (const std::optional<QString> refusal = ContinuousRun::refusal(seal, m_totalPages)) {
        showBox(QStringLiteral("提示"), *refusal);
        return;
    }
    // The run is inclusive: pages 2 to 5 give four items.
    const std::pair<int, int> run = ContinuousRun::pages(seal, m_totalPages);
    auto items = std::make_shared<QList<SealedItem>>();
    for (int page = run.first; page <= run.second; ++page)
        items->append(ContinuousRun::item(seal, m_pdfFile.path, page, run, 0));
    // The whole run in one transaction: thousands of pages take moments.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (SealedItem &item : *items)
        item.addedTime = now;
    const QList<int64_t> ids = DatabaseManager::shared().addSealedItems(*items);
    // A count that differs from the items sent is treated as failure, and the model is left
    // unchanged.
    if (ids.size() != items->size()) {
        showBox(QStringLiteral("提示"), QStringLiteral("骑缝章保存失败"));
        return;
    }
    // Ids are matched to items by position, in the order they were sent.
    for (qsizetype i = 0; i < items->size(); ++i)
        (*items)[i].id = ids[i];
    // The items are appended to the model directly, without reading the store again.
    m_items->appendItems(*items);
    showBox(QStringLiteral("成功"), QStringLiteral("骑缝章已添加到第%1页至第%2页").arg(run.first).arg(run.second));
}

void PdfViewerView::showPageNavigation()
{
    ConsoleLine::print(QStringLiteral("显示页面导航对话框"));
    auto *dialog = new GoToPageDialog(currentPage(), m_totalPages, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &GoToPageDialog::pageChosen, this, [this](int page) {
        // The dialog closes first; then the column moves.
        QTimer::singleShot(100, m_column, [column = m_column, page] {
            column->scrollToPage(page, PageColumnView::Align::Top, true);
        });
    });
    dialog->open();
}

void PdfViewerView::addSealToPdf(int pageNumber, QPointF percent)
{
    if (m_selectedSeal) {
        SealedItem item;
        item.pdfPath = m_pdfFile.path;
        item.sealId = m_selectedSeal->id;
        item.pageNumber = pageNumber;
        item.xPercentage = percent.x();
        item.yPercentage = percent.y();
        item.addedTime = QDateTime::currentSecsSinceEpoch();
        // An id of 1 or more counts as stored; only then are the items reloaded.
        if (DatabaseManager::shared().addSealedItem(item) >= 1)
            reloadItems();
    }
    // One click places one seal, whatever the store said.
    leaveSealMode();
}

void PdfViewerView::deleteSealedItem(int64_t itemId)
{
    const SealedItem *found = m_items->item(itemId);
    if (!found)
        return;
    // A copy, because the model can change while the box waits for an answer.
    const SealedItem item = *found;
    const QString text = item.isContinuous ? QStringLiteral("确定要删除整个骑缝章吗？")
                                           : QStringLiteral("确定要删除这个印章吗？");
    // The box may answer after the window is closed; the QPointer is checked before and after the
    // hop to the GUI thread.
    QPointer<PdfViewerView> self(this);
    MessageBoxes::show(QStringLiteral("确认删除"), text, {QStringLiteral("取消"), QStringLiteral("删除")},
                       [self, item](int button) {
                           // Button 1 is the second button given, the delete button.
                           if (button != 1 || !self)
                               return;
                           onGuiThread(self, [self, item] {
                               if (!self)
                                   return;
                               QList<SealedItem> doomed{item};
                               // A continuous item deletes every item the model reports as the
                               // same run of this document.
                               if (item.isContinuous) {
                                   doomed.clear();
                                   for (const SealedItem &other : self->m_items->items()) {
                                       if (SealedItemsModel::sameRunOfDocument(other, item))
                                           doomed.append(other);
                                   }
                               }
                               // A single item uses the one-item call, several the batch call.
                               if (doomed.size() == 1)
                                   DatabaseManager::shared().deleteSealedItem(doomed.first());
                               else
                                   DatabaseManager::shared().deleteSealedItems(doomed);
                               self->reloadItems();
                           });
                       });
}

void PdfViewerView::generateSealedFile()
{
    // The positions on screen, stored or still on their way to the store.
    m_generation->startDocument(m_pdfFile, m_items->items(), usableSeals());
}

void PdfViewerView::storeUnsaved()
{
    // The wait cursor is shown only while pending moves are actually flushed.
    if (m_positions->pending().isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_positions->flush();
    QApplication::restoreOverrideCursor();
}

void PdfViewerView::followSelection(std::optional<int64_t> itemId, bool fromPage)
{
    // An unknown or empty selection changes nothing.
    const SealedItem *item = itemId ? m_items->item(*itemId) : nullptr;
    if (!item)
        return;
    const int row = m_items->rowOf(*itemId);
    m_cards->scrollTo(m_items->index(row));
    // A selection made on the page itself only scrolls the cards; the column is already there.
    if (fromPage)
        return;
    const int page = int(item->pageNumber.value_or(1));
    // An item with y below 50 aligns its page's top edge, otherwise the bottom: y 80 brings the
    // page's bottom into view.
    const auto align = item->yPercentage < 50 ? PageColumnView::Align::Top : PageColumnView::Align::Bottom;
    m_column->scrollToPage(page, align, true);
}

void PdfViewerView::done(int result)
{
    // The stamped copy or a long run of seals is being written: the window
    // stays until that work ends.
    if (m_generation->isRunning())
        return;
    storeUnsaved();
    QDialog::done(result);
}

void PdfViewerView::keyPressEvent(QKeyEvent *event)
{
    // In seal mode Escape only cancels placing; otherwise QDialog handles it and closes the
    // window.
    if (event->key() == Qt::Key_Escape && m_selectedSeal) {
        leaveSealMode();
        return;
    }
    QDialog::keyPressEvent(event);
}
