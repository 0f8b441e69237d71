/*
 * Hosts the main view in a fixed-size, titled window and routes keys, drag-and-drop and
 * command-line files into it. Key presses reach handleKey in two ways: directly through
 * keyPressEvent, and through an event filter on the two lists. Because of this, Delete and Open
 * act the same wherever focus sits. A drag is accepted only while the view is not generating and
 * the local files include a PDF or an image. A drop then imports the PDFs, or starts adding a seal
 * from the first image. openFiles imports PDFs named on the command line and opens the viewer when
 * exactly one was given.
 */
#include "ui/main/mainwindow.h"

#include "models/documentlistmodel.h"
#include "ui/main/mainview.h"
#include "ui/main/updatecheck.h"

#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

namespace {

// The suffix test ignores case: "a.PDF" counts as a PDF, while "a.pdf.txt" does not.
bool isPdf(const QString &path) { return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0; }

bool isImage(const QString &path)
{
    // The list is built once, on the first call. The suffix is lowered before the lookup, so "JPG"
    // matches.
    static const QStringList suffixes = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    // Null data, or a drag that carries no URLs, gives an empty list, and acceptsFiles rejects an
    // empty list.
    if (!data || !data->hasUrls())
        return paths;
    // Remote URLs are dropped without notice; only local paths are kept.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

MainWindow::MainWindow(DatabaseManager &store, QWidget *parent) : QMainWindow(parent), m_view(new MainView(store, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(windowTitleText());
    setWindowIcon(QIcon(QStringLiteral(":/tessaro/tessaro.png")));
    setCentralWidget(m_view);
    setAcceptDrops(true);
    resize(900, 600);
    setMinimumSize(640, 420);

    // The lists would take Delete for type-ahead search: they pass the
    // window's keys on.
    for (QObject *list : {m_view->findChild<QObject *>(QStringLiteral("documentList")),
                          m_view->findChild<QObject *>(QStringLiteral("sealList"))})
        list->installEventFilter(this);
}

QString MainWindow::windowTitleText() { return QStringLiteral("Tessaro v") + currentAppVersion(); }

void MainWindow::showEvent(QShowEvent *event)
{
    // The title is computed again each time the window is shown, not only once in the constructor.
    setWindowTitle(windowTitleText());
    QMainWindow::showEvent(event);
}

bool MainWindow::handleKey(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Delete)) {
        // Tab 0 is the document tab. There, Delete removes the ticked PDFs; on any other tab it
        // removes the chosen seal.
        if (m_view->selectedTab() == 0)
            m_view->deleteSelectedPdfs();
        else
            m_view->deleteSelectedSeal();
        // Returning true marks the key as used, so neither QMainWindow nor the watched list
        // handles it.
        return true;
    }
    if (event->matches(QKeySequence::Open)) {
        // Open always switches to tab 0 before it shows the PDF picker.
        m_view->setSelectedTab(0);
        m_view->showPdfPicker();
        return true;
    }
    return false;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys that handleKey does not use fall through to QMainWindow's default handling.
    if (!handleKey(event))
        QMainWindow::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are examined. A used key is stopped here, so the list's own key handling
    // never sees it.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::openFiles(const QStringList &paths)
{
    // Non-PDF paths are skipped. PDF paths are made absolute before the lookup below, which
    // compares them as plain strings.
    QStringList pdfs;
    for (const QString &path : paths)
        if (isPdf(path))
            pdfs << QFileInfo(path).absoluteFilePath();
    if (pdfs.isEmpty())
        return;
    DocumentListModel *documents = m_view->documentModel();
    if (pdfs.size() == 1) {
        // One document: its viewer, with the row it already has when it is
        // in the list (a second row would split its placed seals).
        for (const PdfFile &file : documents->documents()) {
            if (file.path == pdfs.first()) {
                m_view->openPdfViewer(file);
                return;
            }
        }
    }
    // The row count is taken before the import. Exactly one new row afterwards is treated as the
    // single PDF, at index `before`. For example, 3 rows before and 4 after opens documentAt(3).
    const int before = documents->rowCount();
    m_view->handlePdfImport(pdfs);
    if (pdfs.size() == 1 && documents->rowCount() == before + 1)
        m_view->openPdfViewer(documents->documentAt(before));
}

bool MainWindow::acceptsFiles(const QStringList &paths)
{
    // Returns true when at least one path is a PDF or a PNG/JPEG image. An empty list gives false.
    return std::any_of(paths.begin(), paths.end(), [](const QString &p) { return isPdf(p) || isImage(p); });
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // While the view is generating, the drag is not accepted, so no drop is offered.
    if (!m_view->isGenerating() && acceptsFiles(localFiles(event->mimeData())))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    // Both conditions are checked again at drop time, because generating may have started after
    // the drag entered.
    if (m_view->isGenerating() || !acceptsFiles(paths))
        return;
    event->acceptProposedAction();
    handleDroppedFiles(paths);
}

void MainWindow::handleDroppedFiles(const QStringList &paths)
{
    QStringList pdfs;
    QString image;
    // Every PDF is kept, but only the first image. For example, [a.png, b.pdf, c.jpg] gives pdfs
    // [b.pdf] and image a.png, and since pdfs is not empty, only the import runs.
    for (const QString &path : paths) {
        if (isPdf(path))
            pdfs << path;
        else if (isImage(path) && image.isEmpty())
            image = path;
    }
    // Documents win when both kinds are dropped together: the add-seal
    // dialog takes one image and would hide the imported list.
    if (!pdfs.isEmpty())
        m_view->handlePdfImport(pdfs);
    else if (!image.isEmpty())
        m_view->addSeal(image);
}
