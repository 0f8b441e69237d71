#pragma once

#include "store/records.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class BusyOverlay;
class DatabaseManager;
class DocumentListModel;
class GenerationController;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SealListModel;
class Toast;
class UpdateChecker;

// The content of the main window: tab "PDF文件" (the working list of
// documents: import, tick, delete, generate, open in the viewer) and tab
// "印章库" (the seal library: choose, edit, delete, add), the "+" button,
// the "更多" menu, the busy overlay and the toast. GUI thread only; the
// stamping runs on a worker thread through GenerationController.
//
// Object names for tests and accessibility: "documentsTab", "sealsTab",
// "documentList", "sealList", "addButton", "moreButton", "moreMenu",
// "deleteButton", "generateButton", "busyOverlay", "toast", the menu's
// actions "helpAction", "certificatesAction", "watermarkAction",
// "signatureAction", "websiteAction", "updateAction", and the seal context
// menu "sealContextMenu" with "editSealAction" and "deleteSealAction".
class MainView : public QWidget {
    Q_OBJECT
public:
    explicit MainView(DatabaseManager &store, QWidget *parent = nullptr);
    ~MainView() override;

    // Re-reads documents, seals and certificates from the store and
    // publishes the seals (AppProvider::shared()); the chosen seal is kept
    // by id.
    void loadData();

    // Imports the files (as chosen in the picker) and appends them.
    void handlePdfImport(const QStringList &paths);
    // Asks for PDF files (several may be chosen) and imports them.
    void showPdfPicker();
    void deleteSelectedPdfs();
    void generateSealedFiles();
    void editSeal();
    void deleteSelectedSeal();
    // Starts "添加印章", with the image already chosen when one is given.
    void addSeal(const QString &imagePath = {});
    void openPdfViewer(const PdfFile &pdfFile);
    void openHelpWebsite();
    void openOfficialWebsite();
    void checkForUpdate();

    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    const std::optional<Seal> &highlightedSeal() const { return m_highlightedSeal; }
    // Chooses the seal of `row` in the seal list (as a click does).
    void chooseSealRow(int row);
    bool isGenerating() const;

    DocumentListModel *documentModel() const { return m_documents; }
    SealListModel *sealModel() const { return m_seals; }
    GenerationController *generationController() const { return m_generation; }
    UpdateChecker *updateChecker() const { return m_updates; }
    Toast *toast() const { return m_toast; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(class QVBoxLayout *layout);
    void buildLists();
    void buildBottomRow(class QVBoxLayout *layout);
    QMenu *buildMoreMenu();
    void updateTabTitles();
    void showSealContextMenu(const QPoint &position);
    void showAlert(const QString &title, const QString &text);
    void reportCancelledRun();

    DatabaseManager &m_store;
    DocumentListModel *m_documents;
    SealListModel *m_seals;
    QList<Certificate> m_certificates;
    std::optional<Seal> m_highlightedSeal;
    int m_selectedTab = 0;

    QPushButton *m_documentsTab = nullptr;
    QPushButton *m_sealsTab = nullptr;
    QToolButton *m_moreButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QListView *m_documentList = nullptr;
    QListView *m_sealList = nullptr;
    QWidget *m_documentButtons = nullptr;
    QPushButton *m_addButton = nullptr;
    BusyOverlay *m_overlay = nullptr;
    Toast *m_toast = nullptr;
    GenerationController *m_generation = nullptr;
    UpdateChecker *m_updates = nullptr;
};
