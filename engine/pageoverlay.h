#pragma once

// Drawing on top of existing PDF pages, in place, with QPDF.
//
// A page keeps its own content streams untouched (never rasterised); they
// are wrapped in q/Q and followed by one appended, Flate-compressed stream
// that holds the overlay. Overlay operators are written in the page's
// display space (see PageGeometry: points, origin at the bottom-left corner
// of the page as the reader shows it, y up), so callers never deal with
// crop-box offsets or /Rotate.
//
// A page whose own content does not end cleanly (see contentcheck.h: an
// open array or inline image, unbalanced q/Q) would swallow the overlay or
// distort it. When it only leaves q's open, the overlay first closes them;
// otherwise the content is drawn as a form XObject of its own, which readers
// run in isolation, and the overlay follows it.
//
// Resources: a page that gets drawing gets a copy of its /Resources
// dictionary with the additions; the original is never changed, so pages
// that shared it stay as they were. Pages with the same (or equal)
// dictionaries and the same additions share one copy, and pages with
// identical overlays share one overlay stream, so a seal on every page of a
// long document adds little more than the image. Objects that every page can
// use (the opening "q" stream, graphics states, images) exist once per
// document.
//
// Usage: one OverlayDocument per QPDF document, then per page a PageOverlay:
// add resources and operators or call drawImage(), then finish().
// Not thread-safe; no method throws.

#include "engine/contentcheck.h"
#include "engine/pagegeometry.h"
#include "engine/pdfimage.h"

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>

class QPDF;
class RunLog;

enum class OverlayBlend { Normal, Multiply };

// One resource a page overlay adds: `name` (with its slash) under `category`
// ("/XObject", "/ExtGState", "/Font", ...).
struct OverlayResource {
    QByteArray category;
    QByteArray name;
    QPDFObjectHandle object;
};

class OverlayDocument {
public:
    // `log` hears about the images the document loads.
    OverlayDocument(QPDF &pdf, RunLog &log);

    QPDF &pdf() const { return m_pdf; }
    // Image XObjects of this document (one per seal image).
    PdfImageCache &images() { return m_images; }

    // An /ExtGState with the blend mode and the constant alpha (fill and
    // stroke, 0..1); one shared object per combination.
    QPDFObjectHandle graphicsState(OverlayBlend blend, double alpha = 1.0);

    // The "q" stream that opens every overlaid page (shared).
    QPDFObjectHandle openingStream();
    // The resources dictionary for a page whose own (or inherited)
    // dictionary is `original` (may be null: none) with `additions`: an
    // indirect copy; `original` itself is never changed. Pages whose
    // originals are the same object or equal direct dictionaries, and that
    // add the same resources, get the same copy.
    QPDFObjectHandle resourcesWith(QPDFObjectHandle original, const QList<OverlayResource> &additions);
    // A Flate-compressed content stream holding `content`; pages whose
    // overlays are identical share one stream.
    QPDFObjectHandle contentStream(const QByteArray &content);

    // How `contents` (a page's content streams) end; pages with the same
    // streams are checked once.
    ContentEnding contentEnding(const std::vector<QPDFObjectHandle> &contents);
    // A form XObject drawing `contents` (decoded and joined) with
    // `resources` (may be null), clipped to `box` (user space); nothing
    // when the content cannot be decoded.
    std::optional<QPDFObjectHandle> contentAsForm(const std::vector<QPDFObjectHandle> &contents,
                                                  QPDFObjectHandle resources, const QRectF &box);

private:
    QPDF &m_pdf;
    PdfImageCache m_images;
    QPDFObjectHandle m_openingStream;
    QHash<quint64, QPDFObjectHandle> m_states;
    QHash<QByteArray, QPDFObjectHandle> m_resourceCopies;
    QHash<QByteArray, QPDFObjectHandle> m_contentStreams;
    QHash<QString, ContentEnding> m_contentEndings;
};

class PageOverlay {
public:
    PageOverlay(OverlayDocument &document, QPDFPageObjectHelper page);

    // The page as the reader shows it; operators use its display space.
    const PageGeometry &geometry() const { return m_geometry; }

    // Registers `object` in this page's resources under a fresh name that
    // starts with `prefix` (e.g. "TsIm"); the same object gets the same
    // name again. Returns the name with its slash, for use in operators.
    QByteArray addResource(const QByteArray &category, QPDFObjectHandle object,
                           const QByteArray &prefix);
    QByteArray addImage(const PdfImage &image);
    QByteArray addGraphicsState(OverlayBlend blend, double alpha = 1.0);

    // Appends operators in display space. The caller keeps its own q/Q
    // balanced; the whole overlay runs inside one q ... Q.
    void appendOperators(const QByteArray &operators);

    // Draws `image` into `rect` (display space, points), turned by
    // `rotationDegrees` about the rectangle's centre (positive =
    // counter-clockwise as the page is seen), upright otherwise. With
    // `clip` (display space, unturned) only the part inside it shows.
    void drawImage(const PdfImage &image, const QRectF &rect, double rotationDegrees = 0.0,
                   OverlayBlend blend = OverlayBlend::Multiply,
                   const std::optional<QRectF> &clip = std::nullopt, double alpha = 1.0);

    bool isEmpty() const { return m_operators.isEmpty(); }

    // Puts the overlay on the page. Nothing changes on a page without
    // drawing. Returns false when the page's structure could not take it;
    // the page then shows no overlay (resources may have been added).
    bool finish();

    // After finish(): what was wrong with the end of the page's own content
    // (it was then closed or isolated, see above), or nothing.
    const std::optional<QString> &contentProblem() const { return m_contentProblem; }

    // PDF number and matrix text as used in operators ("12.5", "0 1 -1 0 612 0").
    static QByteArray number(double value);
    static QByteArray matrix(const QTransform &transform);

private:
    OverlayDocument &m_document;
    QPDFPageObjectHelper m_page;
    PageGeometry m_geometry;
    QPDFObjectHandle m_originalResources; // as found (own or inherited), may be null
    QList<OverlayResource> m_additions;
    QByteArray m_operators;
    std::optional<QString> m_contentProblem;
};
