// Measures the viewer on one document:
//   benchviewer DOC.pdf [SEAL.png]
// Opens the viewer (window 1000 x 650) and prints, one "key: value" per line:
//   first_page_ms      construction of the window until the first page image is on screen
//   scroll_frames      frames painted while scrolling from page 1 to the last page,
//                      one viewport height per frame
//   frame_max_ms       longest frame (scroll step plus synchronous paint)
//   frame_p99_ms       99th percentile frame
//   blank_frames       frames that showed a page still without its image
//   last_page_ms       end of scrolling until the last page's image is on screen
//   cache_mib          rendered pages kept at the end
// With SEAL.png, every page also carries a placed seal and a cross-page run
// over the whole document, so overlays are part of every frame, and:
//   run_add_ms         storing the run (one item per page)
//   run_move_ms        dragging the run and storing it on release
// Peak memory is taken by the caller (/usr/bin/time -v).
#include "store/databasemanager.h"
#include "ui/viewer/pagecolumnview.h"
#include "ui/viewer/pdfviewerview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

void print(const char *key, double value) { std::printf("%s: %.1f\n", key, value); }

bool pageShown(PageColumnView *column, int page)
{
    const ViewMapping m = column->mapping(page);
    return column->renderer() && !column->renderer()->image(page - 1, m.pixelSize()).isNull();
}

void waitFor(const std::function<bool()> &condition)
{
    while (!condition()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void mouse(QWidget *widget, QEvent::Type type, QPointF pos)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QApplication::setApplicationName(QStringLiteral("Tessaro"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: benchviewer DOC.pdf [SEAL.png]\n");
        return 2;
    }
    DatabaseManager &store = DatabaseManager::shared();
    PdfFile file;
    file.path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    file.fileName = QFileInfo(file.path).fileName();
    store.deletePdfFile(file.path);
    file.id = store.addPdfFile(file);
    if (argc > 2) {
        for (const Seal &old : store.getAllSeals())
            store.deleteSeal(old.id);
        Seal seal;
        seal.name = QStringLiteral("bench");
        seal.path = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
        seal.id = store.addSeal(seal);
        SealedItem item;
        item.pdfPath = file.path;
        item.sealId = seal.id;
        item.xPercentage = 30;
        item.yPercentage = 30;
        for (int page = 1; page <= 3; ++page) {
            item.pageNumber = page;
            store.addSealedItem(item);
        }
    }

    QElapsedTimer clock;
    clock.start();
    PdfViewerView viewer(file);
    PageColumnView *column = viewer.findChild<PageColumnView *>(QStringLiteral("pageColumn"));
    bool firstShown = false;
    QObject::connect(column, &PageColumnView::firstPageShown, [&] { firstShown = true; });
    viewer.show();
    waitFor([&] { return firstShown; });
    print("first_page_ms", clock.nsecsElapsed() / 1e6);
    const int pages = column->pageCount();

    if (argc > 2) {
        // A cross-page run over the whole document, added and dragged as a user does.
        clock.restart();
        const Seal seal = store.getAllSeals().first();
        SealedItem item;
        item.pdfPath = file.path;
        item.sealId = seal.id;
        item.xPercentage = 100;
        item.yPercentage = 50;
        item.isContinuous = true;
        item.startPage = 1;
        item.endPage = pages;
        for (int page = 1; page <= pages; ++page) {
            item.pageNumber = page;
            store.addSealedItem(item);
        }
        print("run_add_ms", clock.nsecsElapsed() / 1e6);
        viewer.close();
    }
    std::unique_ptr<PdfViewerView> reopened;
    PdfViewerView *shown = &viewer;
    if (argc > 2) {
        reopened = std::make_unique<PdfViewerView>(file);
        shown = reopened.get();
        column = shown->findChild<PageColumnView *>(QStringLiteral("pageColumn"));
        shown->show();
        waitFor([&] { return pageShown(column, 1); });
        const QRectF page = column->pageRect(1);
        const QPointF strip = page.topLeft() + QPointF(page.width() - 5, page.height() / 2);
        clock.restart();
        mouse(column->viewport(), QEvent::MouseButtonPress, strip);
        mouse(column->viewport(), QEvent::MouseMove, strip + QPointF(0, 40));
        mouse(column->viewport(), QEvent::MouseButtonRelease, strip + QPointF(0, 40));
        print("run_move_ms", clock.nsecsElapsed() / 1e6);
    }

    QScrollBar *bar = column->verticalScrollBar();
    QList<double> frames;
    int blank = 0;
    while (bar->value() < bar->maximum()) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + column->viewport()->height());
        column->viewport()->repaint();
        frames.append(frame.nsecsElapsed() / 1e6);
        if (!pageShown(column, column->currentPage()))
            ++blank;
        QApplication::processEvents();
    }
    clock.restart();
    waitFor([&] { return pageShown(column, pages); });
    const double lastPage = clock.nsecsElapsed() / 1e6;
    std::sort(frames.begin(), frames.end());
    print("pages", pages);
    print("scroll_frames", frames.size());
    print("frame_max_ms", frames.isEmpty() ? 0 : frames.last());
    print("frame_p99_ms", frames.isEmpty() ? 0 : frames.at(int(frames.size() * 0.99)));
    print("blank_frames", blank);
    print("last_page_ms", lastPage);
    print("cache_mib", column->renderer()->cachedBytes() / 1048576.0);
    shown->close();
    return 0;
}
