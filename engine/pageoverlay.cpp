/*
 * Builds the overlay for each page and the objects that pages share. PageOverlay collects resource
 * additions and display-space operators, and drawImage composes them from an image and a graphics
 * state. finish() asks OverlayDocument how the original content ends and then chooses closing Q's
 * or a form XObject. It installs a resources copy and rebuilds /Contents as the opening stream,
 * the original streams, and one stream with the closing and the overlay under the displayToUser
 * matrix. OverlayDocument keeps graphics states, resource copies, content streams and content
 * endings in hashes keyed by what makes them equal, so repeated pages reuse the same objects.
 */
#include "engine/pageoverlay.h"

#include "engine/contentcheck.h"
#include "engine/pdfio.h"

#include <qpdf/QPDF.hh>

#include <charconv>
#include <cmath>

namespace {

// Graphics states are told apart by blend mode and alpha to four decimals
// (the precision they are written with).
quint64 blendKey(OverlayBlend blend, double alpha)
{
    // The blend goes in bit 32 and alpha in ten-thousandths below it; alpha is clamped before
    // this, so the low part is 0..10000. Multiply at 0.5 gives (1 << 32) | 5000, and alphas closer
    // than 0.00005 share a key.
    return (quint64(blend == OverlayBlend::Multiply) << 32) | quint64(std::lround(alpha * 10000.0));
}

// Appends `value` as a PDF number: fixed notation, at most four decimals,
// no trailing zeros, "0" for anything not finite. Called for every number
// of every overlay, so it goes through neither a locale nor the heap.
void appendNumber(QByteArray &out, double value)
{
    char buffer[64];
    if (!std::isfinite(value)) {
        out.append('0');
        return;
    }
    // Below 1e9 the scaled value stays under 1e13, so it fits a long long and the integer part
    // fits the 24 bytes given to to_chars.
    if (std::fabs(value) < 1e9) {
        // Four decimals from an integer count of ten-thousandths: several
        // times faster than formatting the double, and overlays hold many.
        long long scaled = std::llround(value * 10000.0);
        // Rounding first makes tiny values such as -0.00004 come out as "0", never "-0".
        if (scaled == 0) {
            out.append('0');
            return;
        }
        char *p = buffer;
        if (scaled < 0) {
            *p++ = '-';
            scaled = -scaled;
        }
        p = std::to_chars(p, buffer + 24, scaled / 10000).ptr;
        int fraction = int(scaled % 10000);
        // Trailing zeros are dropped and digits counts what remains, so leading zeros survive:
        // 12.5 gives 12 and 5000, trimmed to 5 with one digit, "12.5"; 0.05 gives 0 and 500,
        // trimmed to 5 with two digits written "05", so "0.05".
        if (fraction != 0) {
            *p++ = '.';
            int digits = 4;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
            for (int i = digits - 1; i >= 0; --i) {
                p[i] = char('0' + fraction % 10);
                fraction /= 10;
            }
            p += digits;
        }
        out.append(buffer, qsizetype(p - buffer));
        return;
    }
    // Large values go through to_chars with four fixed decimals; trailing zeros and a bare point
    // are then stripped, and an empty result or "-0" becomes "0".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    if (error != std::errc()) {
        out.append('0');
        return;
    }
    const char *last = end;
    while (last > buffer && last[-1] == '0')
        --last;
    if (last > buffer && last[-1] == '.')
        --last;
    const qsizetype length = last - buffer;
    if (length == 0 || (length == 2 && buffer[0] == '-' && buffer[1] == '0'))
        out.append('0');
    else
        out.append(buffer, length);
}

void appendMatrix(QByteArray &out, const QTransform &t)
{
    // Six numbers in PDF matrix order a b c d e f, separated by spaces, with no space after the
    // last, ready for a following " cm".
    for (double value : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx()}) {
        appendNumber(out, value);
        out.append(' ');
    }
    appendNumber(out, t.dy());
}

// "12 0" for an object, as a key part.
void appendObjectKey(QByteArray &out, const QPDFObjectHandle &object)
{
    // Object number and generation in decimal, which tells indirect objects apart in the cache
    // keys.
    const QPDFObjGen id = object.getObjGen();
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, id.getObj());
    out.append(buffer, qsizetype(result.ptr - buffer)).append(' ');
    result = std::to_chars(buffer, buffer + sizeof buffer, id.getGen());
    out.append(buffer, qsizetype(result.ptr - buffer));
}

// Adds `additions` to the direct resources dictionary `resources`, making
// indirect (possibly shared) category dictionaries private first.
void addTo(QPDFObjectHandle resources, const QList<OverlayResource> &additions)
{
    // A missing or non-dictionary category gets a new dictionary, and an indirect one is replaced
    // by a shallow copy so other holders of that object see no change; a name already in the
    // category is overwritten.
    for (const OverlayResource &addition : additions) {
        const std::string category = addition.category.toStdString();
        QPDFObjectHandle dict = resources.getKey(category);
        if (!dict.isDictionary()) {
            dict = QPDFObjectHandle::newDictionary();
            resources.replaceKey(category, dict);
        } else if (dict.isIndirect()) {
            dict = dict.shallowCopy();
            resources.replaceKey(category, dict);
        }
        dict.replaceKey(addition.name.toStdString(), addition.object);
    }
}

} // namespace

OverlayDocument::OverlayDocument(QPDF &pdf, RunLog &log) : m_pdf(pdf), m_images(pdf, log) {}

QPDFObjectHandle OverlayDocument::graphicsState(OverlayBlend blend, double alpha)
{
    // Clamped before the key is formed, so 1.7 and 1.0 share one state and the /ca written matches
    // the key.
    alpha = std::clamp(alpha, 0.0, 1.0);
    const quint64 key = blendKey(blend, alpha);
    auto found = m_states.constFind(key);
    if (found != m_states.constEnd())
        return found.value();
    QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
    state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
    state.replaceKey("/BM", QPDFObjectHandle::newName(blend == OverlayBlend::Multiply ? "/Multiply"
                                                                                       : "/Normal"));
    // At full alpha no /ca or /CA is written, which leaves the reader's default of 1.
    if (alpha < 1.0) {
        state.replaceKey("/ca", QPDFObjectHandle::newReal(alpha, 4));
        state.replaceKey("/CA", QPDFObjectHandle::newReal(alpha, 4));
    }
    // Made indirect so that every page's resources can refer to the one object cached under this
    // key.
    state = m_pdf.makeIndirectObject(state);
    m_states.insert(key, state);
    return state;
}

QPDFObjectHandle OverlayDocument::openingStream()
{
    // Created on first use and then kept, so every overlaid page lists the same stream first.
    if (!m_openingStream.isInitialized())
        m_openingStream = m_pdf.newStream(std::string("q\n"));
    return m_openingStream;
}

QPDFObjectHandle OverlayDocument::resourcesWith(QPDFObjectHandle original,
                                                const QList<OverlayResource> &additions)
{
    QByteArray key;
    key.reserve(128);
    // The key names an indirect original by object number and a direct one by its full text, so
    // equal direct dictionaries match; a non-dictionary original adds nothing. Each addition then
    // appends its category, name and object number in order, so the same additions in another
    // order make another copy.
    if (original.isIndirect()) {
        key.append("object ");
        appendObjectKey(key, original);
    } else if (original.isDictionary()) {
        key.append("direct ").append(original.unparse());
    }
    for (const OverlayResource &a : additions) {
        key.append('|').append(a.category).append(a.name).append('=');
        appendObjectKey(key, a.object);
    }
    auto found = m_resourceCopies.constFind(key);
    if (found != m_resourceCopies.constEnd())
        return found.value();
    // The copy starts as a shallow copy of the original, or as an empty dictionary when the
    // original is not one.
    QPDFObjectHandle copy = original.isDictionary() ? original.shallowCopy() : QPDFObjectHandle::newDictionary();
    addTo(copy, additions);
    copy = m_pdf.makeIndirectObject(copy);
    m_resourceCopies.insert(key, copy);
    return copy;
}

QPDFObjectHandle OverlayDocument::contentStream(const QByteArray &content)
{
    // Keyed by the uncompressed bytes, so pages with byte-identical closing and overlay text get
    // one stream, and compression runs once per distinct text.
    auto found = m_contentStreams.constFind(content);
    if (found != m_contentStreams.constEnd())
        return found.value();
    QPDFObjectHandle stream = m_pdf.newStream();
    stream.replaceStreamData(PdfIo::flateCompress(content).toStdString(),
                             QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    m_contentStreams.insert(content, stream);
    return stream;
}

ContentEnding OverlayDocument::contentEnding(const std::vector<QPDFObjectHandle> &contents)
{
    QString key;
    // The key lists each stream's object and generation followed by a comma, in order, so a check
    // is reused only for the same streams in the same order.
    for (const QPDFObjectHandle &stream : contents)
        key += QString::fromStdString(stream.getObjGen().unparse(' ')) + QLatin1Char(',');
    auto found = m_contentEndings.constFind(key);
    if (found != m_contentEndings.constEnd())
        return found.value();
    const ContentEnding ending = ContentCheck::endingOf(contents);
    m_contentEndings.insert(key, ending);
    return ending;
}

std::optional<QPDFObjectHandle> OverlayDocument::contentAsForm(const std::vector<QPDFObjectHandle> &contents,
                                                               QPDFObjectHandle resources, const QRectF &box)
{
    // Nothing is created when the streams cannot be decoded; finish() then falls back to wrapping
    // the page's streams as they are.
    const std::optional<QByteArray> content = ContentCheck::decodedContent(contents);
    if (!content)
        return std::nullopt;
    QPDFObjectHandle form = m_pdf.newStream();
    form.replaceStreamData(PdfIo::flateCompress(*content).toStdString(), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // QRectF's top is the smaller y here, so left, top, right, bottom gives the lower-left and
    // then the upper-right corner, as /BBox expects.
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box.left(), box.top(),
                                                                                     box.right(), box.bottom())));
    // An indirect resources dictionary is referenced as is, a direct one is shallow-copied, and a
    // missing one becomes an empty dictionary.
    if (resources.isDictionary())
        dict.replaceKey("/Resources", resources.isIndirect() ? resources : resources.shallowCopy());
    else
        dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    return form;
}

PageOverlay::PageOverlay(OverlayDocument &document, QPDFPageObjectHelper page)
    : m_document(document), m_page(page)
{
    m_geometry = PdfIo::pageGeometry(page);
    // Any error reading /Resources leaves a null handle, which later code treats as no original
    // resources.
    try {
        m_originalResources = page.getAttribute("/Resources", false);
    } catch (const std::exception &) {
        m_originalResources = QPDFObjectHandle::newNull();
    }
}

QByteArray PageOverlay::addResource(const QByteArray &category, QPDFObjectHandle object,
                                    const QByteArray &prefix)
{
    // An object already added in this category returns its earlier name, so drawing the same image
    // twice adds it only once.
    for (const OverlayResource &a : std::as_const(m_additions)) {
        if (a.category == category && a.object.isSameObjectAs(object))
            return a.name;
    }
    QPDFObjectHandle existing;
    try {
        if (m_originalResources.isDictionary())
            existing = m_originalResources.getKey(category.toStdString());
    } catch (const std::exception &) {
    }
    // The plain name is prefix plus object number, then _1, _2 and so on until it clashes neither
    // with an earlier addition nor with a different object under that name in the original
    // resources. The same object already there keeps the plain name. Image object 12 with prefix
    // TsIm is "/TsIm12", or "/TsIm12_1" when the page already uses "/TsIm12" for something else.
    const QByteArray base = '/' + prefix + QByteArray::number(object.getObjectID());
    QByteArray name = base;
    for (int n = 1;; ++n) {
        bool taken = false;
        for (const OverlayResource &a : std::as_const(m_additions))
            taken = taken || (a.category == category && a.name == name);
        if (!taken && existing.isDictionary() && existing.hasKey(name.toStdString()))
            taken = !existing.getKey(name.toStdString()).isSameObjectAs(object);
        if (!taken)
            break;
        name = base + '_' + QByteArray::number(n);
    }
    m_additions.append({category, name, object});
    return name;
}

QByteArray PageOverlay::addImage(const PdfImage &image)
{
    return addResource("/XObject", image.xobject, "TsIm");
}

QByteArray PageOverlay::addGraphicsState(OverlayBlend blend, double alpha)
{
    return addResource("/ExtGState", m_document.graphicsState(blend, alpha), "TsGs");
}

void PageOverlay::appendOperators(const QByteArray &operators)
{
    m_operators += operators;
    // The trailing newline lets the next operators, or the closing Q, start on a line of their own
    // instead of running into the last token.
    if (!m_operators.endsWith('\n'))
        m_operators += '\n';
}

void PageOverlay::drawImage(const PdfImage &image, const QRectF &rect, double rotationDegrees,
                            OverlayBlend blend, const std::optional<QRectF> &clip, double alpha)
{
    const QByteArray imageName = addImage(image);
    const QByteArray stateName = addGraphicsState(blend, alpha);
    const double radians = rotationDegrees * M_PI / 180.0;
    double c = std::cos(radians), s = std::sin(radians);
    // cos(90°) comes out near 6e-17 rather than 0; snapping such values keeps quarter turns exact.
    if (std::abs(c) < 1e-12)
        c = 0;
    if (std::abs(s) < 1e-12)
        s = 0;
    // At 0° the matrix is w 0 0 h rect.x rect.y. At 90° it is 0 w -h 0 centre.x + h/2 centre.y -
    // w/2, so the image's bottom-left lands at that point and its width runs upward.
    const double w = rect.width(), h = rect.height();
    const QPointF centre = rect.center();
    // Unit square -> rect turned about its centre.
    const QTransform placement(w * c, w * s, -h * s, h * c,
                               centre.x() - (w / 2) * c + (h / 2) * s,
                               centre.y() - (w / 2) * s - (h / 2) * c);
    if (!m_operators.isEmpty() && !m_operators.endsWith('\n'))
        m_operators.append('\n');
    m_operators.append("q ").append(stateName).append(" gs\n");
    // The clip comes before the cm, so it is given in display space and does not turn with the
    // image; the surrounding q ... Q confines both the clip and the graphics state to this image.
    if (clip) {
        for (double value : {clip->x(), clip->y(), clip->width(), clip->height()}) {
            appendNumber(m_operators, value);
            m_operators.append(' ');
        }
        m_operators.append("re W n\n");
    }
    appendMatrix(m_operators, placement);
    m_operators.append(" cm ").append(imageName).append(" Do Q\n");
}

bool PageOverlay::finish()
{
    // Without operators the page is left as it was, so resources added without any drawing are
    // never installed.
    if (m_operators.isEmpty())
        return true;
    try {
        QPDFObjectHandle pageObject = m_page.getObjectHandle();
        const std::vector<QPDFObjectHandle> originals = m_page.getPageContents();
        QByteArray closing = "\nQ\n";  // ends the "q" of the opening stream
        QByteArray isolated; // draws the page's own content when it cannot be followed directly
        const ContentEnding ending = m_document.contentEnding(originals);
        // When only q's are left open, one Q is written per open save plus one for the opening
        // stream, so two open saves give three Q's.
        if (ending.problem && ending.unclosedSaves > 0) {
            closing = "\n" + QByteArray("Q\n").repeated(ending.unclosedSaves + 1);
            m_contentProblem = ending.problem;
        } else if (ending.problem) {
            // For other problems the content becomes a form XObject, registered among the
            // additions before the resources copy is built. The page's streams are then replaced
            // by one stream that draws the form and then the overlay. When decoding fails, the
            // normal wrapping is used and no problem is recorded.
            if (const auto form = m_document.contentAsForm(originals, m_originalResources, m_geometry.visibleBox())) {
                isolated = "q " + addResource("/XObject", *form, "TsPg") + " Do Q\n";
                m_contentProblem = ending.problem;
            }
        }
        // The page's own /Resources wins when it is a dictionary; otherwise the one read at
        // construction is used, which may be inherited.
        QPDFObjectHandle own = pageObject.getKey("/Resources");
        pageObject.replaceKey("/Resources", m_document.resourcesWith(own.isDictionary() ? own : m_originalResources,
                                                                     m_additions));
        // The overlay's own q ... Q sets the display-to-user matrix once, so every appended
        // operator works in display space and leaves no state behind.
        const QByteArray overlay = "q " + matrix(m_geometry.displayToUser()) + " cm\n" + m_operators + "Q\n";
        QPDFObjectHandle contents = QPDFObjectHandle::newArray();
        if (isolated.isEmpty()) {
            contents.appendItem(m_document.openingStream());
            for (const QPDFObjectHandle &original : originals)
                contents.appendItem(original);
            contents.appendItem(m_document.contentStream(closing + overlay));
        } else {
            contents.appendItem(m_document.contentStream(isolated + overlay));
        }
        pageObject.replaceKey("/Contents", contents);
        // Clearing the operators and additions makes a second finish() a no-op that returns true.
        m_operators.clear();
        m_additions.clear();
        return true;
    } catch (const std::exception &) {
        // Any exception from qpdf is reported as false and is not passed on.
        return false;
    }
}

// These wrappers let callers that compose their own operators use the same number and matrix
// format as drawImage.
QByteArray PageOverlay::number(double value)
{
    QByteArray text;
    appendNumber(text, value);
    return text;
}

QByteArray PageOverlay::matrix(const QTransform &t)
{
    QByteArray text;
    appendMatrix(text, t);
    return text;
}
