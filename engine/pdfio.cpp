#include "engine/pdfio.h"

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "engine/fileinput.h"
#include "engine/incrementalupdate.h"
#include "engine/pagetree.h"
#include "platform/safefile.h"

#include <qpdf/Pipeline.hh>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <zlib.h>
#include <stdexcept>
#include <string>

namespace {

// A new, empty or missing file is not worth handing to QPDF; everything
// else is: QPDF finds the header past leading junk and the trailer before
// any amount of trailing padding.
QString checkFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("文件不存在");
    if (!info.isFile())
        return QStringLiteral("不是普通文件");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("文件无法读取: ") + file.errorString();
    if (file.size() == 0)
        return QStringLiteral("文件为空");
    return {};
}

bool looksLikePdf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

// Feeds QPDFWriter's output to a file descriptor through a buffer (the
// writer emits many tiny pieces), failing loudly: a short write (full disk,
// quota) throws, so the writer stops instead of leaving a truncated file
// that looks finished.
class DescriptorPipeline : public Pipeline {
public:
    explicit DescriptorPipeline(int fd) : Pipeline("tessaro file", nullptr), m_fd(fd) { m_buffer.reserve(kSize); }
    void write(unsigned char const *data, size_t len) override
    {
        if (!m_error.isEmpty())
            throw std::runtime_error(m_error.toStdString());
        if (m_buffer.size() + len > kSize)
            flushOrThrow();
        if (len >= kSize)
            writeOut(reinterpret_cast<const char *>(data), len);
        else
            m_buffer.append(reinterpret_cast<const char *>(data), len);
    }
    // The writer finishes its pipelines after every stream; the bytes stay
    // in the buffer until it is full or flushOrThrow() is called. (May also
    // run while the writer unwinds from an earlier failure: never throws.)
    void finish() override {}
    // After the writer is done: the last bytes are out, or the reason why not.
    void flushOrThrow()
    {
        writeOut(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        if (!m_error.isEmpty())
            throw std::runtime_error(m_error.toStdString());
    }

private:
    static constexpr size_t kSize = 1 << 20;
    void writeOut(const char *data, size_t len)
    {
        if (len > 0 && m_error.isEmpty() && !SafeFile::writeAll(m_fd, data, qint64(len), &m_error) &&
            m_error.isEmpty())
            m_error = QStringLiteral("write failed");
    }
    int m_fd;
    std::string m_buffer;
    QString m_error;
};

QStringList takeWarnings(QPDF &pdf)
{
    QStringList list;
    for (const QPDFExc &warning : pdf.getWarnings())
        list.append(QString::fromStdString(warning.what()));
    return list;
}

// Reads every page's content streams through their filters: a reconstructed
// file is only used when its pages are whole.
bool pageContentsReadable(const std::vector<QPDFPageObjectHelper> &pages)
{
    for (QPDFPageObjectHelper page : pages) {
        for (QPDFObjectHandle stream : page.getPageContents()) {
            Pl_Discard discard;
            if (!stream.pipeStreamData(&discard, 0, qpdf_dl_generalized, true))
                return false;
        }
    }
    return true;
}

} // namespace

namespace PdfIo {

void process(QPDF &pdf, const QString &path, const QString &password)
{
    QString error;
    const std::shared_ptr<CachedFileInput> input = CachedFileInput::open(path, &error);
    if (!input)
        throw std::runtime_error("open " + QFile::encodeName(path).toStdString() + ": " + error.toStdString());
    const QByteArray passwordBytes = password.toUtf8();
    pdf.processInputSource(input, password.isEmpty() ? nullptr : passwordBytes.constData());
}

SourcePdf openSource(const QString &path, const QString &password)
{
    SourcePdf result;
    result.error = checkFile(path);
    if (!result.error.isEmpty())
        return result;
    auto pdf = std::make_shared<QPDF>();
    try {
        pdf->setSuppressWarnings(true);
        process(*pdf, path, password);
        result.signatures = readSignatureInfo(*pdf);
        result.encrypted = pdf->isEncrypted();
        result.restricted = result.encrypted && !pdf->allowModifyAll();
        result.openPassword = password;
        int revision = 0, permissions = 0;
        if (!password.isEmpty() && result.encrypted && pdf->isEncrypted(revision, permissions) &&
            !pdf->userPasswordMatched() && revision < 5) {
            // Opened with the owner password: the copy keeps the source's
            // own open password, which older encryption lets us recover.
            result.openPassword = QString::fromStdString(pdf->getTrimmedUserPassword());
        }
        // The snapshot comes before anything below may change the document.
        if (result.signatures.isSigned() && !result.encrypted)
            result.update = std::make_shared<IncrementalUpdate>(*pdf, path);
        // Inherited attributes stay where they are: everything that reads a
        // page (geometry, resources) looks them up through the page tree,
        // and pushing them down costs a walk over every page of the document.
        QPDFPageDocumentHelper helper(*pdf);
        const std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
        // Touch every page's content stream objects so that misplaced
        // objects are found (and the xref reconstructed) now, not while writing.
        for (QPDFPageObjectHelper page : pages) {
            for (QPDFObjectHandle stream : page.getPageContents())
                (void)stream.getDict();
        }
        result.warnings = takeWarnings(*pdf);
        result.repaired = !result.warnings.isEmpty();
        if (pages.empty()) {
            result.hasNoPages = true;
            result.error = QStringLiteral("文档没有页面");
            return result;
        }
        if (result.repaired && !pageContentsReadable(pages)) {
            result.error = QStringLiteral("文件已损坏，页面内容无法读取");
            return result;
        }
        result.warnings += takeWarnings(*pdf);
        result.pageTreeRebuilt = PageTree::repair(*pdf, pages);
        result.pageCount = int(pages.size());
        result.pdf = std::move(pdf);
    } catch (const QPDFExc &e) {
        result.detail = QString::fromStdString(e.what());
        if (e.getErrorCode() == qpdf_e_password) {
            result.needsPassword = true;
            result.error = password.isEmpty() ? QStringLiteral("文档需要打开密码")
                                              : QStringLiteral("打开密码不正确");
        } else {
            result.error = looksLikePdf(path) ? QStringLiteral("文件已损坏，无法修复")
                                              : QStringLiteral("不是PDF文件");
        }
    } catch (const std::exception &e) {
        result.detail = QString::fromStdString(e.what());
        result.error = looksLikePdf(path) ? QStringLiteral("文件已损坏，无法修复") : QStringLiteral("不是PDF文件");
    }
    return result;
}

bool writeSource(SourcePdf &source, const QString &path, QString *error)
{
    if (source.update)
        return source.update->write(path, error);
    return writePreserving(*source.pdf, path, error);
}

bool writePreserving(QPDF &pdf, const QString &path, QString *error)
{
    return writeWith(
        pdf, path,
        [](QPDFWriter &writer) {
            writer.setStreamDataMode(qpdf_s_preserve);
            writer.setObjectStreamMode(qpdf_o_preserve);
            writer.setMinimumPDFVersion("1.4");
        },
        error);
}

bool writeWith(QPDF &pdf, const QString &path, const std::function<void(QPDFWriter &)> &configure, QString *error)
{
    QString reason;
    const int fd = SafeFile::createNew(path, 0600, &reason);
    if (fd < 0) {
        if (error)
            *error = reason;
        return false;
    }
    bool written = false;
    try {
        DescriptorPipeline output(fd);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&output);
        configure(writer);
        writer.write();
        output.flushOrThrow(); // the writer finishes the pipeline; this makes sure nothing failed on the way
        written = true;
    } catch (const std::exception &e) {
        reason = QString::fromStdString(e.what());
    }
    if (!SafeFile::syncAndClose(fd, written ? &reason : nullptr))
        written = false;
    if (!written) {
        QFile::remove(path);
        if (error)
            *error = reason;
    }
    return written;
}

QByteArray flateCompress(const QByteArray &data)
{
    // One deflate state per thread, reset for each stream: a fresh state
    // costs a quarter of a megabyte that the allocator hands back to the
    // system after every overlay stream of a long document.
    struct Deflater {
        z_stream stream{};
        bool ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
        ~Deflater()
        {
            if (ready)
                deflateEnd(&stream);
        }
    };
    thread_local Deflater deflater;
    z_stream &stream = deflater.stream;
    if (!deflater.ready || deflateReset(&stream) != Z_OK)
        throw std::runtime_error("deflate: cannot start");
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate: cannot finish");
    out.truncate(qsizetype(stream.total_out));
    return out;
}

PageGeometry pageGeometry(QPDFPageObjectHelper page)
{
    const QRectF letter(0, 0, 612, 792);
    const auto rectOf = [](QPDFObjectHandle box) -> std::optional<QRectF> {
        if (!box.isRectangle())
            return std::nullopt;
        const auto r = box.getArrayAsRectangle();
        return QRectF(QPointF(r.llx, r.lly), QPointF(r.urx, r.ury)).normalized();
    };
    // The boxes and /Rotate, from the page or the nearest node above it
    // that has them (QPDFPageObjectHelper::getAttribute does the same walk
    // at several times the cost, which shows on long documents).
    static const std::string kParent = "/Parent", kMediaBox = "/MediaBox", kCropBox = "/CropBox",
                             kRotate = "/Rotate";
    const auto inherited = [&page](const std::string &key) {
        QPDFObjectHandle node = page.getObjectHandle();
        for (int depth = 0; depth < 64 && node.isDictionary(); ++depth) { // a looping tree ends here
            // getKey makes a described null object for a missing key: ask first.
            if (node.hasKey(key)) {
                QPDFObjectHandle value = node.getKey(key);
                if (!value.isNull())
                    return value;
            }
            if (!node.hasKey(kParent))
                break;
            node = node.getKey(kParent);
        }
        return QPDFObjectHandle::newNull();
    };
    try {
        const QRectF media = rectOf(inherited(kMediaBox)).value_or(letter);
        QPDFObjectHandle rotate = inherited(kRotate);
        const int rotation = rotate.isNumber() ? int(std::lround(rotate.getNumericValue())) : 0;
        return PageGeometry::fromBoxes(media, rectOf(inherited(kCropBox)), rotation);
    } catch (const std::exception &) {
        return PageGeometry::fromBoxes(letter, std::nullopt, 0);
    }
}

namespace {

// Opens `path` read-only for a quick look; null when it cannot be read.
std::unique_ptr<QPDF> openForReading(const QString &path, const QString &password)
{
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        PdfIo::process(*pdf, path, password);
        return pdf;
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

bool isReadable(const QString &path, const QString &password)
{
    const auto pdf = openForReading(path, password);
    try {
        return pdf && pdf->getRoot().isDictionary();
    } catch (const std::exception &) {
        return false;
    }
}

std::optional<int> pageCount(const QString &path, const QString &password)
{
    const auto pdf = openForReading(path, password);
    if (!pdf)
        return std::nullopt;
    try {
        return int(QPDFPageDocumentHelper(*pdf).getAllPages().size());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QSizeF> firstPageSize(const QString &path, const QString &password)
{
    const auto geometry = pageGeometryOf(path, 1, password);
    if (!geometry)
        return std::nullopt;
    return geometry->size();
}

std::optional<PageGeometry> pageGeometryOf(const QString &path, int pageNumber, const QString &password)
{
    const auto pdf = openForReading(path, password);
    if (!pdf)
        return std::nullopt;
    try {
        const auto pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        if (pageNumber < 1 || size_t(pageNumber) > pages.size())
            return std::nullopt;
        return pageGeometry(pages.at(size_t(pageNumber - 1)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace PdfIo
