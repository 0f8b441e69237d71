#pragma once

// A shown main window on the application's store (the dialogs it opens use
// that one too), emptied before each test, with the message boxes recorded
// and answered by the test.

#include "store/databasemanager.h"
#include "support/recordingpresenter.h"
#include "support/widgetdriver.h"
#include "ui/main/mainview.h"
#include "ui/main/mainwindow.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const PdfFile &file : store().getAllPdfFiles())
            store().deletePdfFile(file.path);
        for (const Seal &seal : store().getAllSeals())
            store().deleteSeal(seal.id);
        for (const Certificate &certificate : store().getAllCertificates())
            store().deleteCertificate(certificate.id);
    }
    void TearDown() override
    {
        closeDialogs();
        m_window.reset();
    }

    // Shows the window (which loads its lists from the store).
    MainWindow &window()
    {
        if (!m_window) {
            m_window = std::make_unique<MainWindow>(store());
            m_window->show();
            m_window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        }
        return *m_window;
    }
    MainView &view() { return *window().view(); }
    DatabaseManager &store() { return DatabaseManager::shared(); }

    PdfFile storeDocument(const QString &path, int pages)
    {
        PdfFile file;
        file.path = path;
        file.fileName = QFileInfo(path).fileName();
        file.fileSize = QFileInfo(path).size();
        file.pageCount = pages;
        file.addedTime = QDateTime::currentSecsSinceEpoch();
        file.id = store().addPdfFile(file);
        return file;
    }

    Seal storeSeal(Seal seal)
    {
        seal.id = store().addSeal(seal);
        return seal;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    RecordingPresenterGuard m_boxes = installRecordingPresenter();
};
