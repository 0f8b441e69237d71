// Seal image loading: the engine's full-resolution loader with its log lines
// and pixel formats for every kind of source, the viewer's size-capped loader
// and the white-to-transparent colour cube.
#include "engine/imagedecoding.h"
#include "engine/sealimage.h"
#include "engine/viewerimages.h"
#include "support/testrun.h"
#include "support/pdftools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>
#include <zlib.h>

#include <functional>
#include <vector>

namespace {

class SealImageTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Writes raw bytes and returns the path even when opening failed. gtest's ASSERT macros need a
    // void function, so a failed open is only recorded here, and the later load then fails on its
    // own.
    QString writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Saves through Qt's encoder for the named format. The path is returned whatever the outcome,
    // and a failed save is reported under the file name.
    QString saveImage(const QString &name, const QImage &image, const char *format) const
    {
        EXPECT_TRUE(image.save(path(name), format)) << name.toStdString();
        return path(name);
    }

    // Writes a fixture with Pillow; returns the path, or an empty text when Python failed.
    QString savePillow(const QString &name, const QString &statement) const
    {
        // The statement runs after the two import lines. The target path is sys.argv[1] because
        // the arguments after -c and its program text are passed on to the script.
        const QString target = path(name);
        QString output;
        const int code = runTool(QStringLiteral("python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys\nfrom PIL import Image\n") + statement,
                                  target},
                                 &output);
        EXPECT_EQ(code, 0) << output.toStdString();
        // The empty text lets a table case stop on its own ASSERT rather than load a file that was
        // never written.
        return code == 0 ? target : QString();
    }

    QTemporaryDir m_dir;
};

// Colour type and bit depth from a PNG's IHDR chunk.
std::pair<int, int> pngColourTypeAndDepth(const QString &path)
{
    // Reads only the first 26 bytes: the 8-byte signature, the IHDR length and type, width and
    // height, then bit depth at offset 24 and colour type at 25. A file that cannot be opened, or
    // is shorter, gives (-1, -1), which matches no case.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QByteArray head = file.read(26);
    if (head.size() < 26)
        return {-1, -1};
    return {uchar(head.at(25)), uchar(head.at(24))};
}

// A JPEG with an EXIF APP1 segment carrying only the orientation tag.
QByteArray withExifOrientation(const QByteArray &jpeg, quint16 orientation)
{
    QByteArray tiff;
    // Little-endian TIFF header. The single IFD entry is tag, type, count and a 4-byte value
    // field, so the 2-byte orientation is followed by 2 zero bytes. The TIFF block is 26 bytes,
    // and the payload with its 6-byte Exif prefix is 32.
    tiff += QByteArray("II*\0", 4);
    const auto le16 = [&tiff](quint16 v) { tiff += char(v & 0xFF); tiff += char(v >> 8); };
    const auto le32 = [&tiff, &le16](quint32 v) { le16(quint16(v & 0xFFFF)); le16(quint16(v >> 16)); };
    le32(8);           // offset of IFD0
    le16(1);           // one entry
    le16(0x0112);      // Orientation
    le16(3);           // SHORT
    le32(1);           // count
    le16(orientation); // value, padded to 4 bytes
    le16(0);
    le32(0);           // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The APP1 length counts its own two bytes and the payload but not the FF E1 marker: 32 + 2 =
    // 34, written big-endian.
    const quint16 length = quint16(payload.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += payload;
    // Inserted right after the 2-byte start-of-image marker, so it comes before every segment the
    // encoder wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Encodes into memory at quality 95. The quality setting only affects lossy formats such as JPEG.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// The engine's loader and the lines it logs.
QStringList loadLogged(const QString &path, std::optional<QImage> *image)
{
    // The TestRun collects what the loader logs. The image goes out through the pointer, so one
    // call yields both the result and the log lines.
    TestRun run;
    *image = SealImages::loadImageWithTransparency(path, run.log());
    return run.messages();
}

// Same loader with the log discarded, for checks on the image alone.
std::optional<QImage> loadQuietly(const QString &path)
{
    TestRun run;
    return SealImages::loadImageWithTransparency(path, run.log());
}

// Compares all four channels, alpha included, each within the tolerance. Lossy JPEG and colour
// conversions need this slack.
bool near(QRgb actual, QRgb expected, int tolerance = 8)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance &&
           std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

std::string describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c)).toStdString();
}

TEST_F(SealImageTest, PngWithAlphaKeepsTransparency)
{
    // The log line must report the 248x248 size and that the image has alpha. The corner pixel at
    // (2, 2) must keep alpha 0 rather than become opaque.
    const QString png = makeSealPng(path(QStringLiteral("seal.png")), 248);
    std::optional<QImage> image;
    const QStringList lines = loadLogged(png, &image);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(248, 248));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(image->pixel(2, 2)), 0);                      // outside the disc
    EXPECT_TRUE(isReddish(image->pixel(180, 124)));
    EXPECT_TRUE(isBluish(image->pixel(40, 124)));
    EXPECT_EQ(lines, QStringList{QStringLiteral("加载图像: ") + png +
                                 QStringLiteral(", 尺寸: 248x248, 有透明度: true")});
}

TEST_F(SealImageTest, JpegHasNoAlpha)
{
    QImage source(60, 30, QImage::Format_RGB32);
    source.fill(QColor(255, 255, 255));
    // Left 30 columns red, right 30 white. The samples at x = 10 and x = 50 lie well inside each
    // half, away from JPEG blurring at the edge.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            source.setPixel(x, y, qRgb(200, 0, 0));
    const QString jpeg = saveImage(QStringLiteral("seal.jpg"), source, "JPG");
    std::optional<QImage> image;
    const QStringList lines = loadLogged(jpeg, &image);
    ASSERT_TRUE(image);
    // A source with no alpha comes out as RGB32, and the log line reports no transparency.
    EXPECT_EQ(image->format(), QImage::Format_RGB32);
    EXPECT_TRUE(near(image->pixel(10, 15), qRgb(200, 0, 0), 16)) << describe(image->pixel(10, 15));
    EXPECT_TRUE(near(image->pixel(50, 15), qRgb(255, 255, 255), 16));
    EXPECT_EQ(lines, QStringList{QStringLiteral("加载图像: ") + jpeg +
                                 QStringLiteral(", 尺寸: 60x30, 有透明度: false")});
}

TEST_F(SealImageTest, FailuresAreLoggedAndGiveNothing)
{
    QImage pixels(64, 64, QImage::Format_ARGB32);
    pixels.fill(QColor(10, 200, 30, 120));
    // The first 40 bytes hold the 8-byte signature, the whole 33-byte IHDR chunk and 7 bytes of
    // the next chunk. The header therefore parses, but no pixel data follows.
    const QByteArray truncated = encode(pixels, "PNG").left(40); // signature and header only
    struct Case {
        QString file;
        QString message;
    };
    // Each failure stage has its own message followed by the path. A missing file or a folder
    // cannot be read, junk or empty bytes give no image source, and the truncated PNG gets a
    // source but no image.
    const std::vector<Case> cases = {
        {path(QStringLiteral("missing.png")), QStringLiteral("无法读取图像文件: ")},
        {writeBytes(QStringLiteral("notes.png"), "this is not an image\n"),
         QStringLiteral("无法创建图像源: ")},
        {writeBytes(QStringLiteral("empty.png"), QByteArray()), QStringLiteral("无法创建图像源: ")},
        {writeBytes(QStringLiteral("truncated.png"), truncated),
         QStringLiteral("无法从图像源创建图像: ")},
        {m_dir.path(), QStringLiteral("无法读取图像文件: ")}, // a folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Starts from a real image, so the check below proves the loader cleared the result rather
        // than leaving it untouched.
        std::optional<QImage> image = QImage(1, 1, QImage::Format_RGB32);
        const QStringList lines =
            loadLogged(c.file, &image);
        EXPECT_FALSE(image);
        EXPECT_EQ(lines, QStringList{c.message + c.file});
        // The viewer's loader must fail on the same files.
        EXPECT_FALSE(loadPreviewImage(c.file));
    }
}

// Every kind of source comes out as 8-bit RGB(A) with its colours.
TEST_F(SealImageTest, SourceKindsBecomeEightBitRgb)
{
    // The IHDR is checked against pngColourType and pngDepth first, so a case cannot pass on a
    // fixture of the wrong kind. Format and colour are what both loaders must give at pixel (1,
    // 1).
    struct Case {
        const char *name;
        std::function<QString()> make;
        int pngColourType;   // -1: not a PNG
        int pngDepth;
        QImage::Format format;
        QRgb colour;         // of pixel (1, 1)
    };
    const std::vector<Case> cases = {
        {"16-bit RGBA PNG",
         [&] {
             QImage image(4, 4, QImage::Format_RGBA64);
             // 16-bit values map to 8 bits by dividing by 257: 32896 / 257 = 128 for alpha, and
             // 65535 gives 255 for red.
             image.fill(QColor::fromRgba64(65535, 0, 0, 32896));
             return saveImage(QStringLiteral("rgba16.png"), image, "PNG");
         },
         6, 16, QImage::Format_ARGB32, qRgba(255, 0, 0, 128)},
        {"16-bit grey PNG",
         [&] {
             QImage image(4, 4, QImage::Format_Grayscale16);
             // 25700 = 100 × 257, so the expected 8-bit grey is 100.
             image.fill(QColor::fromRgba64(25700, 25700, 25700));
             return saveImage(QStringLiteral("grey16.png"), image, "PNG");
         },
         0, 16, QImage::Format_RGB32, qRgb(100, 100, 100)},
        {"8-bit grey PNG",
         [&] {
             QImage image(4, 4, QImage::Format_Grayscale8);
             image.fill(QColor(60, 60, 60));
             return saveImage(QStringLiteral("grey8.png"), image, "PNG");
         },
         0, 8, QImage::Format_RGB32, qRgb(60, 60, 60)},
        {"palette PNG with transparency",
         [&] {
             QImage image(4, 4, QImage::Format_Indexed8);
             // Index 0 is fully transparent, so the result must keep an alpha channel (ARGB32).
             // The single index-1 pixel at (1, 1) stays opaque blue.
             image.setColorTable({qRgba(0, 0, 0, 0), qRgba(0, 0, 200, 255)});
             image.fill(0);
             image.setPixel(1, 1, 1);
             return saveImage(QStringLiteral("palette.png"), image, "PNG");
         },
         3, 8, QImage::Format_ARGB32, qRgba(0, 0, 200, 255)},
        {"opaque palette PNG",
         [&] {
             QImage image(4, 4, QImage::Format_Indexed8);
             image.setColorTable({qRgb(255, 255, 255), qRgb(0, 150, 0)});
             // Both palette entries are opaque, so this palette PNG must come out as RGB32 with no
             // alpha.
             image.fill(1);
             return saveImage(QStringLiteral("palette-opaque.png"), image, "PNG");
         },
         3, 8, QImage::Format_RGB32, qRgb(0, 150, 0)},
        {"grey+alpha PNG",
         [&] {
             // Grey plus alpha (colour type 4) is written with Pillow. Grey 128 must spread to all
             // three channels, and alpha 64 must survive.
             return savePillow(QStringLiteral("greyalpha.png"),
                               QStringLiteral("Image.new('LA', (4, 4), (128, 64)).save(sys.argv[1])"));
         },
         4, 8, QImage::Format_ARGB32, qRgba(128, 128, 128, 64)},
        {"CMYK JPEG",
         [&] {
             // No cyan or black with full magenta and yellow must load as opaque red. The -1 skips
             // the IHDR check for this JPEG.
             return savePillow(QStringLiteral("cmyk.jpg"),
                               QStringLiteral("Image.new('CMYK', (16, 16), (0, 255, 255, 0))"
                                              ".save(sys.argv[1], quality=95)"));
         },
         -1, 0, QImage::Format_RGB32, qRgb(255, 0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.make();
        ASSERT_FALSE(file.isEmpty());
        if (c.pngColourType >= 0) { // the fixture really is that kind of PNG
            EXPECT_EQ(pngColourTypeAndDepth(file), std::make_pair(c.pngColourType, c.pngDepth));
        }
        // Tolerance 12 allows for rounding in the 16-bit scaling and the CMYK conversion.
        const auto image = loadQuietly(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format(), c.format);
        EXPECT_TRUE(near(image->pixel(1, 1), c.colour, 12))
            << describe(image->pixel(1, 1)) << " expected " << describe(c.colour);
        const auto preview = loadPreviewImage(file);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->format(), c.format);
        // The viewer must give the same format and exactly the same pixel as the engine for these
        // small images.
        EXPECT_EQ(preview->pixel(1, 1), image->pixel(1, 1));
    }
}

TEST_F(SealImageTest, ExifOrientationIsApplied)
{
    // 40 x 20: red left half, blue right half. Orientation 6 shows it turned
    // a quarter clockwise: 20 x 40, red on top.
    QImage source(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            source.setPixel(x, y, x < 20 ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
    // The JPEG is encoded without EXIF, and the orientation-6 segment is spliced in afterwards.
    const QString file =
        writeBytes(QStringLiteral("turned.jpg"), withExifOrientation(encode(source, "JPG"), 6));
    std::optional<QImage> image;
    const QStringList lines = loadLogged(file, &image);
    ASSERT_TRUE(image);
    // Rotation happens before the size is logged, so the log reports 20x40 rather than the stored
    // 40x20.
    EXPECT_EQ(image->size(), QSize(20, 40));
    EXPECT_TRUE(isReddish(image->pixel(10, 5))) << describe(image->pixel(10, 5));
    EXPECT_TRUE(isBluish(image->pixel(10, 35))) << describe(image->pixel(10, 35));
    EXPECT_EQ(lines, QStringList{QStringLiteral("加载图像: ") + file +
                                 QStringLiteral(", 尺寸: 20x40, 有透明度: false")});
    // The viewer's loader turns the image as well.
    const auto preview = loadPreviewImage(file);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size(), QSize(20, 40));
    EXPECT_TRUE(isReddish(preview->pixel(10, 5)));
}

// A 1-bit grey PNG of `width` x `height` pixels, all black: tiny on disk,
// huge when decoded.
QByteArray hugeBlackPng(quint32 width, quint32 height)
{
    // Builds one PNG chunk: big-endian data length, type, data, then a CRC-32 over type and data.
    // crc32(0, ...) is zlib's checksum started from zero.
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        QByteArray out;
        QByteArray length(4, 0);
        qToBigEndian<quint32>(quint32(data.size()), length.data());
        QByteArray crc(4, 0);
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>((type + data).constData()),
                                            uInt(type.size() + data.size()))),
                              crc.data());
        return length + type + data + crc;
    };
    // IHDR is 13 bytes. Bytes 10 to 12 (compression, filter, interlace) stay 0.
    QByteArray header(13, 0);
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 1; // bit depth
    header[9] = 0; // greyscale
    // Each scanline is a filter byte of 0 followed by one bit per pixel, rounded up to whole
    // bytes. For 15000 pixels that is 1875 bytes, so a row is 1876 bytes and the raw data is
    // 28,140,000 zero bytes, which compress to very little.
    const QByteArray row = QByteArray(1, 0) + QByteArray(int((width + 7) / 8), 0);
    QByteArray raw;
    raw.reserve(row.size() * qsizetype(height));
    for (quint32 y = 0; y < height; ++y)
        raw += row;
    // Dropping the prefix leaves the bare zlib stream that an IDAT chunk holds, here all in one
    // chunk.
    const QByteArray zlib = qCompress(raw, 9).mid(4); // qCompress prefixes the length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

// Image files come from anywhere: reading them is bounded. A FIFO or a
// device is not read at all, a file above the size limit is refused, and a
// picture of huge dimensions is decoded reduced (or refused), never at full size.
TEST_F(SealImageTest, ReadingIsBounded)
{
    const QString fifo = path(QStringLiteral("fifo.png"));
    // mkfifo creates a named pipe. Opening it to read would block until a writer appears, so the
    // loader must refuse it by its file type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString file;
        DecodedImage::Failure failure;
    };
    QFile big(path(QStringLiteral("big.png")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kMaxImageFileBytes + 1)); // sparse: no disk used
    big.close();
    // The FIFO and the /dev/zero device are not regular files, and the sparse file is one byte
    // over kMaxImageFileBytes. Each must fail in decodeImageFile with a non-empty reason, and in
    // both loaders with the read-failure message.
    for (const Case &c : {Case{fifo, DecodedImage::Failure::NotRegularFile},
                          Case{QStringLiteral("/dev/zero"), DecodedImage::Failure::NotRegularFile},
                          Case{big.fileName(), DecodedImage::Failure::TooLarge}}) {
        SCOPED_TRACE(c.file.toStdString());
        const DecodedImage decoded = decodeImageFile(c.file);
        EXPECT_EQ(decoded.failure, c.failure);
        EXPECT_FALSE(decodeFailureText(decoded.failure).isEmpty());
        std::optional<QImage> image;
        EXPECT_EQ(loadLogged(c.file, &image), QStringList{QStringLiteral("无法读取图像文件: ") + c.file});
        EXPECT_FALSE(image);
        EXPECT_FALSE(loadPreviewImage(c.file));
    }

    // 15000 × 15000 is 225 million pixels, yet originalSize must still report the header's
    // dimensions.
    const QString huge = writeBytes(QStringLiteral("huge.png"), hugeBlackPng(15000, 15000));
    const DecodedImage decoded = decodeImageFile(huge);
    EXPECT_EQ(decoded.originalSize, QSize(15000, 15000));
    // Two outcomes are accepted: a decode reduced to at most kMaxDecodedSide a side with the
    // square shape kept, or a Decode failure. A full-size decode satisfies neither.
    if (decoded.failure == DecodedImage::Failure::None) {
        EXPECT_LE(std::max(decoded.image.width(), decoded.image.height()), kMaxDecodedSide);
        EXPECT_EQ(decoded.image.width(), decoded.image.height());
    } else {
        EXPECT_EQ(decoded.failure, DecodedImage::Failure::Decode);
    }
}

// The viewer scales a 5000x100 alpha image down to 4096 wide, keeping the aspect ratio: 100 × 4096
// / 5000 = 81.92, rounded to 82.
TEST_F(SealImageTest, ViewerCapsAlphaImagesOnly)
{
    QImage wide(5000, 100, QImage::Format_ARGB32);
    wide.fill(QColor(200, 0, 0, 255));
    const QString alphaFile = saveImage(QStringLiteral("wide.png"), wide, "PNG");
    const auto capped = loadPreviewImage(alphaFile);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), QSize(4096, 82));
    EXPECT_EQ(capped->format(), QImage::Format_ARGB32);

    QImage tall(100, 5000, QImage::Format_ARGB32);
    tall.fill(QColor(200, 0, 0, 100));
    // The cap applies to the longer side on either axis, and to partly transparent pixels too, so
    // 100x5000 gives 82x4096.
    const auto cappedTall = loadPreviewImage(saveImage(QStringLiteral("tall.png"), tall, "PNG"));
    ASSERT_TRUE(cappedTall);
    EXPECT_EQ(cappedTall->size(), QSize(82, 4096));

    // The engine keeps the full size.
    const auto full = loadQuietly(alphaFile);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), QSize(5000, 100));

    QImage opaque(5000, 100, QImage::Format_RGB32);
    opaque.fill(QColor(0, 0, 200));
    const auto uncapped = loadPreviewImage(saveImage(QStringLiteral("wide-opaque.png"), opaque, "PNG"));
    ASSERT_TRUE(uncapped);
    // An opaque PNG of the same size comes back at full size as RGB32.
    EXPECT_EQ(uncapped->size(), QSize(5000, 100));
    EXPECT_EQ(uncapped->format(), QImage::Format_RGB32);
}

// A channel value v sits at v / 255 × 63 in a 64-step cube, and colours are interpolated between
// entries. The cases expect entries of 60 or more in every channel to be transparent and lower
// ones opaque: 250 sits at 61.76 and 230 at 56.82, so both neighbours agree.
TEST(ColourCube, NearWhiteBecomesTransparent)
{
    struct Case {
        QRgb input;
        int minAlpha;
        int maxAlpha;
    };
    // (242, 241, 240) sits between 59 and 60 in each channel, so like grey 241 it comes out partly
    // transparent. Blue 200 sits at 49.4, far below.
    const std::vector<Case> cases = {
        {qRgb(255, 255, 255), 0, 0},
        {qRgb(250, 250, 250), 0, 0},     // between entries 61 and 62: both transparent
        {qRgb(245, 245, 245), 0, 0},     // 60.5: entries 60 and 61
        {qRgb(230, 230, 230), 255, 255}, // between entries 56 and 57: both opaque
        {qRgb(241, 241, 241), 1, 254},   // 59.5: between entries 59 and 60
        {qRgb(242, 241, 240), 1, 254},
        {qRgb(255, 255, 200), 255, 255}, // blue far below the threshold
        {qRgb(200, 30, 40), 255, 255},
        {qRgb(0, 0, 0), 255, 255},
    };
    // All cases share one row, one pixel each. A single call covers them, and the output must keep
    // the size and become ARGB32.
    QImage image(int(cases.size()), 1, QImage::Format_RGB32);
    for (size_t i = 0; i < cases.size(); ++i)
        image.setPixel(int(i), 0, cases[i].input);
    const QImage result = makeWhiteBackgroundTransparent(image);
    ASSERT_EQ(result.size(), image.size());
    EXPECT_EQ(result.format(), QImage::Format_ARGB32);
    for (size_t i = 0; i < cases.size(); ++i) {
        const QRgb out = result.pixel(int(i), 0);
        SCOPED_TRACE(describe(cases[i].input) + " -> " + describe(out));
        EXPECT_GE(qAlpha(out), cases[i].minAlpha);
        EXPECT_LE(qAlpha(out), cases[i].maxAlpha);
        if (cases[i].minAlpha == 255) { // opaque colours keep their colour
            EXPECT_TRUE(near(out, cases[i].input, 1));
        }
    }
}

TEST(ColourCube, PartialTransparencyFollowsInterpolation)
{
    // A grey value v sits at f = v / 255 * 63 in every channel; only the
    // corner with all three indices at 60 is transparent, so alpha = 1 - t^3
    // with t = f - 59.
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(241, 241, 241));
    // 241 sits at 59.541, so t = 0.541 and t³ = 0.159. The expected alpha is round(0.841 × 255) =
    // 215, allowed to differ by 1.
    const double t = 241.0 / 255.0 * 63.0 - 59.0;
    const int expected = int(std::lround((1.0 - t * t * t) * 255.0));
    EXPECT_NEAR(qAlpha(makeWhiteBackgroundTransparent(image).pixel(0, 0)), expected, 1);
}

// Input alpha passes through the cube: a partly transparent red keeps alpha 100, and a fully
// transparent pixel stays 0. A null image gives a null image back.
TEST(ColourCube, KeepsInputAlphaAndNullImage)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 30, 40, 100));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    const QImage result = makeWhiteBackgroundTransparent(image);
    EXPECT_NEAR(qAlpha(result.pixel(0, 0)), 100, 1);
    EXPECT_EQ(qAlpha(result.pixel(1, 0)), 0);
    EXPECT_TRUE(makeWhiteBackgroundTransparent(QImage()).isNull());
}

} // namespace
