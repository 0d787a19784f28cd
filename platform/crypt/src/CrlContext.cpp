#include "platform/crypt/CrlContext.h"

#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "FileRead.h"
#include "Ossl.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"

namespace orv::crypt {

struct CrlContext::Data {
    ossl::X509CrlPtr crl;
    Bytes der;
    Sha1Hash sha1{};
    DistinguishedName issuer;
    orv::os::FileTime thisUpdate;
    std::optional<orv::os::FileTime> nextUpdate;
    std::vector<Extension> extensions;
    // Read once, when the list is decoded (see coverageOf).
    std::optional<IssuingDistributionPoint> idp;
    bool idpUnreadable = false;
    bool unknownCritical = false;
    bool unknownCriticalEntry = false;
    bool indirectEntries = false;
    mutable PropertyBag properties;
};

namespace {

Bytes integerContent(const ASN1_INTEGER* value) {
    unsigned char* buf = nullptr;
    int n = i2d_ASN1_INTEGER(value, &buf);
    if (n <= 0) ossl::fail("encoding an integer");
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    std::size_t pos = 2;
    if (der[1] & 0x80) pos += der[1] & 0x7F;
    return Bytes(der.begin() + static_cast<std::ptrdiff_t>(pos), der.end());
}

RevokedEntry toEntry(const X509_REVOKED* r) {
    RevokedEntry e;
    e.serialNumber = integerContent(X509_REVOKED_get0_serialNumber(r));
    e.revocationDate = ossl::toFileTime(X509_REVOKED_get0_revocationDate(r));
    const STACK_OF(X509_EXTENSION)* exts = X509_REVOKED_get0_extensions(r);
    for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
        e.extensions.push_back(ossl::toExtension(sk_X509_EXTENSION_value(exts, i)));
        if (e.extensions.back().oid == "2.5.29.21") {
            try {
                e.reason = ExtensionDecoder::crlReason(e.extensions.back().value);
            } catch (const CryptError&) {
                // an unreadable reason reads as none
            }
        }
    }
    return e;
}

// CRL extensions whose meaning we apply (or that do not narrow what the list
// says): a critical one of these does not stop the list from being used.
bool knownCrlExtension(std::string_view oid) {
    return oid == "2.5.29.28"            // issuingDistributionPoint
        || oid == "2.5.29.27"            // deltaCRLIndicator (a delta is never complete)
        || oid == "2.5.29.20"            // cRLNumber
        || oid == "2.5.29.35"            // authorityKeyIdentifier
        || oid == "2.5.29.46"            // freshestCRL
        || oid == "2.5.29.18"            // issuerAltName
        || oid == "1.3.6.1.5.5.7.1.1";   // authorityInfoAccess
}

// Entry extensions likewise. certificateIssuer (2.5.29.29) is not among
// them: it moves the entries that follow to another issuer.
bool knownEntryExtension(int nid) {
    return nid == NID_crl_reason || nid == NID_invalidity_date || nid == NID_hold_instruction_code;
}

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

bool sharesDistributionPoint(const IssuingDistributionPoint& idp, const CertificateContext& cert) {
    auto cdp = cert.findExtension("2.5.29.31");
    if (!cdp) return false;
    std::vector<DistributionPoint> points;
    try {
        points = ExtensionDecoder::crlDistributionPoints(cdp->value);
    } catch (const CryptError&) {
        return false;
    }
    for (const auto& point : points)
        for (const auto& name : point.fullName)
            for (const auto& listed : idp.fullName)
                if (name.encoded == listed.encoded) return true;
    return false;
}

}  // namespace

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
    case CrlCoverage::RelativeDistributionPoint: return "relative distribution point";
    case CrlCoverage::OtherDistributionPoint: return "other distribution point";
    }
    return "unknown";
}

CrlContext CrlContext::fromDer(ByteView der) {
    if (der.size() > MaxEncodedSize) throw CryptError(CryptErrc::TooLarge, "CRL larger than 64 MiB");
    if (der.empty()) throw CryptError(CryptErrc::Malformed, "empty CRL");
    const unsigned char* p = der.data();
    ossl::X509CrlPtr crl(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
    if (!crl) {
        std::string detail = ossl::errorText();
        throw CryptError(CryptErrc::Malformed, "not a DER CRL" + (detail.empty() ? "" : ": " + detail));
    }
    if (p != der.data() + der.size()) throw CryptError(CryptErrc::Malformed, "bytes after the end of the CRL");
    auto d = std::make_shared<Data>();
    d->der.assign(der.begin(), der.end());
    d->sha1 = sha1Of(der);
    d->issuer = DistinguishedName::fromX509Name(X509_CRL_get_issuer(crl.get()));
    d->thisUpdate = ossl::toFileTime(X509_CRL_get0_lastUpdate(crl.get()));
    if (const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl.get())) d->nextUpdate = ossl::toFileTime(next);
    for (int i = 0, n = X509_CRL_get_ext_count(crl.get()); i < n; ++i)
        d->extensions.push_back(ossl::toExtension(X509_CRL_get_ext(crl.get(), i)));
    for (const auto& e : d->extensions) {
        if (e.critical && !knownCrlExtension(e.oid)) d->unknownCritical = true;
        if (e.oid != "2.5.29.28") continue;
        try {
            d->idp = ExtensionDecoder::issuingDistributionPoint(e.value);
        } catch (const CryptError&) {
            d->idpUnreadable = true;
        }
    }
    // Every entry must read now, so that later lookups cannot fail half-way.
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(crl.get());
    for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
        const X509_REVOKED* entry = sk_X509_REVOKED_value(revoked, i);
        ossl::toFileTime(X509_REVOKED_get0_revocationDate(entry));
        const STACK_OF(X509_EXTENSION)* exts = X509_REVOKED_get0_extensions(entry);
        for (int j = 0; j < sk_X509_EXTENSION_num(exts); ++j) {
            X509_EXTENSION* ext = sk_X509_EXTENSION_value(exts, j);
            const int nid = OBJ_obj2nid(X509_EXTENSION_get_object(ext));
            if (nid == NID_certificate_issuer) d->indirectEntries = true;
            else if (X509_EXTENSION_get_critical(ext) && !knownEntryExtension(nid)) d->unknownCriticalEntry = true;
        }
    }
    d->crl = std::move(crl);
    return CrlContext(std::move(d));
}

CrlContext CrlContext::fromPem(std::string_view pem) {
    return fromDer(pemBlock(pem, {"X509 CRL"}, MaxEncodedSize, "X509 CRL"));
}

CrlContext CrlContext::fromEncoded(ByteView bytes) {
    if (!bytes.empty() && bytes[0] == 0x30) return fromDer(bytes);
    return fromPem(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

CrlContext CrlContext::fromFile(const std::filesystem::path& path) {
    const Bytes bytes = readWholeFile(path, MaxEncodedSize * 2);
    // A plain sentence rather than the decoder's complaint about no data.
    if (bytes.empty()) throw CryptError(CryptErrc::InvalidArgument, path.string() + " is empty");
    return fromEncoded(bytes);
}

const CrlContext::Data& CrlContext::data() const {
    if (!d_) throw CryptError(CryptErrc::InvalidArgument, "empty CRL context");
    return *d_;
}

CrlContext CrlContext::detached() const { return fromDer(data().der); }
const Bytes& CrlContext::der() const { return data().der; }
X509_CRL* CrlContext::x509Crl() const { return data().crl.get(); }
const Sha1Hash& CrlContext::sha1() const { return data().sha1; }
std::string CrlContext::thumbprint() const { return toHexUpper(data().sha1); }
int CrlContext::version() const { return static_cast<int>(X509_CRL_get_version(x509Crl())); }
const DistinguishedName& CrlContext::issuer() const { return data().issuer; }
orv::os::FileTime CrlContext::thisUpdate() const { return data().thisUpdate; }
std::optional<orv::os::FileTime> CrlContext::nextUpdate() const { return data().nextUpdate; }

std::string CrlContext::signatureAlgorithmOid() const {
    const ASN1_BIT_STRING* sig = nullptr;
    const X509_ALGOR* alg = nullptr;
    X509_CRL_get0_signature(x509Crl(), &sig, &alg);
    const ASN1_OBJECT* obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    return ossl::oidOf(obj);
}

const std::vector<Extension>& CrlContext::extensions() const { return data().extensions; }

std::optional<Extension> CrlContext::findExtension(std::string_view oid) const {
    for (const auto& e : data().extensions)
        if (e.oid == oid) return e;
    return std::nullopt;
}

std::optional<Bytes> CrlContext::crlNumber() const {
    auto ext = findExtension("2.5.29.20");
    if (!ext) return std::nullopt;
    try {
        return ExtensionDecoder::crlNumber(ext->value);
    } catch (const CryptError&) {
        return std::nullopt;
    }
}

std::optional<AuthorityKeyIdentifier> CrlContext::authorityKeyIdentifier() const {
    auto ext = findExtension("2.5.29.35");
    if (!ext) return std::nullopt;
    try {
        return ExtensionDecoder::authorityKeyIdentifier(ext->value);
    } catch (const CryptError&) {
        return std::nullopt;
    }
}

bool CrlContext::isDelta() const { return findExtension("2.5.29.27").has_value(); }

std::optional<IssuingDistributionPoint> CrlContext::issuingDistributionPoint() const { return data().idp; }

CrlCoverage CrlContext::coverageOf(const CertificateContext& cert) const {
    const Data& d = data();
    if (isDelta()) return CrlCoverage::Delta;
    if (d.unknownCritical) return CrlCoverage::UnknownCriticalExtension;
    if (d.unknownCriticalEntry) return CrlCoverage::UnknownCriticalEntryExtension;
    if (d.indirectEntries) return CrlCoverage::IndirectEntries;
    if (d.idpUnreadable) return CrlCoverage::UnreadableScope;
    if (!d.idp) return CrlCoverage::Covers;
    const IssuingDistributionPoint& idp = *d.idp;
    if (idp.onlyContainsAttributeCerts) return CrlCoverage::AttributeCertificatesOnly;
    if (idp.indirectCRL) return CrlCoverage::Indirect;
    if (idp.onlySomeReasons) return CrlCoverage::SomeReasonsOnly;
    if (idp.onlyContainsUserCerts || idp.onlyContainsCACerts) {
        bool readable = true;
        const bool ca = isCaCertificate(cert, &readable);
        if (!readable) return CrlCoverage::UnknownCertificateKind;
        if (idp.onlyContainsUserCerts && ca) return CrlCoverage::UserCertificatesOnly;
        if (idp.onlyContainsCACerts && !ca) return CrlCoverage::CaCertificatesOnly;
    }
    if (idp.relativeName) return CrlCoverage::RelativeDistributionPoint;
    if (!idp.fullName.empty() && !sharesDistributionPoint(idp, cert)) return CrlCoverage::OtherDistributionPoint;
    return CrlCoverage::Covers;
}

bool crlCovers(const CrlContext& crl, const CertificateContext& cert) {
    return crl.coverageOf(cert) == CrlCoverage::Covers;
}

std::size_t CrlContext::revokedCount() const {
    int n = sk_X509_REVOKED_num(X509_CRL_get_REVOKED(x509Crl()));  // -1 for a CRL without entries
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::vector<RevokedEntry> CrlContext::revokedEntries() const {
    std::vector<RevokedEntry> out;
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(x509Crl());
    for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) out.push_back(toEntry(sk_X509_REVOKED_value(revoked, i)));
    return out;
}

std::optional<RevokedEntry> CrlContext::findEntry(const CertificateContext& cert) const {
    X509_REVOKED* entry = nullptr;
    // X509_CRL_get0_by_serial sorts the entries once under the CRL's own lock.
    int found = X509_CRL_get0_by_serial(x509Crl(), &entry,
                                        const_cast<ASN1_INTEGER*>(X509_get0_serialNumber(cert.x509())));
    if (found == 0 || !entry) return std::nullopt;
    return toEntry(entry);
}

bool CrlContext::isSignedBy(const CertificateContext& issuer) const {
    EVP_PKEY* key = X509_get0_pubkey(issuer.x509());
    bool ok = key && X509_CRL_verify(x509Crl(), key) == 1;
    ERR_clear_error();
    return ok;
}

int CrlContext::compareTimeValidity(orv::os::FileTime at) const {
    if (at < thisUpdate()) return -1;
    if (auto next = nextUpdate(); next && *next < at) return 1;
    return 0;
}

PropertyBag& CrlContext::properties() const { return data().properties; }

bool CrlContext::operator==(const CrlContext& other) const {
    if (!d_ || !other.d_) return d_ == other.d_;
    return d_ == other.d_ || d_->der == other.d_->der;
}

}  // namespace orv::crypt
