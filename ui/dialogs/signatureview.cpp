/*
 * Builds the handwritten-signature dialog: two size fields, a certificate combo, colour and
 * pen-size buttons, and a SignatureCanvas sized from the fields. Every user change goes through
 * saveSettings, which loadSettings mutes with m_loading while it fills the widgets. On confirm,
 * saveSignature redraws the strokes into a white image of the typed size, using the same
 * canvasScale as the canvas. It then reserves a new file in the documents seals folder, writes the
 * PNG and adds a Seal to the database, stopping with a message box at the first step that fails.
 */
#include "ui/dialogs/signatureview.h"

#include "engine/logformat.h"
#include "platform/folders.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "store/databasemanager.h"
#include "ui/dialogs/penbuttons.h"
#include "ui/dialogs/signaturecanvas.h"
#include "ui/widgets/consoleline.h"
#include "ui/widgets/greenbuttonstyle.h"
#include "ui/widgets/symbolicons.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

// Settings keys. loadSettings treats a missing or zero width, height or pen size as absent and
// uses the defaults below.
const QString kWidthKey = QStringLiteral("signatureWidth");
const QString kHeightKey = QStringLiteral("signatureHeight");
const QString kPenColorKey = QStringLiteral("signaturePenColor");
const QString kPenSizeKey = QStringLiteral("signaturePenSize");
const QString kCertificateKey = QStringLiteral("signatureCertificateId");

constexpr double kDefaultWidth = 168.0;  // px
constexpr double kDefaultHeight = 70.0;  // px
constexpr double kDefaultPenSize = 2.0;  // px
constexpr double kMaxSide = 5000.0;      // px; larger images are refused by the fields
constexpr qreal kPreferredScale = 3.0;   // canvas px per image px
// Canvas bounds in canvas pixels. canvasScale applies the upper bound last, so it wins when the
// two conflict.
constexpr QSizeF kMinCanvas{100, 50};
constexpr QSizeF kMaxCanvas{600, 300};

struct PenColor {
    const char *name;
    QColor color;
};
const PenColor kPenColors[] = {
    {"black", QColor(0, 0, 0)},
    {"red", QColor(255, 0, 0)},
    {"blue", QColor(0, 0, 255)},
    {"green", QColor(0, 160, 0)},
};
constexpr qreal kPenSizes[] = {1, 2, 3, 4};

// Packs red, green, blue and alpha as one byte each (0 to 255). The colour is converted to RGB
// first, so colours in other specs are stored the same way.
QByteArray colorBytes(const QColor &color)
{
    const QColor rgb = color.toRgb();
    QByteArray bytes;
    bytes.append(char(rgb.red())).append(char(rgb.green())).append(char(rgb.blue())).append(char(rgb.alpha()));
    return bytes;
}

QColor colorFromBytes(const QByteArray &bytes)
{
    // An absent setting reads as an empty array, so a missing colour becomes black, as does data
    // of any other length.
    if (bytes.size() != 4)
        return Qt::black;
    // Casting through unsigned char keeps bytes above 127 from turning negative.
    const auto byte = [&](int i) { return int(static_cast<unsigned char>(bytes.at(i))); };
    return QColor(byte(0), byte(1), byte(2), byte(3));
}

QDoubleSpinBox *makeSizeField(QWidget *parent, const QString &objectName)
{
    auto *field = new QDoubleSpinBox(parent);
    field->setObjectName(objectName);
    field->setDecimals(0);
    // The lower bound of 1 keeps canvasScale away from a zero side. The spin box clamps
    // out-of-range values, such as a stored 9000.
    field->setRange(1, kMaxSide);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(70);
    return field;
}

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setMinimumWidth(64);
    return label;
}

// A free file name for second `t`: "signature_<t>.png", or
// "signature_<t>_<n>.png" when two signatures are saved within one second,
// created empty and exclusively so no other signature's file is replaced.
QString createSignatureFile(const QString &folder, qint64 t, QFile &file)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("signature_%1.png").arg(t)
                                    : QStringLiteral("signature_%1_%2.png").arg(t).arg(n);
        const QString path = folder + QLatin1Char('/') + name;
        file.setFileName(path);
        // NewOnly makes open fail when the file already exists, so checking a name and creating
        // the file happen in one step. On success the caller receives the open, empty file.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Both of these exits return with the file closed, and saveSignature reports that through
        // isOpen and errorString. The count of 1000 ends the search when every name is taken.
        if (!QFile::exists(path) || n >= 1000)
            return path; // a failure other than "taken": reported by the caller
    }
}

} // namespace

SignatureView::SignatureView(QWidget *parent)
    : SheetDialog(QStringLiteral("signatureView"), QStringLiteral("手写签名"), parent),
      m_width(makeSizeField(this, QStringLiteral("widthSpin"))),
      m_height(makeSizeField(this, QStringLiteral("heightSpin"))), m_certificate(new QComboBox(this)),
      m_canvasFrame(new QFrame(this)), m_canvas(new SignatureCanvas(m_canvasFrame))
{
    auto *closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), QColor(142, 142, 147)));
    closeButton->setIconSize(QSize(24, 24));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(QStringLiteral("关闭"));
    auto *header = new QHBoxLayout;
    header->addWidget(makeHeading(QStringLiteral("手写签名")));
    header->addStretch(1);
    header->addWidget(closeButton);

    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(rowLabel(QStringLiteral("宽度:"), this));
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(new QLabel(QStringLiteral("px"), this));
    sizeRow->addSpacing(16);
    sizeRow->addWidget(new QLabel(QStringLiteral("高度:"), this));
    sizeRow->addWidget(m_height);
    sizeRow->addWidget(new QLabel(QStringLiteral("px"), this));
    sizeRow->addStretch(1);

    m_certificate->setObjectName(QStringLiteral("certificateCombo"));
    // Item 0 carries id 0, meaning no certificate. loadSettings selects it for an absent setting,
    // because a missing value reads as 0.
    m_certificate->addItem(QStringLiteral("不绑定证书"), QVariant::fromValue<qint64>(0));
    // The certificate list is read from the database only here, so certificates added later appear
    // only in a new dialog.
    for (const Certificate &certificate : DatabaseManager::shared().getAllCertificates())
        m_certificate->addItem(certificate.name, QVariant::fromValue<qint64>(certificate.id));
    // Shown when loadSettings finds no item for the stored id (index -1). m_certificateId still
    // holds that id and saves it back.
    m_certificate->setPlaceholderText(QStringLiteral("未知证书"));
    m_certificate->setMinimumWidth(200);
    auto *certificateRow = new QHBoxLayout;
    certificateRow->addWidget(rowLabel(QStringLiteral("数字签名:"), this));
    certificateRow->addWidget(m_certificate);
    certificateRow->addStretch(1);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(rowLabel(QStringLiteral("颜色"), this));
    for (const PenColor &pen : kPenColors) {
        auto *button = new ColorButton(pen.color, QString::fromLatin1(pen.name), this);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            setPenColor(button->color());
            saveSettings();
        });
        m_colorButtons.append(button);
        colorRow->addWidget(button);
    }
    colorRow->addStretch(1);

    auto *penRow = new QHBoxLayout;
    penRow->addWidget(rowLabel(QStringLiteral("笔刷大小"), this));
    for (qreal size : kPenSizes) {
        auto *button = new PenSizeButton(size, this);
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            setPenSize(button->penSize());
            saveSettings();
        });
        m_penButtons.append(button);
        penRow->addWidget(button);
    }
    penRow->addStretch(1);

    m_canvasFrame->setObjectName(QStringLiteral("canvasFrame"));
    m_canvasFrame->setStyleSheet(QStringLiteral("QFrame#canvasFrame { background: white; border: 1px solid gray; }"));
    auto *frameLayout = new QVBoxLayout(m_canvasFrame);
    // The 1 px margin keeps the canvas from covering the frame's 1 px grey border.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(m_canvas);

    QPushButton *clearButton = makeButton(QStringLiteral("clearButton"), QStringLiteral("清除"));
    QPushButton *confirmButton = makeButton(QStringLiteral("confirmButton"), QStringLiteral("确定"));
    GreenButtonStyle::apply(confirmButton);
    QHBoxLayout *buttons = makeButtonRow({clearButton, confirmButton});

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // the dialog follows the canvas
    layout->addLayout(header);
    layout->addLayout(sizeRow);
    layout->addLayout(certificateRow);
    layout->addLayout(colorRow);
    layout->addLayout(penRow);
    layout->addWidget(m_canvasFrame, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);

    connect(closeButton, &QToolButton::clicked, this, &SignatureView::reject);
    connect(clearButton, &QPushButton::clicked, m_canvas, &SignatureCanvas::clear);
    connect(confirmButton, &QPushButton::clicked, this, &SignatureView::saveSignature);
    // A size change resizes the canvas, and with it the fixed-size dialog, and then stores the new
    // size.
    for (QDoubleSpinBox *field : {m_width, m_height}) {
        connect(field, &QDoubleSpinBox::valueChanged, this, [this] {
            updateCanvasSize();
            saveSettings();
        });
    }
    // activated fires only on a user choice, not on setCurrentIndex, so the selection made in
    // loadSettings leaves m_certificateId as it was read.
    connect(m_certificate, &QComboBox::activated, this, [this](int index) {
        m_certificateId = m_certificate->itemData(index).toLongLong();
        saveSettings();
    });

    // Runs after every connection, so the field signals reach updateCanvasSize while saveSettings
    // stays muted.
    loadSettings();
}

// Example: 168 x 70 gives max(3, 0.60, 0.71) = 3, then min(3, 3.57, 4.29) = 3, for a 504 x 210
// canvas. 400 x 100 is capped at 1.5 (600 x 150), and 10 x 10 is raised to 10 (100 x 100). For
// 5000 x 1 the maximum wins: 50 becomes 0.12.
qreal SignatureView::canvasScale(const QSizeF &imageSize)
{
    // A side of zero or less would otherwise be divided by below.
    if (imageSize.isEmpty())
        return kPreferredScale;
    // Small images grow until both sides reach their minimum, large ones
    // shrink until both fit the maximum; the aspect is always kept.
    qreal scale = std::max({kPreferredScale, kMinCanvas.width() / imageSize.width(),
                            kMinCanvas.height() / imageSize.height()});
    scale = std::min({scale, kMaxCanvas.width() / imageSize.width(), kMaxCanvas.height() / imageSize.height()});
    return scale;
}

void SignatureView::updateCanvasSize()
{
    const QSizeF image(m_width->value(), m_height->value());
    const qreal scale = canvasScale(image);
    // Each side is rounded on its own and kept at least 1 px. For 5000 x 1 at a scale of 0.12, the
    // width is 600 and the height rounds to 0, which becomes 1.
    m_canvas->setFixedSize(std::max(1, int(std::lround(image.width() * scale))),
                           std::max(1, int(std::lround(image.height() * scale))));
}

void SignatureView::setPenColor(const QColor &color)
{
    // Highlighting uses exact QColor equality, so a stored colour outside kPenColors reaches the
    // canvas with no button selected.
    m_canvas->setPenColor(color);
    for (ColorButton *button : m_colorButtons)
        button->setSelected(button->color() == color);
}

void SignatureView::setPenSize(qreal size)
{
    m_canvas->setPenSize(size);
    for (PenSizeButton *button : m_penButtons)
        button->setSelected(button->penSize() == size);
}

void SignatureView::loadSettings()
{
    // Each setter below may emit a signal that reaches saveSettings. Without this flag, the first
    // setValue would write the partly loaded state, such as the canvas's current pen, over the
    // stored values.
    m_loading = true;
    double width = Settings::value(kWidthKey).toDouble();
    double height = Settings::value(kHeightKey).toDouble();
    // An absent key reads as 0 and takes the default. The fields cannot hold 0, because their
    // minimum is 1.
    m_width->setValue(width == 0 ? kDefaultWidth : width);
    m_height->setValue(height == 0 ? kDefaultHeight : height);
    m_certificateId = Settings::value(kCertificateKey).toLongLong();
    m_certificate->setCurrentIndex(m_certificate->findData(QVariant::fromValue<qint64>(m_certificateId)));
    setPenColor(colorFromBytes(Settings::value(kPenColorKey).toByteArray()));
    const double penSize = Settings::value(kPenSizeKey).toDouble();
    setPenSize(penSize > 0 ? penSize : kDefaultPenSize);
    // Called directly, because setValue emits nothing when the value is unchanged, and the canvas
    // would then stay at its initial size.
    updateCanvasSize();
    m_loading = false;
}

void SignatureView::saveSettings()
{
    if (m_loading)
        return;
    // All five values are taken from the widgets and the canvas, so any single change stores the
    // whole current state.
    Settings::setValue(kWidthKey, m_width->value());
    Settings::setValue(kHeightKey, m_height->value());
    Settings::setValue(kCertificateKey, m_certificateId);
    Settings::setValue(kPenSizeKey, m_canvas->penSize());
    Settings::setValue(kPenColorKey, colorBytes(m_canvas->penColor()));
}

void SignatureView::reject()
{
    // The close button and Esc both come here, so the choices are stored on every close without a
    // seal.
    saveSettings();
    SheetDialog::reject();
}

void SignatureView::showFailure(const QString &message)
{
    MessageBoxes::show(message, QString(), {QStringLiteral("确定")});
}

void SignatureView::saveSignature()
{
    const auto log = [](const QString &line) { ConsoleLine::print(QStringLiteral("saveSignature: ") + line); };
    log(QStringLiteral("开始保存手写签名"));
    const QList<QPointF> points = m_canvas->points();
    if (points.isEmpty()) {
        log(QStringLiteral("没有手写内容，取消保存"));
        MessageBoxes::show(QStringLiteral("请先手写签名"), QString(), {QStringLiteral("确定")});
        return;
    }
    const double actualWidth = m_width->value();
    const double actualHeight = m_height->value();
    log(QStringLiteral("手写点数: %1").arg(points.size()));
    log(QStringLiteral("实际尺寸: ") + logNumber(actualWidth) + QStringLiteral(" x ") + logNumber(actualHeight));

    // The image uses the whole-pixel part of each side, while the seal below records the field
    // values unchanged.
    const int width = int(std::trunc(actualWidth));
    const int height = int(std::trunc(actualHeight));
    QImage image;
    // A side of zero leaves the image null, so the next check reports it like an allocation
    // failure.
    if (width > 0 && height > 0)
        image = QImage(width, height, QImage::Format_ARGB32);
    if (image.isNull()) {
        log(QStringLiteral("错误 - 无法创建 Bitmap"));
        showFailure(QStringLiteral("保存失败，无法创建图片"));
        return;
    }
    // ARGB32 starts with undefined content, so the image is made opaque white before drawing.
    image.fill(Qt::white);
    {
        // The painter is scoped so that it ends before the image is encoded. The scale comes from
        // the same field values the canvas was sized with, so the strokes keep their positions.
        QPainter painter;
        if (!painter.begin(&image)) {
            log(QStringLiteral("错误 - 无法创建图形上下文"));
            showFailure(QStringLiteral("保存失败，无法创建图形上下文"));
            return;
        }
        SignatureCanvas::drawStrokes(painter, points, m_canvas->penColor(), m_canvas->penSize(),
                                     canvasScale(QSizeF(actualWidth, actualHeight)));
    }

    const auto finished = [&] { log(QStringLiteral("保存过程结束")); };
    const QString folder = Folders::documents() + QStringLiteral("/seals");
    log(QStringLiteral("印章目录: ") + folder);
    std::error_code error;
    // This error_code overload reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) {
        const QString description = QString::fromLocal8Bit(error.message().c_str());
        log(QStringLiteral("错误 - ") + description);
        showFailure(QStringLiteral("保存失败: ") + description);
        return finished();
    }
    log(QStringLiteral("印章目录创建成功"));

    // Whole seconds. The value names the file and the seal and becomes the seal's added time.
    const qint64 t = QDateTime::currentSecsSinceEpoch();
    QFile file;
    const QString path = createSignatureFile(folder, t, file);
    log(QStringLiteral("保存路径: ") + path);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, so the file receives only complete data. The reserved
    // empty file is removed if encoding fails.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        log(QStringLiteral("错误 - 无法创建PNG数据"));
        showFailure(QStringLiteral("保存失败，无法创建PNG数据"));
        if (file.isOpen()) {
            file.close();
            file.remove();
        }
        return finished();
    }
    log(QStringLiteral("PNG数据创建成功，大小: %1").arg(png.size()));
    // A short write or a failed flush counts as a failure. The partial file is removed so its name
    // is free again.
    if (!file.isOpen() || file.write(png) != png.size() || !file.flush()) {
        const QString description = file.errorString();
        log(QStringLiteral("错误 - ") + description);
        showFailure(QStringLiteral("保存失败: ") + description);
        if (file.isOpen()) {
            file.close();
            file.remove();
        }
        return finished();
    }
    file.close();
    log(QStringLiteral("PNG文件保存成功"));

    Seal seal;
    seal.name = QStringLiteral("手写签名_%1").arg(t);
    seal.path = path;
    seal.addedTime = t;
    seal.width = actualWidth;
    seal.height = actualHeight;
    seal.certificateId = m_certificateId;
    log(QStringLiteral("创建Seal对象，name: ") + seal.name + QStringLiteral(", path: ") + seal.path);
    const int64_t id = DatabaseManager::shared().addSeal(seal);
    log(QStringLiteral("印章保存到数据库，ID: %1").arg(id));
    // Only a positive id counts as stored. The PNG already written stays in the folder in this
    // case.
    if (id <= 0) {
        showFailure(QStringLiteral("保存失败，无法添加到数据库"));
        return finished();
    }
    MessageBoxes::show(QStringLiteral("手写签名已保存到印章库"), QString(), {QStringLiteral("确定")});
    log(QStringLiteral("调用onComplete回调"));
    // completed() is emitted before accept, while the dialog is still open.
    saveSettings();
    emit completed();
    log(QStringLiteral("关闭窗口"));
    accept();
    finished();
}
