/*
 * Maps symbol names to icons. A fixed table pairs each name with a freedesktop theme name or an
 * empty string. icon() returns the theme's icon when one exists and otherwise the shipped SVG
 * drawn by InkIconEngine. The engine loads the SVG from the Qt resource, turns it into
 * single-colour ink, and caches the pixmaps by pixel size and colour. ensureResources runs the
 * resource initialiser once before a resource path is built.
 */
#include "ui/widgets/symbolicons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// The drawings live in the UI library, a static library: referencing the
// resource's initialiser keeps the linker from dropping it.
static void ensureResources()
{
    // The static local is initialised once, even with concurrent callers, so the initialiser runs
    // one time.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    (void)loaded;
}

namespace {

struct SymbolEntry {
    const char *symbol;
    const char *themeName; // "" = no freedesktop name fits
};

// Theme names come from the freedesktop icon naming conventions where one
// means the same thing; the tick marks, the seal and the cross-page seal
// have none, so they always use the shipped drawing.
constexpr SymbolEntry kSymbols[] = {
    {"arrow.left.and.right", "zoom-fit-width"},
    {"arrow.up.circle", "system-software-update"},
    {"book", "help-contents"},
    {"checkmark.circle.fill", ""},
    {"chevron.right", "go-next"},
    {"circle", ""},
    {"doc.fill", "application-pdf"},
    {"doc.on.doc", ""},
    {"doc.text.fill", "x-office-document"},
    {"ellipsis.circle", "open-menu"},
    {"folder.open", "document-open"},
    {"globe", "web-browser"},
    {"hammer", "document-new"},
    {"location", "go-jump"},
    {"lock", "changes-prevent"},
    {"minus.magnifyingglass", "zoom-out"},
    {"pencil", "document-edit"},
    {"photo", "image-x-generic"},
    {"plus", "list-add"},
    {"plus.magnifyingglass", "zoom-in"},
    {"seal.fill", ""},
    {"shield", "security-high"},
    {"square.and.arrow.down", "document-save"},
    {"star.fill", ""},
    {"trash", "edit-delete"},
    {"vpn.key", "dialog-password"},
    {"xmark", "window-close"},
    {"xmark.circle", "process-stop"},
    {"xmark.circle.fill", ""},
};

const SymbolEntry *findSymbol(const QString &symbol)
{
    // A linear scan over the table. An unknown name gives nullptr.
    for (const SymbolEntry &entry : kSymbols) {
        if (symbol == QLatin1String(entry.symbol))
            return &entry;
    }
    return nullptr;
}

QString resourcePath(const QString &symbol)
{
    ensureResources();
    return QStringLiteral(":/symbols/") + symbol + QStringLiteral(".svg");
}

// Renders a shipped drawing as ink of one colour: the drawing's darkness
// (black = full ink, white = none) times its coverage becomes the alpha of
// `color`, so white cut-outs turn into holes.
QImage renderInk(QSvgRenderer &renderer, const QSize &pixelSize, const QColor &color)
{
    // The image starts transparent, so pixels the SVG leaves untouched keep alpha 0 and are
    // skipped below.
    QImage image(pixelSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixelSize)));
    }
    const QRgb ink = color.rgb();
    const int inkAlpha = color.alpha();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            const int darkness = 255 - qGray(pixel);
            // The integer steps run in order. For alpha 255, grey 127 (darkness 128) and ink alpha
            // 102: 255*128/255 = 128, then 128*102/255 = 51.
            const int coverage = alpha * darkness / 255 * inkAlpha / 255;
            // The ink's RGB replaces the pixel's colour; only the computed alpha carries the
            // shape.
            line[x] = qRgba(qRed(ink), qGreen(ink), qBlue(ink), coverage);
        }
    }
    return image;
}

// Draws a shipped symbol at any size, in a fixed colour or in the
// application palette's text colour of the requested mode.
class InkIconEngine : public QIconEngine {
public:
    InkIconEngine(const QString &symbol, const QColor &color) : m_symbol(symbol), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Without a paint device the ratio 1.0 is used.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pix = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, pix);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // For example, 16×16 at scale 1.5 gives 24×24. Each side is at least 1 px, so a zero size
        // still renders.
        const QSize pixelSize(std::max(1, int(std::lround(size.width() * scale))),
                              std::max(1, int(std::lround(size.height() * scale))));
        const QColor color = colorFor(mode);
        // The colour is part of the key, so a palette change or another mode makes a new entry
        // instead of returning a stale pixmap.
        const QString key = QStringLiteral("%1x%2:%3").arg(pixelSize.width()).arg(pixelSize.height()).arg(color.rgba());
        auto cached = m_cache.constFind(key);
        if (cached != m_cache.constEnd())
            return *cached;
        QSvgRenderer renderer(resourcePath(m_symbol));
        QPixmap pixmap = QPixmap::fromImage(renderInk(renderer, pixelSize, color));
        // With the ratio set, a 24×24 pixmap at 1.5 draws at 16×16 logical size.
        pixmap.setDevicePixelRatio(scale);
        m_cache.insert(key, pixmap);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // Symbols are square: 32×16 gives 16×16.
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    // The clone starts with an empty cache.
    QIconEngine *clone() const override { return new InkIconEngine(m_symbol, m_color); }
    QString key() const override { return QStringLiteral("TessaroInk"); }
    QString iconName() override { return m_symbol; }
    bool isNull() override { return false; }

private:
    QColor colorFor(QIcon::Mode mode) const
    {
        // A fixed colour is faded for Disabled: alpha 1.0 becomes 0.4. Other modes keep it
        // unchanged.
        if (m_color.isValid()) {
            QColor color = m_color;
            if (mode == QIcon::Disabled)
                color.setAlphaF(color.alphaF() * 0.4f);
            return color;
        }
        // Read at each call, so later palette changes give new colours and new cache keys.
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected:
            return palette.color(QPalette::Active, QPalette::HighlightedText);
        default:
            return palette.color(QPalette::Active, QPalette::WindowText);
        }
    }

    QString m_symbol;
    QColor m_color; // invalid: follow the palette
    QHash<QString, QPixmap> m_cache;
};

} // namespace

namespace SymbolIcons {

QStringList symbolNames()
{
    QStringList names;
    for (const SymbolEntry &entry : kSymbols)
        names.append(QString::fromLatin1(entry.symbol));
    // Sorted here, so the order of the table does not matter to callers.
    names.sort();
    return names;
}

QString themeName(const QString &symbol)
{
    const SymbolEntry *entry = findSymbol(symbol);
    // An unknown name gives a null string; a known name without a theme name gives an empty one.
    return entry ? QString::fromLatin1(entry->themeName) : QString();
}

QIcon icon(const QString &symbol)
{
    const SymbolEntry *entry = findSymbol(symbol);
    if (!entry)
        return {};
    QIcon shipped(new InkIconEngine(symbol, QColor()));
    const QString name = QString::fromLatin1(entry->themeName);
    // Symbols with an empty theme name, or whose name the theme lacks, always use the shipped
    // drawing.
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return shipped;
    // The shipped icon stays the fallback inside the theme icon.
    return QIcon::fromTheme(name, shipped);
}

QIcon icon(const QString &symbol, const QColor &color)
{
    if (!findSymbol(symbol))
        return {};
    // An invalid colour becomes black, so this overload never follows the palette the way
    // icon(symbol) does.
    return QIcon(new InkIconEngine(symbol, color.isValid() ? color : QColor(Qt::black)));
}

} // namespace SymbolIcons
