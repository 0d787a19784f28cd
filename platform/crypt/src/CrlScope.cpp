// What a CRL covers: its scope (issuing distribution point, entry and list
// extensions) against a certificate.
#include <openssl/objects.h>
#include <openssl/x509.h>

#include "CrlParsed.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"

namespace orv::crypt {

namespace {

using crlparts::wrap;

bool isCaCertificate(const CertificateContext& cert, bool* readable) {
    *readable = true;
    auto bc = cert.findExtension("2.5.29.19");
    if (!bc) return false;
    try {
        return ExtensionDecoder::basicConstraints(bc->value).ca;
    } catch (const CryptError&) {
        *readable = false;
        return false;
    }
}

// `base` with `rdn` appended as its last RDN: a distribution point name given
// relative to the CRL issuer, made a full name (X.509 section 8.6.2.1).
std::optional<DistinguishedName> appendRdn(const DistinguishedName& base, const RelativeDistinguishedName& rdn) {
    const Bytes& der = base.der();
    if (der.size() < 2 || der[0] != 0x30) return std::nullopt;
    // Reads the SEQUENCE's DER length: one octet below 0x80, or 0x81 to 0x84 followed by that many
    // big-endian octets. For example, 30 82 01 0A gives 0x010A = 266. The name must end exactly
    // where that length says, or no name is made.
    std::size_t pos = 1;
    std::size_t length = der[pos++];
    if (length & 0x80) {
        const std::size_t n = length & 0x7F;
        if (n == 0 || n > 4 || pos + n > der.size()) return std::nullopt;
        length = 0;
        for (std::size_t k = 0; k < n; ++k) length = (length << 8) | der[pos++];
    }
    if (pos + length != der.size()) return std::nullopt;
    Bytes content(der.begin() + static_cast<std::ptrdiff_t>(pos), der.end());
    Bytes members;
    // Each attribute becomes SEQUENCE { OID, value }, with rawValue appended as already encoded
    // DER. All of them go into one SET (0x31), which becomes the new last RDN.
    for (const NameAttribute& a : rdn) {
        // With no_name set to 1, OBJ_txt2obj reads only dotted numeric OIDs. Any OID that does not
        // read refuses the whole name.
        std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> obj(OBJ_txt2obj(a.oid.c_str(), 1), ASN1_OBJECT_free);
        if (!obj) return std::nullopt;
        unsigned char* buf = nullptr;
        const int n = i2d_ASN1_OBJECT(obj.get(), &buf);
        if (n <= 0) return std::nullopt;
        Bytes pair(buf, buf + n);
        OPENSSL_free(buf);
        pair.insert(pair.end(), a.rawValue.begin(), a.rawValue.end());
        const Bytes encoded = wrap(0x30, pair);
        members.insert(members.end(), encoded.begin(), encoded.end());
    }
    const Bytes set = wrap(0x31, members);
    content.insert(content.end(), set.begin(), set.end());
    try {
        // The rebuilt bytes are decoded again, so a name that does not decode gives nullopt and
        // does not throw.
        return DistinguishedName::fromDer(wrap(0x30, content));
    } catch (const CryptError&) {
        return std::nullopt;
    }
}

// The names of one distribution point: its fullName, or its relative name
// made full against `relativeTo`.
struct PointNames {
    std::vector<GeneralName> general;
    std::optional<DistinguishedName> resolved;
};

// Points match when any two general names are byte-equal or are canonically equal directory names.
// They also match when a resolved relative name equals the other side's resolved name or one of
// its directory names. Two points with no names never match.
bool sameName(const PointNames& a, const PointNames& b) {
    for (const auto& x : a.general)
        for (const auto& y : b.general) {
            if (x.encoded == y.encoded) return true;
            if (x.directoryName && y.directoryName && x.directoryName->equalsCanonical(*y.directoryName)) return true;
        }
    auto nameMeetsDn = [](const PointNames& p, const DistinguishedName& dn) {
        for (const auto& g : p.general)
            if (g.directoryName && g.directoryName->equalsCanonical(dn)) return true;
        return false;
    };
    if (a.resolved && b.resolved && a.resolved->equalsCanonical(*b.resolved)) return true;
    if (a.resolved && nameMeetsDn(b, *a.resolved)) return true;
    if (b.resolved && nameMeetsDn(a, *b.resolved)) return true;
    return false;
}

// Whether the list's issuingDistributionPoint names one of the certificate's
// CRL distribution points. Names relative to the CRL issuer are resolved
// first: the list's against its own issuer, the certificate's against the
// point's cRLIssuer (a directory name) or else the certificate's issuer.
bool sharesDistributionPoint(const IssuingDistributionPoint& idp, const DistinguishedName& crlIssuer,
                             const CertificateContext& cert) {
    auto cdp = cert.findExtension("2.5.29.31");
    if (!cdp) return false;
    std::vector<DistributionPoint> points;
    try {
        points = ExtensionDecoder::crlDistributionPoints(cdp->value);
    } catch (const CryptError&) {
        return false;
    }
    PointNames listed{idp.fullName, std::nullopt};
    if (idp.relativeName) {
        listed.resolved = appendRdn(crlIssuer, *idp.relativeName);
        // When the list's relative name cannot be joined to its issuer, no point of the
        // certificate can match it.
        if (!listed.resolved) return false;
    }
    for (const auto& point : points) {
        PointNames names{point.fullName, std::nullopt};
        if (point.relativeName) {
            // The relative name is resolved against the first directory name in cRLIssuer, or else
            // against the certificate's issuer.
            const DistinguishedName* base = &cert.issuer();
            for (const auto& g : point.crlIssuer)
                if (g.directoryName) {
                    base = &*g.directoryName;
                    break;
                }
            names.resolved = appendRdn(*base, *point.relativeName);
            // A point whose relative name cannot be resolved is skipped, and the remaining points
            // are still tried.
            if (!names.resolved) continue;
        }
        if (sameName(names, listed)) return true;
    }
    return false;
}

}  // namespace

// Gives the text used in messages for a coverage. A value outside the enum gives "unknown".
const char* crlCoverageName(CrlCoverage coverage) {
    switch (coverage) {
    case CrlCoverage::Covers: return "covers";
    case CrlCoverage::Delta: return "delta";
    case CrlCoverage::UnknownCriticalExtension: return "unknown critical extension";
    case CrlCoverage::UnknownCriticalEntryExtension: return "unknown critical entry extension";
    case CrlCoverage::IndirectEntries: return "entries of another issuer";
    case CrlCoverage::UnreadableScope: return "unreadable issuing distribution point";
    case CrlCoverage::AttributeCertificatesOnly: return "attribute certificates only";
    case CrlCoverage::Indirect: return "indirect";
    case CrlCoverage::SomeReasonsOnly: return "some reasons only";
    case CrlCoverage::UserCertificatesOnly: return "user certificates only";
    case CrlCoverage::CaCertificatesOnly: return "CA certificates only";
    case CrlCoverage::UnknownCertificateKind: return "unknown certificate kind";
    case CrlCoverage::OtherDistributionPoint: return "other distribution point";
    }
    return "unknown";
}

CrlCoverage CrlContext::coverageOf(const CertificateContext& cert) const {
    // coverageOf is for base lists and reports a delta list as Delta without reading its scope.
    // deltaCoverageOf is the mirror case and reports a base list as Delta.
    if (isDelta()) return CrlCoverage::Delta;
    return scopeOf(cert);
}

CrlCoverage CrlContext::deltaCoverageOf(const CertificateContext& cert) const {
    if (!isDelta()) return CrlCoverage::Delta;
    return scopeOf(cert);
}

// The list's own soundness is checked first: critical extensions, the entry table and whether the
// idp reads. Then come the idp's restrictions, then the distribution point. The first check that
// fails gives the answer.
CrlCoverage CrlContext::scopeOf(const CertificateContext& cert) const {
    const ParsedCrl& d = *data().p;
    if (d.unknownCritical) return CrlCoverage::UnknownCriticalExtension;
    // entries() reads the entry table on its first call and can throw Malformed. The entry flags
    // come only from that table.
    const EntryTable& entries = d.entries();
    if (entries.unknownCriticalEntry) return CrlCoverage::UnknownCriticalEntryExtension;
    if (entries.indirectEntries) return CrlCoverage::IndirectEntries;
    if (d.idpUnreadable) return CrlCoverage::UnreadableScope;
    if (!d.idp) return CrlCoverage::Covers;
    const IssuingDistributionPoint& idp = *d.idp;
    if (idp.onlyContainsAttributeCerts) return CrlCoverage::AttributeCertificatesOnly;
    if (idp.indirectCRL) return CrlCoverage::Indirect;
    if (idp.onlySomeReasons) return CrlCoverage::SomeReasonsOnly;
    // basicConstraints is read only when the idp limits the kind of certificate covered.
    if (idp.onlyContainsUserCerts || idp.onlyContainsCACerts) {
        bool readable = true;
        const bool ca = isCaCertificate(cert, &readable);
        if (!readable) return CrlCoverage::UnknownCertificateKind;
        if (idp.onlyContainsUserCerts && ca) return CrlCoverage::UserCertificatesOnly;
        if (idp.onlyContainsCACerts && !ca) return CrlCoverage::CaCertificatesOnly;
    }
    // Names are compared only when the idp names a point. An idp that carries only flags covers
    // every certificate that passed the checks above.
    if ((idp.relativeName || !idp.fullName.empty()) && !sharesDistributionPoint(idp, d.issuer, cert))
        return CrlCoverage::OtherDistributionPoint;
    return CrlCoverage::Covers;
}

bool crlCovers(const CrlContext& crl, const CertificateContext& cert) {
    return crl.coverageOf(cert) == CrlCoverage::Covers;
}

}  // namespace orv::crypt
