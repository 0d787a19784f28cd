/*
 * Checks one signer of a SignedData message against the content the message holds, against content
 * given apart, or against a content digest given directly, and returns each outcome as a
 * SignerVerification. verify drives the whole path. It resolves the signer's digest algorithm and
 * signature scheme, collects candidate certificates from the message (or takes the caller's), and
 * obtains the content digest. It then checks the content-type and message-digest signed attributes
 * and works out the digest the signature covers. Last, it tries each candidate key through
 * verifyWithCertificate, which also checks any ESS signing-certificate attributes. Digests of the
 * held content come from the message's contentDigest cache; content given apart is digested on
 * every call.
 */
#include "platform/cms/SignedDataMessage.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <variant>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/SignedDataShared.h"

namespace orv::cms {

namespace {

using detail::digestOf;
using detail::parseCertificate;
using detail::PkeyCtxPtr;
using detail::X509Ptr;

}  // namespace

// --- verification -----------------------------------------------------------

const char* toString(VerifyStatus status) {
    // The switch has no default case, so a value outside the listed enumerators falls through to
    // "unknown".
    switch (status) {
        case VerifyStatus::Ok: return "ok";
        case VerifyStatus::BadSignature: return "bad signature";
        case VerifyStatus::DigestMismatch: return "digest mismatch";
        case VerifyStatus::SignerCertificateNotFound: return "signer certificate not found";
        case VerifyStatus::OtherFailure: return "other failure";
        case VerifyStatus::UnsupportedAlgorithm: return "algorithm not accepted";
        case VerifyStatus::ContentTypeAttributeInvalid: return "content-type attribute invalid";
        case VerifyStatus::MessageDigestAttributeInvalid: return "message-digest attribute invalid";
        case VerifyStatus::SigningCertificateMismatch: return "signing certificate mismatch";
    }
    return "unknown";
}

// A null certificate means the candidates come from the message's own certificates; a null
// detached source means the content held.
SignerVerification SignedDataMessage::verifySigner(std::size_t index) const { return verify(index, nullptr, nullptr); }

SignerVerification SignedDataMessage::verifySigner(std::size_t index, const ContentSource& detachedContent) const {
    return verify(index, nullptr, &detachedContent);
}

SignerVerification SignedDataMessage::verifySignerWithCertificate(std::size_t index, X509* certificate,
                                                                  const ContentSource* detachedContent) const {
    // verify takes a null certificate as "search the message", so a null here is refused instead
    // of silently changing what is checked.
    if (!certificate) throw CmsError(CmsErrc::InvalidArgument, "no certificate");
    return verify(index, certificate, detachedContent);
}

// Content given apart wins over the content held. The result is null only for a detached message
// with nothing given, which verify reports as DigestMismatch.
const ContentSource* SignedDataMessage::contentFor(const ContentSource* detached) const {
    if (detached) return detached;
    return content_ ? &*content_ : nullptr;
}

namespace {

// How a signature value is checked: the padding for an RSA key and, for
// RSASSA-PSS, the parameters the signer chose.
struct SignatureScheme {
    bool rsa = false;
    bool pss = false;
    // The MGF1 digest, always set by pssScheme, which reads it from the parameters or takes the
    // SHA-1 default.
    const EVP_MD* pssMgf1 = nullptr;
    // The RSASSA-PSS-params default salt length (RFC 4055), kept when the parameters omit
    // saltLength.
    int pssSaltLength = 20;
};

// RSASSA-PSS-params (RFC 4055 section 3.1): the hash must be the signer's
// digest algorithm, MGF1 over a digest we accept, trailer field 1.
std::optional<SignatureScheme> pssScheme(const AlgorithmIdentifier& alg, DigestAlgorithm digest) {
    // Hash and MGF1 hash start at the RFC 4055 defaults (SHA-1) and are overwritten only by fields
    // the parameters actually carry.
    SignatureScheme scheme;
    scheme.rsa = true;
    scheme.pss = true;
    DigestAlgorithm hash = DigestAlgorithm::Sha1;
    DigestAlgorithm mgfHash = DigestAlgorithm::Sha1;
    // Absent parameters or a two-byte NULL keep every default. Anything else must decode whole as
    // RSASSA-PSS-params: p must reach the end, so trailing bytes are refused.
    if (!alg.parameters.empty() && !(alg.parameters.size() == 2 && alg.parameters[0] == 0x05)) {
        const unsigned char* p = alg.parameters.data();
        std::unique_ptr<RSA_PSS_PARAMS, decltype(&RSA_PSS_PARAMS_free)> params(
            d2i_RSA_PSS_PARAMS(nullptr, &p, static_cast<long>(alg.parameters.size())), RSA_PSS_PARAMS_free);
        if (!params || p != alg.parameters.data() + alg.parameters.size()) {
            ERR_clear_error();
            return std::nullopt;
        }
        // Renders the OID as numeric dotted text (flag 1 means no short names) and maps it through
        // digestFromOid, so an OID the codec does not accept gives nullopt.
        auto digestOfAlgor = [](const X509_ALGOR* a) -> std::optional<DigestAlgorithm> {
            const ASN1_OBJECT* obj = nullptr;
            X509_ALGOR_get0(&obj, nullptr, nullptr, a);
            char text[80];
            if (OBJ_obj2txt(text, sizeof text, obj, 1) <= 0) return std::nullopt;
            return digestFromOid(text);
        };
        if (params->hashAlgorithm) {
            auto h = digestOfAlgor(params->hashAlgorithm);
            if (!h) return std::nullopt;
            hash = *h;
        }
        // The mask generation function must be MGF1, and its parameter a SEQUENCE holding the
        // AlgorithmIdentifier of the MGF1 hash, which is unpacked and mapped like the main hash.
        if (params->maskGenAlgorithm) {
            const ASN1_OBJECT* obj = nullptr;
            const void* value = nullptr;
            int type = 0;
            X509_ALGOR_get0(&obj, &type, &value, params->maskGenAlgorithm);
            if (OBJ_obj2nid(obj) != NID_mgf1 || type != V_ASN1_SEQUENCE) return std::nullopt;
            std::unique_ptr<X509_ALGOR, decltype(&X509_ALGOR_free)> inner(
                static_cast<X509_ALGOR*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(X509_ALGOR),
                                                                   params->maskGenAlgorithm->parameter)),
                X509_ALGOR_free);
            if (!inner) {
                ERR_clear_error();
                return std::nullopt;
            }
            auto h = digestOfAlgor(inner.get());
            if (!h) return std::nullopt;
            mgfHash = *h;
        }
        if (params->saltLength) {
            // ASN1_INTEGER_get gives -1 on failure, which the salt < 0 test refuses; values above
            // 1024 are refused as out of range.
            const long salt = ASN1_INTEGER_get(params->saltLength);
            if (salt < 0 || salt > 1024) return std::nullopt;
            scheme.pssSaltLength = static_cast<int>(salt);
        }
        if (params->trailerField && ASN1_INTEGER_get(params->trailerField) != 1) return std::nullopt;
    }
    // The PSS hash must equal the signer's digestAlgorithm. For example, parameters naming SHA-256
    // under a SHA-384 digestAlgorithm give nullopt, which signatureSchemeOf reports as
    // UnsupportedAlgorithm.
    if (hash != digest) return std::nullopt;
    scheme.pssMgf1 = evpDigest(mgfHash);
    return scheme;
}

// The certificate's DER.
Bytes certificateDer(X509* cert) {
    // Returns empty instead of throwing when the certificate cannot be encoded; essMismatch then
    // treats an empty encoding as naming another certificate.
    unsigned char* buf = nullptr;
    const int n = i2d_X509(cert, &buf);
    if (n <= 0) {
        ERR_clear_error();
        return {};
    }
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    return der;
}

// Compared as dotted text against Attribute::oid.
constexpr const char* kSigningCertificate = "1.2.840.113549.1.9.16.2.12";    // RFC 2634, ESSCertID (SHA-1)
constexpr const char* kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";  // RFC 5035, ESSCertIDv2

// The ESS signing-certificate attributes, when present, must name `der`
// by the hash of their first ESSCertID (the signer's own certificate).
// Gives nullopt when they do (or are absent), else the failure.
std::optional<std::pair<VerifyStatus, std::string>> essMismatch(const SignerInfo& s, const Bytes& der) {
    // Each attribute is checked on its own and passes when absent. When present, it must occur
    // once with one value, and the hash of the whole certificate DER must equal the first
    // ESSCertID's certHash. Further ESSCertIDs and policies are not read.
    for (const char* oid : {kSigningCertificate, kSigningCertificateV2}) {
        const bool v2 = std::string_view(oid) == kSigningCertificateV2;
        std::size_t count = 0;
        for (const Attribute& a : s.signedAttributes()) {
            if (a.oid != oid) continue;
            if (++count > 1 || a.values.size() != 1)
                return std::make_pair(VerifyStatus::SigningCertificateMismatch,
                                      std::string("signing-certificate attribute not single-valued"));
            // SigningCertificate(V2) ::= SEQUENCE { certs SEQUENCE OF ESSCertID(v2), policies OPTIONAL }
            // ESSCertID ::= SEQUENCE { certHash OCTET STRING, issuerSerial OPTIONAL }
            // ESSCertIDv2 ::= SEQUENCE { hashAlgorithm DEFAULT sha256, certHash, issuerSerial OPTIONAL }
            Bytes certHash;
            // ESSCertIDv2's hashAlgorithm defaults to SHA-256; ESSCertID always uses SHA-1.
            DigestAlgorithm hash = v2 ? DigestAlgorithm::Sha256 : DigestAlgorithm::Sha1;
            try {
                // Any DerReader error while walking value, certs and the first ESSCertID is caught
                // below and becomes SigningCertificateMismatch ("malformed").
                const Tlv outer = DerReader::single(ByteView(a.values.front()), "signing certificate");
                if (!outer.is(0x30)) throw CmsError(CmsErrc::Malformed, "signing certificate");
                DerReader top = DerReader(ByteView()).enter(outer);
                const Tlv certs = top.expect(0x30, "certs");
                DerReader list = top.enter(certs);
                const Tlv id = list.expect(0x30, "ESSCertID");
                DerReader fields = list.enter(id);
                if (v2) {
                    // An explicit hashAlgorithm that the codec does not accept returns
                    // UnsupportedAlgorithm from inside the try, so it is not turned into a
                    // mismatch.
                    if (auto alg = fields.nextIf(0x30)) {
                        const auto d = digestFromOid(AlgorithmIdentifier::parse(alg->element).oid);
                        if (!d)
                            return std::make_pair(VerifyStatus::UnsupportedAlgorithm,
                                                  std::string("signing-certificate hash algorithm not accepted"));
                        hash = *d;
                    }
                }
                const Tlv h = fields.expect(0x04, "certHash");
                certHash.assign(h.content.begin(), h.content.end());
            } catch (const CmsError&) {
                return std::make_pair(VerifyStatus::SigningCertificateMismatch,
                                      std::string("signing-certificate attribute malformed"));
            }
            // The hash is taken over the certificate actually used to verify, so a carried decoy
            // whose key verifies but whose hash differs still fails here.
            if (der.empty() || Digester::digest(hash, ByteView(der)) != certHash)
                return std::make_pair(VerifyStatus::SigningCertificateMismatch,
                                      std::string("signing-certificate attribute names another certificate"));
        }
    }
    return std::nullopt;
}

using Verdict = std::pair<VerifyStatus, std::string>;

// The signature scheme the signer names, when accepted with `digest`.
std::variant<SignatureScheme, Verdict> signatureSchemeOf(const SignerInfo& s, DigestAlgorithm digest) {
    // PSS goes to pssScheme for its parameters. Otherwise RSA is accepted as rsaEncryption or a
    // known signature OID under the PKCS #1 arc, and EC as id-ecPublicKey or a known OID under the
    // ecdsa-with arc. rfind(prefix, 0) == 0 is a starts-with test.
    const std::string& sigOid = s.signatureAlgorithm().oid;
    SignatureScheme scheme;
    if (sigOid == oids::kRsaPss) {
        auto pss = pssScheme(s.signatureAlgorithm(), digest);
        if (!pss) return Verdict{VerifyStatus::UnsupportedAlgorithm, "RSASSA-PSS parameters not accepted"};
        return *pss;
    }
    scheme.rsa = sigOid == oids::kRsaEncryption || (digestOfSignatureOid(sigOid) && sigOid.rfind("1.2.840.113549.1.1.", 0) == 0);
    const bool ec = sigOid == oids::kEcPublicKey || (digestOfSignatureOid(sigOid) && sigOid.rfind("1.2.840.10045.4.", 0) == 0);
    if (!scheme.rsa && !ec) return Verdict{VerifyStatus::UnsupportedAlgorithm, "signature algorithm not accepted " + sigOid};
    return scheme;
}

// RFC 5652 sections 5.3 and 11: exactly one content-type attribute of one
// value, the eContentType; exactly one message-digest attribute, equal to
// the content's digest. Nothing when they hold.
std::optional<Verdict> signedAttributesMismatch(const SignerInfo& s, const std::string& eContentType,
                                                const Bytes& contentDigest) {
    // Counts every content-type and message-digest attribute, keeping a pointer to the last of
    // each; the counts decide validity before either value is read.
    std::size_t contentTypes = 0, digests = 0;
    const Attribute* contentType = nullptr;
    const Attribute* md = nullptr;
    for (const Attribute& a : s.signedAttributes()) {
        if (a.oid == oids::kContentType) {
            ++contentTypes;
            contentType = &a;
        } else if (a.oid == oids::kMessageDigest) {
            ++digests;
            md = &a;
        }
    }
    // The || short-circuits, so contentType is dereferenced only after exactly one was counted,
    // when it is non-null.
    if (contentTypes != 1 || contentType->values.size() != 1)
        return Verdict{VerifyStatus::ContentTypeAttributeInvalid, "not exactly one content-type attribute of one value"};
    try {
        const Tlv v = DerReader::single(ByteView(contentType->values.front()), "content type");
        // The OID is compared as dotted text with eContentType. Content-type is checked first, so
        // an attribute set wrong in both ways reports ContentTypeAttributeInvalid.
        if (!v.is(0x06) || DerReader::oidText(v.content) != eContentType)
            return Verdict{VerifyStatus::ContentTypeAttributeInvalid, "content-type attribute differs from the eContentType"};
    } catch (const CmsError&) {
        return Verdict{VerifyStatus::ContentTypeAttributeInvalid, "content-type attribute malformed"};
    }
    if (digests != 1 || md->values.size() != 1)
        return Verdict{VerifyStatus::MessageDigestAttributeInvalid, "not exactly one message-digest attribute of one value"};
    Bytes expected;
    try {
        const Tlv v = DerReader::single(ByteView(md->values.front()), "message digest");
        if (!v.is(0x04)) return Verdict{VerifyStatus::MessageDigestAttributeInvalid, "message-digest attribute malformed"};
        expected.assign(v.content.begin(), v.content.end());
    } catch (const CmsError&) {
        return Verdict{VerifyStatus::MessageDigestAttributeInvalid, "message-digest attribute malformed"};
    }
    // A well-formed attribute holding a different value gives DigestMismatch, not
    // MessageDigestAttributeInvalid.
    if (expected != contentDigest) return Verdict{VerifyStatus::DigestMismatch, "content digest differs from the message-digest attribute"};
    return std::nullopt;
}

// One certificate's verdict on the signer's signature value over `signedDigest`.
Verdict verifyWithCertificate(const SignerInfo& s, const SignatureScheme& scheme, DigestAlgorithm digest,
                              const Bytes& signedDigest, X509* cert) {
    // The key is borrowed from the certificate and not freed here.
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key) {
        ERR_clear_error();
        return {VerifyStatus::OtherFailure, "signer certificate key cannot be read"};
    }
    // An RSA key serves both PKCS #1 v1.5 and PSS, an RSA-PSS key only a PSS signature, and an EC
    // key only ECDSA.
    const bool rsaKey = EVP_PKEY_is_a(key, "RSA") || (scheme.pss && EVP_PKEY_is_a(key, "RSA-PSS"));
    if (!(scheme.rsa ? rsaKey : EVP_PKEY_is_a(key, "EC")))
        return {VerifyStatus::OtherFailure, "certificate key does not suit the signature algorithm"};
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
    bool ready = ctx && EVP_PKEY_verify_init(ctx.get()) == 1;
    if (ready && rsaKey) {
        if (scheme.pss) {
            ready = EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PSS_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), scheme.pssMgf1) == 1 &&
                    EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), scheme.pssSaltLength) == 1;
        } else {
            ready = EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1;
        }
    }
    // Naming the digest lets the RSA PKCS #1 check match it inside the DigestInfo and lets ECDSA
    // check the digest length.
    ready = ready && EVP_PKEY_CTX_set_signature_md(ctx.get(), evpDigest(digest)) == 1;
    if (!ready) {
        ERR_clear_error();
        return {VerifyStatus::OtherFailure, "verification could not start"};
    }
    const Bytes& sig = s.signature();
    // Any result other than 1 is BadSignature, whether 0 for a wrong signature or negative for an
    // error; the error queue is cleared either way.
    const int ok = EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), signedDigest.data(), signedDigest.size());
    ERR_clear_error();
    if (ok != 1) return {VerifyStatus::BadSignature, "signature does not verify with the certificate's key"};
    // The ESS check runs only after the signature verifies, so a wrong signature is always
    // reported as BadSignature first.
    if (auto ess = essMismatch(s, certificateDer(cert))) return *ess;
    return {VerifyStatus::Ok, ""};
}

}  // namespace

SignerVerification SignedDataMessage::verifySignerForDigest(std::size_t index, ByteView contentDigest) const {
    // A preset digest makes verify skip the content lookup, so this works whether or not the
    // message holds content and never gives "no content to verify against".
    const Bytes digest(contentDigest.begin(), contentDigest.end());
    return verify(index, nullptr, nullptr, &digest);
}

SignerVerification SignedDataMessage::verify(std::size_t index, X509* given, const ContentSource* detached,
                                             const Bytes* presetDigest) const {
    // signer() throws IndexOutOfRange before any other work.
    const SignerInfo& s = signer(index);
    SignerVerification result;
    // Writes status and detail into result and returns a copy, keeping any certificateIndex
    // already recorded.
    auto verdict = [&result](VerifyStatus status, std::string detail) {
        result.status = status;
        result.detail = std::move(detail);
        return result;
    };

    // Algorithms are settled before certificates and content, so an unaccepted algorithm is
    // reported without reading a file content.
    const std::optional<DigestAlgorithm> digest = digestFromOid(s.digestAlgorithm().oid);
    if (!digest) return verdict(VerifyStatus::UnsupportedAlgorithm, "digest algorithm not accepted " + s.digestAlgorithm().oid);
    const auto schemeOrRefusal = signatureSchemeOf(s, *digest);
    if (const auto* refusal = std::get_if<Verdict>(&schemeOrRefusal)) return verdict(refusal->first, refusal->second);
    const SignatureScheme& scheme = std::get<SignatureScheme>(schemeOrRefusal);

    // The certificates that may be the signer's: the one given, or every
    // carried certificate matching the signer's identifier (a decoy with the
    // same issuer and serial number must not hide the genuine one).
    std::vector<std::size_t> candidates;
    // certificateIndex is set to the first match early, so later failures such as DigestMismatch
    // still report which certificate was found. With a given certificate no index is set, and the
    // certificate is not matched against the identifier.
    if (!given) {
        for (std::size_t i = 0; i < certificates_.size(); ++i)
            if (certificateMatches(s.signerIdentifier(), ByteView(certificates_[i]))) candidates.push_back(i);
        if (candidates.empty()) return verdict(VerifyStatus::SignerCertificateNotFound, "no certificate of the message names this signer");
        result.certificateIndex = candidates.front();
    }

    Bytes contentDigest;
    if (presetDigest) {
        contentDigest = *presetDigest;
    } else {
        const ContentSource* content = contentFor(detached);
        if (!content) return verdict(VerifyStatus::DigestMismatch, "no content to verify against");
        // The held content goes through the cached contentDigest; content given apart is digested
        // anew on every call.
        contentDigest = detached ? digestOf(*digest, *content) : this->contentDigest(*digest);
        // A document given apart for a message that carries its own content:
        // what is verified must be what the message carries, or a reader of the
        // carried content would take it as verified.
        if (detached && content_ && this->contentDigest(*digest) != contentDigest)
            return verdict(VerifyStatus::DigestMismatch, "the document given differs from the content the message carries");
    }

    // Without signed attributes the signature covers the content digest itself. With them, it
    // covers the digest of the attributes in the form signedAttributesForSignature gives, after
    // they are checked against the content digest.
    Bytes signedDigest = contentDigest;
    if (s.hasSignedAttributes()) {
        if (auto mismatch = signedAttributesMismatch(s, contentType_, contentDigest))
            return verdict(mismatch->first, std::move(mismatch->second));
        const Bytes tbs = s.signedAttributesForSignature();
        signedDigest = Digester::digest(*digest, ByteView(tbs));
    }

    if (given) {
        auto [status, detail] = verifyWithCertificate(s, scheme, *digest, signedDigest, given);
        return verdict(status, std::move(detail));
    }
    // The first candidate's verdict stands unless another one verifies.
    std::optional<Verdict> first;
    // Each candidate is parsed fresh, and the first Ok wins with its index recorded. For example,
    // with two certificates sharing an issuer and serial, where the first gives BadSignature and
    // the second verifies, the result is Ok with certificateIndex 1.
    for (std::size_t k : candidates) {
        X509Ptr cert = parseCertificate(ByteView(certificates_[k]));
        Verdict r = cert ? verifyWithCertificate(s, scheme, *digest, signedDigest, cert.get())
                         : Verdict{VerifyStatus::OtherFailure, "signer certificate cannot be parsed"};
        if (r.first == VerifyStatus::Ok) {
            result.certificateIndex = k;
            return verdict(r.first, std::move(r.second));
        }
        if (!first) first = std::move(r);
    }
    // candidates cannot be empty here because of the early return, so first holds the first
    // candidate's verdict.
    result.certificateIndex = candidates.front();
    return verdict(first->first, std::move(first->second));
}

}  // namespace orv::cms
