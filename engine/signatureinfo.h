#pragma once

// What a PDF says about its digital signatures: how many signature fields
// carry a signature, how many document timestamps it holds, and whether a
// certification signature limits the changes allowed after it (DocMDP).
// Reads only the document catalog's form fields and /Perms; never throws.

class QPDF;

struct SignatureInfo {
    int signatures = 0; // signed signature fields (approval and certification)
    int timestamps = 0; // document timestamps (/DocTimeStamp)
    // The certification's permission /P: 1 no changes, 2 form filling and
    // signing, 3 also annotations; 0 when the document is not certified.
    int docMdpPermission = 0;

    bool isSigned() const { return signatures + timestamps > 0; }
    bool isCertified() const { return docMdpPermission > 0; }
    bool forbidsChanges() const { return docMdpPermission == 1; }
};

SignatureInfo readSignatureInfo(QPDF &pdf);
