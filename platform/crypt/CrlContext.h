#pragma once
// A CRL context, standing in for CryptoAPI's PCCRL_CONTEXT: the exact DER,
// its parsed fields, its SHA-1 and a property bag. Copies share one context;
// the empty (default) context throws CryptError InvalidArgument from every
// accessor but the bool test.
//
// The parse is shared in the process by every context of the same bytes
// (keyed by their SHA-256), and each context keeps its own properties: a
// list of 200,000 entries is parsed once, not once per certificate object or
// verification. Its entries are held as a compact table sorted by serial
// number (not a library object per entry); OpenSSL's own full parse is made
// only for x509Crl(). The entries may also be read on the first question
// that needs them (CrlEntries::OnFirstUse): a list is recognised, compared
// with the lists a store holds and its signature checked from its header
// alone.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/DistinguishedName.h"
#include "platform/crypt/ExtensionValues.h"
#include "platform/crypt/PropertyBag.h"
#include "platform/os/FileTime.h"

namespace orv::crypt {

class CertificateContext;
struct ParsedCrl;

// One revoked certificate of a CRL.
struct RevokedEntry {
    Bytes serialNumber;              // content bytes, most significant first
    orv::os::FileTime revocationDate;
    std::optional<int> reason;       // CRLReason code (1 keyCompromise ...), nullopt when absent
    std::vector<Extension> extensions;
};

// Whether a CRL is complete proof of a certificate's revocation status: a
// certificate it does not list is then not revoked. Anything but Covers means
// the list says nothing about the certificate, which must be treated as
// having no CRL at all (never as "not revoked").
enum class CrlCoverage {
    Covers,
    Delta,                          // a delta CRL lists only changes since its base
    UnknownCriticalExtension,       // a critical CRL extension we do not understand
    UnknownCriticalEntryExtension,  // a critical entry extension we do not understand
    IndirectEntries,                // an entry names another issuer (certificateIssuer)
    UnreadableScope,                // the issuingDistributionPoint does not decode
    AttributeCertificatesOnly,      // onlyContainsAttributeCerts
    Indirect,                       // indirectCRL: other issuers' certificates, not supported
    SomeReasonsOnly,                // onlySomeReasons: a partition by revocation reason
    UserCertificatesOnly,           // onlyContainsUserCerts and the certificate is a CA
    CaCertificatesOnly,             // onlyContainsCACerts and the certificate is not a CA
    UnknownCertificateKind,         // a user/CA partition and the certificate's basicConstraints do not decode
    OtherDistributionPoint,         // the list's point is none of the certificate's CRL distribution points
};

// A short English word for logs and test names ("covers", "delta", ...).
const char* crlCoverageName(CrlCoverage coverage);

// When a CRL's entries are read: at once, so that a list accepted answers
// every question (a list with an entry that does not read is refused); or on
// the first question that needs them (revocation lookups, entry counts,
// coverage), which then throws Malformed for such a list.
enum class CrlEntries { Now, OnFirstUse };

class CrlContext {
public:
    // CRLs of large CAs run to megabytes; anything over this is refused.
    static constexpr std::size_t MaxEncodedSize = 64u << 20;

    CrlContext() = default;

    // From exactly one DER CRL. Throws Malformed (bad DER, truncation,
    // trailing bytes), TooLarge over MaxEncodedSize.
    static CrlContext fromDer(ByteView der, CrlEntries entries = CrlEntries::Now);
    // From the first "X509 CRL" PEM block. Throws Malformed.
    static CrlContext fromPem(std::string_view pem, CrlEntries entries = CrlEntries::Now);
    // DER when the bytes start with a SEQUENCE tag, else PEM.
    static CrlContext fromEncoded(ByteView bytes, CrlEntries entries = CrlEntries::Now);
    static CrlContext fromFile(const std::filesystem::path& path);
    // A store's CRL file: while the file stays the same one (device, inode,
    // size, modification time) the list already parsed in this process is
    // served without reading it again. Its entries are read on first use (a
    // store holds only lists that were read whole before they went in).
    static CrlContext fromStoreFile(const std::filesystem::path& path);

    // Reads the entries now when they are not yet read (see CrlEntries).
    // Throws Malformed when one does not read.
    void readEntries() const;

    explicit operator bool() const { return static_cast<bool>(d_); }
    CrlContext detached() const;

    const Bytes& der() const;
    // OpenSSL's full parse (an object per entry: large), made on first use;
    // valid while any copy lives; do not modify.
    X509_CRL* x509Crl() const;
    // The issuer as OpenSSL reads it, without the full parse.
    const X509_NAME* issuerName() const;
    const Sha1Hash& sha1() const;
    std::string thumbprint() const;

    // 0 for a v1 CRL, 1 for v2 (as encoded).
    int version() const;
    const DistinguishedName& issuer() const;
    orv::os::FileTime thisUpdate() const;
    // nullopt when the CRL has no nextUpdate.
    std::optional<orv::os::FileTime> nextUpdate() const;
    std::string signatureAlgorithmOid() const;
    const std::vector<Extension>& extensions() const;
    std::optional<Extension> findExtension(std::string_view oid) const;
    // CRL number content bytes, nullopt when absent or malformed.
    std::optional<Bytes> crlNumber() const;
    // Authority key identifier, nullopt when absent or malformed.
    std::optional<AuthorityKeyIdentifier> authorityKeyIdentifier() const;
    // True for a delta CRL (2.5.29.27 present).
    bool isDelta() const;
    // The issuingDistributionPoint (2.5.29.28), nullopt when absent or malformed.
    std::optional<IssuingDistributionPoint> issuingDistributionPoint() const;

    // Whether this list is complete proof for `cert` (see CrlCoverage). The
    // list's issuer and signature are not looked at here: callers pick lists
    // of the certificate's issuer whose signature verifies, then ask this.
    // Rules: no delta; every critical extension of the list and of its
    // entries understood, no certificateIssuer entry; and, under an
    // issuingDistributionPoint: not indirect, not for attribute
    // certificates, no onlySomeReasons, onlyContainsUserCerts only for a
    // certificate that is not a CA (basicConstraints cA), onlyContainsCACerts
    // only for one that is, and a named point only when one of the
    // certificate's CRL distribution points names it: the same GeneralName
    // byte for byte, or directory names equal after canonicalisation, a
    // name relative to the CRL issuer (on either side) being made full
    // against that issuer first.
    CrlCoverage coverageOf(const CertificateContext& cert) const;
    // For a delta CRL: the same rules but the first, so Covers means that
    // the delta, applied over a complete base of the same scope, speaks for
    // `cert`. Delta for a list that is not a delta.
    CrlCoverage deltaCoverageOf(const CertificateContext& cert) const;
    // The deltaCRLIndicator's BaseCRLNumber content bytes; nullopt when the
    // list is no delta or the value is malformed.
    std::optional<Bytes> baseCrlNumber() const;

    std::size_t revokedCount() const;
    std::vector<RevokedEntry> revokedEntries() const;
    // CertFindCertificateInCRL: the entry for `cert` (serial match; the CRL's
    // issuer is not compared here), nullopt when not listed. Every entry is
    // read, and held to what reading the hit accepts, before the first
    // answer: a list with one that does not read throws Malformed here (and
    // from revokedCount, revokedEntries and coverageOf), never "not listed".
    std::optional<RevokedEntry> findEntry(const CertificateContext& cert) const;
    // The same by serial number (INTEGER content octets), compared as numbers.
    std::optional<RevokedEntry> findEntryBySerial(ByteView serialContent) const;

    // The CRL's signature verifies with `issuer`'s key.
    bool isSignedBy(const CertificateContext& issuer) const;
    // thisUpdate <= at and (no nextUpdate or at <= nextUpdate):
    // CertVerifyCRLTimeValidity == 0. Gives -1 before, 0 inside, +1 after.
    int compareTimeValidity(orv::os::FileTime at) const;

    PropertyBag& properties() const;
    bool operator==(const CrlContext& other) const;

    struct Data;

private:
    explicit CrlContext(std::shared_ptr<Data> d) : d_(std::move(d)) {}
    const Data& data() const;
    CrlCoverage scopeOf(const CertificateContext& cert) const;
    std::shared_ptr<Data> d_;
};

// The list is complete proof for the certificate (coverageOf gives Covers).
bool crlCovers(const CrlContext& crl, const CertificateContext& cert);

}  // namespace orv::crypt
