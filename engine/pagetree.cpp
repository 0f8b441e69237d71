/*
 * Checks a QPDF document's page tree against the page list QPDF built, and flattens the tree when
 * the two disagree. walk descends /Kids depth-first, collecting leaf pages in order and failing on
 * a bad /Type, /Parent or /Count, or on a node met twice or nested too deep. isConsistent then
 * compares that result with the page list object by object. repair runs the check and, on a
 * mismatch, rebuilds the root from the page list.
 */
#include "engine/pagetree.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <set>

namespace {

constexpr int kMaxDepth = 64;

// Walks the tree under `node`, appending its pages to `found`. False as soon
// as a node is inconsistent.
bool walk(QPDFObjectHandle node, QPDFObjectHandle parent, int depth, std::set<QPDFObjGen> &seen,
          std::vector<QPDFObjGen> &found)
{
    if (!node.isDictionary() || depth > kMaxDepth)
        return false;
    // Only indirect nodes are recorded; one reached a second time, through a loop or a kid listed
    // twice, makes the tree inconsistent.
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
        return false;
    // The root is walked without a parent, so its /Parent is not checked.
    if (parent.isInitialized() && !node.getKey("/Parent").isSameObjectAs(parent))
        return false;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) {
        if (!node.getKey("/Type").isNameAndEquals("/Page"))
            return false;
        found.push_back(node.getObjGen());
        return true;
    }
    if (!node.getKey("/Type").isNameAndEquals("/Pages"))
        return false;
    const size_t before = found.size();
    for (int i = 0; i < kids.getArrayNItems(); ++i) {
        if (!walk(kids.getArrayItem(i), node, depth + 1, seen, found))
            return false;
    }
    QPDFObjectHandle count = node.getKey("/Count");
    // found.size() - before counts the leaves under this node alone, so every /Pages node's /Count
    // is checked, not just the root's.
    return count.isInteger() && count.getIntValue() == static_cast<long long>(found.size() - before);
}

bool isConsistent(QPDF &pdf, const std::vector<QPDFPageObjectHelper> &pages)
{
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjGen> found;
    if (!walk(pdf.getRoot().getKey("/Pages"), QPDFObjectHandle(), 0, seen, found) || found.size() != pages.size())
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (found[i] != pages[i].getObjectHandle().getObjGen())
            return false;
    }
    return true;
}

} // namespace

namespace PageTree {

bool repair(QPDF &pdf, const std::vector<QPDFPageObjectHelper> &pages)
{
    try {
        QPDFObjectHandle trailer = pdf.getTrailer();
        // This runs before the early return, so a consistent document still gets a /Size.
        if (!trailer.getKey("/Size").isInteger())
            trailer.replaceKey("/Size", QPDFObjectHandle::newInteger(0));
        if (pages.empty() || isConsistent(pdf, pages))
            return false;

        // Pushed down first because the intermediate /Pages nodes leave the tree, and their
        // attributes would go with them.
        QPDFPageDocumentHelper(pdf).pushInheritedAttributesToPage();
        QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
        // Each page's /Parent must be the same object as the root, so a direct or missing root is
        // replaced by a new indirect dictionary.
        if (!root.isDictionary() || !root.isIndirect()) {
            root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            pdf.getRoot().replaceKey("/Pages", root);
        }
        QPDFObjectHandle kids = QPDFObjectHandle::newArray();
        for (const QPDFPageObjectHelper &page : pages) {
            QPDFObjectHandle object = page.getObjectHandle();
            object.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            object.replaceKey("/Parent", root);
            kids.appendItem(object);
        }
        root.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
        root.replaceKey("/Kids", kids);
        root.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(pages.size())));
        root.removeKey("/Parent");
        // Refreshes QPDF's cached page list to match the new tree.
        pdf.updateAllPagesCache();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace PageTree
