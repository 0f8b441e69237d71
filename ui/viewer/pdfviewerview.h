#pragma once

#include "store/records.h"

#include <QDialog>
#include <QList>
#include <QPointF>

#include <memory>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QThread;
class PageColumnView;
class PositionWriter;
class BusyOverlay;
class GenerationController;
class SealedItemCardsView;
class SealedItemsModel;

// The window in which the user looks at one document of the working list,
// places seals on its pages, reviews the placed seals and generates the
// stamped copy of this one document.
//
// Window-modal over its parent, 1000 x 650 at first, objectName
// "pdfViewerView", titled with the document's file name. From top to
// bottom: the green toolbar (close, "PDF预览", the chosen seal, the page
// indicator, "印章　" / "骑缝章" / "导航　" or "取消" in seal mode), the page
// column, the cards of the placed seals ("已盖章列表"), and the bottom bar
// (zoom, "生成盖章文件").
//
// Every addition and deletion is stored at once; moved positions are
// stored in the background when the mouse is released (or after each
// arrow-key nudge), and the window waits for them when it closes.
//
// "生成盖章文件" stamps this document with the positions on screen through
// a StampingRun on a worker thread, under the busy overlay (progress by
// page, "取消").
// Lives on the GUI thread; the caller owns it.
class PdfViewerView : public QDialog {
    Q_OBJECT
public:
    // Opens the document and reads its placed seals and the seal library
    // (DatabaseManager::shared()).
    explicit PdfViewerView(const PdfFile &pdfFile, QWidget *parent = nullptr);
    ~PdfViewerView() override;

    const PdfFile &pdfFile() const { return m_pdfFile; }
    // The seal library the window shows and places (records flagged
    // deleted are ignored); the application passes its published library.
    void setSeals(const QList<Seal> &seals);
    const QList<Seal> &seals() const { return m_seals; }

    int totalPages() const { return m_totalPages; }
    int currentPage() const;
    bool isSealMode() const { return m_selectedSeal.has_value(); }
    // The run behind "生成盖章文件" (one at a time), for callers that wait for it.
    GenerationController *generationController() const { return m_generation; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildSealedItemsList();
    QWidget *buildBottomBar();
    void loadPdf();
    void reloadItems();
    void updateToolbar();
    void updatePageIndicator();
    void updateZoomLabel();

    void selectSeal();
    void enterSealMode(const Seal &seal);
    void leaveSealMode();
    void showContinuousSealDialog();
    void addContinuousSeal(const Seal &seal);
    void showPageNavigation();
    void addSealToPdf(int pageNumber, QPointF percent);
    void deleteSealedItem(int64_t itemId);
    void generateSealedFile();
    void storeUnsaved();
    // Runs `step(0 .. count-1)` against the store, then `done` on the GUI
    // thread. Many steps (a cross-page run over a long document: the store
    // commits, or re-opens the database, per item) run on a worker thread
    // behind a progress dialog saying `label`; a few run at once.
    void followSelection(std::optional<int64_t> itemId, bool fromPage);

    QList<Seal> usableSeals() const;

    PdfFile m_pdfFile;
    QList<Seal> m_seals;
    int m_totalPages = 0;
    std::optional<Seal> m_selectedSeal;
    std::unique_ptr<PositionWriter> m_positions; // moved positions, stored off the GUI thread

    SealedItemsModel *m_items;
    QStackedWidget *m_pages = nullptr;
    PageColumnView *m_column = nullptr;
    SealedItemCardsView *m_cards = nullptr;
    QWidget *m_itemsSection = nullptr;
    QLabel *m_selectedSealLabel = nullptr;
    QLabel *m_pageIndicator = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QWidget *m_modeButtons = nullptr;
    QPushButton *m_cancelSealMode = nullptr;
    QPushButton *m_generate = nullptr;
    GenerationController *m_generation = nullptr;
    BusyOverlay *m_busy = nullptr;
};
