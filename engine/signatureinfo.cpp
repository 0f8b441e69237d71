/*
 * Counts signed signature fields and document timestamps by walking the AcroForm field tree with
 * FieldWalk. It then reads the certification's DocMDP permission from the catalog's /Perms.
 * readSignatureInfo catches any exception QPDF throws and returns the counts gathered up to that
 * point.
 */
#include "engine/signatureinfo.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>

namespace {

// Form fields nest through /Kids; damaged files may loop or nest absurdly.
constexpr int kMaxFieldDepth = 32;

struct FieldWalk {
    SignatureInfo info;
    std::set<QPDFObjGen> seen;

    // /FT is inherited: a kid without a name there takes its parent's type. A field counts only
    // when its type is /Sig and its /V is a dictionary. A value whose /Type is /DocTimeStamp
    // counts as a timestamp, and any other as a signature.
    void visit(QPDFObjectHandle field, QPDFObjectHandle inheritedType, int depth)
    {
        if (!field.isDictionary() || depth > kMaxFieldDepth)
            return;
        // An indirect field already seen is skipped, so a /Kids loop or a field listed twice is
        // counted once. Direct fields are bounded only by kMaxFieldDepth.
        if (field.isIndirect() && !seen.insert(field.getObjGen()).second)
            return;
        QPDFObjectHandle type = field.getKey("/FT");
        if (!type.isName())
            type = inheritedType;
        QPDFObjectHandle value = field.getKey("/V");
        if (type.isNameAndEquals("/Sig") && value.isDictionary()) {
            if (value.getKey("/Type").isNameAndEquals("/DocTimeStamp"))
                ++info.timestamps;
            else
                ++info.signatures;
        }
        QPDFObjectHandle kids = field.getKey("/Kids");
        if (kids.isArray()) {
            for (int i = 0; i < kids.getArrayNItems(); ++i)
                visit(kids.getArrayItem(i), type, depth + 1);
        }
    }
};

// /P of the certification signature's DocMDP transform (2 when absent).
int docMdpPermission(QPDFObjectHandle signature)
{
    QPDFObjectHandle references = signature.getKey("/Reference");
    if (references.isArray()) {
        for (int i = 0; i < references.getArrayNItems(); ++i) {
            QPDFObjectHandle reference = references.getArrayItem(i);
            // Only the first /DocMDP reference decides: if its /P is missing, not an integer or
            // outside 1..3, the result is 2 without looking at later references.
            if (!reference.isDictionary() || !reference.getKey("/TransformMethod").isNameAndEquals("/DocMDP"))
                continue;
            QPDFObjectHandle permission = reference.getKey("/TransformParams").isDictionary()
                                              ? reference.getKey("/TransformParams").getKey("/P")
                                              : QPDFObjectHandle::newNull();
            if (permission.isInteger() && permission.getIntValue() >= 1 && permission.getIntValue() <= 3)
                return int(permission.getIntValue());
            return 2;
        }
    }
    return 2;
}

} // namespace

SignatureInfo readSignatureInfo(QPDF &pdf)
{
    FieldWalk walk;
    try {
        QPDFObjectHandle root = pdf.getRoot();
        QPDFObjectHandle form = root.getKey("/AcroForm");
        if (form.isDictionary()) {
            QPDFObjectHandle fields = form.getKey("/Fields");
            if (fields.isArray()) {
                for (int i = 0; i < fields.getArrayNItems(); ++i)
                    walk.visit(fields.getArrayItem(i), QPDFObjectHandle::newNull(), 0);
            }
        }
        QPDFObjectHandle permissions = root.getKey("/Perms");
        // docMdpPermission stays 0, so not certified, unless /Perms holds a /DocMDP dictionary.
        if (permissions.isDictionary() && permissions.getKey("/DocMDP").isDictionary())
            walk.info.docMdpPermission = docMdpPermission(permissions.getKey("/DocMDP"));
    } catch (const std::exception &) {
        // A catalog too damaged to read: what was found so far.
    }
    return walk.info;
}
