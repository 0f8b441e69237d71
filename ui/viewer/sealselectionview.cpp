/*
 * Builds the seal picker dialog: a header with a title and a close button, then a QListWidget with
 * one row widget per seal, built by makeRow in the order of m_seals. Row widgets let mouse events
 * pass through, so a click reaches the list item. That item's row index goes to choose, which maps
 * it back to m_seals, calls the callback and accepts the dialog. The close button rejects without
 * calling the callback. Pictures come from the shared image cache, and certificate names are read
 * from the database while the rows are built.
 */
#include "ui/viewer/sealselectionview.h"

#include "store/databasemanager.h"
#include "ui/viewer/sealimagecache.h"
#include "ui/widgets/boldlabel.h"
#include "ui/widgets/symbolicons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Side of a row's picture square, in logical pixels.
constexpr int kPicture = 50;

QLabel *badge(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 3px;"
                                        " padding: 1px 5px; font-size: 11px; }")
                             .arg(colour.name()));
    return label;
}

QPixmap picture(const Seal &seal, double devicePixelRatio)
{
    // The pixmap is sized in device pixels and tagged with the ratio, so painting uses logical
    // coordinates.
    QPixmap pixmap(QSize(kPicture, kPicture) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0.5, 0.5, kPicture - 1, kPicture - 1);
    // The thumbnail is requested in device pixels, leaving a 3 px margin. At ratio 2, side = 44 ×
    // 2 = 88 device pixels, which shows as at most 44 logical pixels centred in the 50 px frame.
    const int side = int((kPicture - 6) * devicePixelRatio);
    QImage image = SealImageCache::shared().thumbnail(seal.path, QSize(side, side));
    // An unreadable seal gets a blue star filling the whole square and no frame.
    if (image.isNull()) {
        SymbolIcons::icon(QStringLiteral("star.fill"), QColor(0, 122, 255)).paint(&painter, QRect(0, 0, kPicture, kPicture));
        return pixmap;
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(128, 128, 128, 77), 1));
    painter.drawRoundedRect(frame, 6, 6);
    image.setDevicePixelRatio(devicePixelRatio);
    const QSizeF shown = image.deviceIndependentSize();
    painter.drawImage(QPointF((kPicture - shown.width()) / 2, (kPicture - shown.height()) / 2), image);
    return pixmap;
}

QString wholeNumber(double value)
{
    // Values that are not finite or fall outside the range of long long show as "?".
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18)
        return QStringLiteral("?");
    // The fraction is cut toward zero: 124.9 gives "124" and -3.7 gives "-3".
    return QString::number(static_cast<long long>(std::trunc(value)));
}

} // namespace

SealSelectionView::SealSelectionView(const QList<Seal> &seals, std::function<void(const Seal &)> onSealSelected,
                                     QWidget *parent)
    : QDialog(parent), m_seals(seals), m_onSealSelected(std::move(onSealSelected)), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("sealSelectionView"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("选择印章"));
    resize(420, 480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 12, 12);
    QLabel *title = boldLabel(QStringLiteral("选择印章"), header, 1.15);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("sealSelectionClose"));
    close->setIcon(SymbolIcons::icon(QStringLiteral("xmark"), QColor(142, 142, 147)));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    headerLayout->addWidget(title);
    headerLayout->addStretch();
    headerLayout->addWidget(close);
    layout->addWidget(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    m_list->setObjectName(QStringLiteral("sealSelectionList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows never look selected, but itemClicked is still emitted.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (const Seal &seal : m_seals) {
        auto *row = new QListWidgetItem(m_list);
        QWidget *widget = makeRow(seal);
        // The list item takes its height from the row widget so the widget is not clipped.
        row->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(row, widget);
    }
    // List rows are added in the same order as m_seals, so the clicked row's index is also the
    // seal's index.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    layout->addWidget(m_list, 1);
}

QString SealSelectionView::sizeText(const Seal &seal)
{
    return QStringLiteral("尺寸: %1x%2").arg(wholeNumber(seal.width), wholeNumber(seal.height));
}

QWidget *SealSelectionView::makeRow(const Seal &seal)
{
    auto *row = new QWidget;
    // Without this, the row's labels would take the clicks and the list would never emit
    // itemClicked.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);

    auto *image = new QLabel(row);
    image->setFixedSize(kPicture, kPicture);
    // The picture is rendered at the dialog's device pixel ratio, because the row has no parent
    // yet.
    image->setPixmap(picture(seal, devicePixelRatioF()));
    layout->addWidget(image);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    text->addStretch(1);
    auto *name = new QLabel(seal.name, row);
    name->setObjectName(QStringLiteral("sealName"));
    text->addWidget(name);

    // The badge line is added only when at least one batch flag is set.
    if (seal.batchSeal || seal.continuousBatchSeal) {
        auto *badges = new QHBoxLayout;
        badges->setSpacing(4);
        if (seal.batchSeal)
            badges->addWidget(badge(QStringLiteral("批量章"), QColor(0, 122, 255), row));
        if (seal.continuousBatchSeal)
            badges->addWidget(badge(QStringLiteral("批量骑缝章"), QColor(255, 149, 0), row));
        badges->addStretch();
        text->addLayout(badges);
    }
    QFont caption = row->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    // A certificate line appears only for an id above 0. It is green with the name when the lookup
    // finds the certificate, and red with "未知" when it returns nothing.
    if (seal.certificateId > 0) {
        const std::optional<Certificate> certificate =
            DatabaseManager::shared().getCertificateById(seal.certificateId);
        auto *line = new QLabel(certificate ? QStringLiteral("证书: ") + certificate->name
                                            : QStringLiteral("证书: 未知"),
                                row);
        line->setObjectName(QStringLiteral("sealCertificate"));
        line->setFont(caption);
        line->setStyleSheet(certificate ? QStringLiteral("color: #1e8e3e;") : QStringLiteral("color: #d93025;"));
        text->addWidget(line);
    }
    auto *size = new QLabel(sizeText(seal), row);
    size->setObjectName(QStringLiteral("sealSize"));
    size->setFont(caption);
    size->setForegroundRole(QPalette::PlaceholderText);
    text->addWidget(size);
    text->addStretch(1);
    layout->addLayout(text, 1);

    auto *chevron = new QLabel(row);
    chevron->setPixmap(SymbolIcons::icon(QStringLiteral("chevron.right"), QColor(142, 142, 147)).pixmap(16, 16));
    layout->addWidget(chevron);
    return row;
}

void SealSelectionView::choose(int row)
{
    // Rows outside m_seals are ignored, and the dialog stays open.
    if (row < 0 || row >= m_seals.size())
        return;
    const Seal seal = m_seals.at(row);
    // The callback runs while the dialog is still open; accept closes it afterwards.
    if (m_onSealSelected)
        m_onSealSelected(seal);
    accept();
}
