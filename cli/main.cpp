// tessaro-stamp: stamps PDF documents from the command line with the same
// seal library, placed seals, settings and output folder as the application.
//
//   tessaro-stamp FILE.pdf             the single-document pass (placed seals,
//                                      batch and continuous rules)
//   tessaro-stamp FILE1.pdf FILE2.pdf  batch mode (batch and continuous rules)
//
// Message boxes print as "[title] text" lines. Exit status: 0 when every
// document was stamped, 1 when any failed, 2 for bad usage.
#include "engine/sealgenerator.h"
#include "store/databasemanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

const char kUsage[] =
    "用法: tessaro-stamp [--help] FILE.pdf [FILE.pdf ...]\n"
    "\n"
    "Stamps PDF documents with the seals of the Tessaro library and writes the\n"
    "stamped copies into the output folder (Desktop/Tessaro盖章文件).\n"
    "\n"
    "  One file:    the single-document pass: the seals placed on that document\n"
    "               in the application, the batch seals and the cross-page seals.\n"
    "  Several:     batch mode: batch seals and cross-page seals only, with one\n"
    "               progress line per document and a summary.\n"
    "\n"
    "Uses the application's database, settings (watermark, edit password) and\n"
    "certificates. Messages are printed as \"[title] text\".\n"
    "\n"
    "Exit status: 0 every document stamped, 1 a document failed, 2 bad usage.\n";

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

PdfFile documentRecord(const QString &path)
{
    for (const PdfFile &file : DatabaseManager::shared().getAllPdfFiles()) {
        if (file.path == path)
            return file;
    }
    PdfFile file;
    file.path = path;
    file.fileName = QFileInfo(path).fileName();
    return file;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaro"));

    QStringList files;
    bool optionsEnded = false;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        if (!optionsEnded && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            print(stdout, QString::fromUtf8(kUsage));
            return 0;
        }
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-")) {
            print(stderr, QStringLiteral("tessaro-stamp: 未知选项: %1\n\n").arg(argument) + QString::fromUtf8(kUsage));
            return 2;
        }
        files.append(QFileInfo(argument).absoluteFilePath());
    }
    if (files.isEmpty()) {
        print(stderr, QString::fromUtf8(kUsage));
        return 2;
    }

    DatabaseManager &store = DatabaseManager::shared();
    const QList<Seal> seals = store.getAllSeals();

    if (files.size() == 1) {
        const PdfFile file = documentRecord(files.first());
        const GenerationResult result =
            SealGenerator::generateSealedFile(file, store.getSealedItems(file.path), seals, true);
        return result.success ? 0 : 1;
    }

    QList<PdfFile> documents;
    for (const QString &path : std::as_const(files))
        documents.append(documentRecord(path));
    const BatchGenerationResult result = SealGenerator::generateSealedFilesForBatch(
        documents, seals, true, [&](int done, int total) {
            print(stdout, QStringLiteral("进度: %1/%2 %3\n").arg(done).arg(total).arg(documents[done - 1].path));
        });
    return result.success ? 0 : 1;
}
