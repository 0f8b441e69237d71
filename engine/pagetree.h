#pragma once

// Making a repaired document's page tree and trailer well-formed before it is
// written. QPDF finds a document's pages by walking /Kids, so it reads a
// tree whose /Count is missing or wrong; other readers trust /Count and
// show no page at all. Writing such a tree back as it was would give an
// output that does not open.

#include <vector>

class QPDF;
class QPDFPageObjectHelper;

namespace PageTree {

// Checks every node of `pdf`'s page tree (/Type, /Count against the pages
// under it, each kid's /Parent) against `pages`, the pages QPDF found, in
// order. When something is wrong, the tree is replaced by one /Pages node
// holding every page in that order, with inherited attributes (resources,
// boxes, rotation) moved onto the pages, and true is returned. Also gives
// the trailer a /Size when it has none (the writer fills in its value).
// Nothing throws; a tree that cannot be rebuilt is left as it was (false).
bool repair(QPDF &pdf, const std::vector<QPDFPageObjectHelper> &pages);

} // namespace PageTree
