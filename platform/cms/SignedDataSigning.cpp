// Changes to a message: co-signing, certificates, CRLs and unsigned attributes.
#include "platform/cms/SignedDataMessage.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/SignedDataShared.h"

namespace orv::cms {

namespace {

using detail::digestOf;
using detail::issuerAndSerialOf;
using detail::PkeyCtxPtr;

// i2d_X509 with a null output pointer allocates a buffer for the DER; the bytes are copied out and
// the buffer freed. A length of zero or less means failure, and clearing the error queue keeps
// that failure out of later OpenSSL calls.
Bytes derOf(const X509* certificate) {
    unsigned char* out = nullptr;
    const int n = i2d_X509(certificate, &out);
    if (n <= 0) {
        ERR_clear_error();
        throw CmsError(CmsErrc::InvalidArgument, "certificate cannot be encoded");
    }
    Bytes der(out, out + n);
    OPENSSL_free(out);
    return der;
}

// True only when `encoded` is exactly one element (DerReader::single throws on trailing bytes or
// bad lengths) with one of the tags; parse errors become false so each caller throws its own
// InvalidArgument.
bool isSingleElementWithTag(ByteView encoded, std::initializer_list<std::uint8_t> tags) {
    try {
        const Tlv t = DerReader::single(encoded, "element");
        for (std::uint8_t tag : tags)
            if (t.is(tag)) return true;
        return false;
    } catch (const CmsError&) {
        return false;
    }
}

}  // namespace

// --- changes ----------------------------------------------------------------

void SignedDataMessage::addSigner(const SignerParams& signerParams) {
    // The content held is what gets digested, so a detached message has nothing to sign here.
    if (!content_) throw CmsError(CmsErrc::InvalidArgument, "detached message: the content must be given to sign");
    addSignerOver(signerParams, *content_);
}

void SignedDataMessage::addSigner(const SignerParams& signerParams, const ContentSource& detachedContent) {
    // Refusing other content keeps every signer's message-digest tied to the content the message
    // carries.
    if (content_) throw CmsError(CmsErrc::InvalidArgument, "the message holds its own content");
    addSignerOver(signerParams, detachedContent);
}

namespace {

// The SignerIdentifier of the signing certificate and the SignerInfo
// version it calls for (1 issuer and serial number, 3 subject key identifier).
std::pair<Bytes, int> signerIdentifierOf(const SignerParams& signerParams) {
    // The certificate is re-encoded and its issuer Name bytes kept as they are. The serial content
    // is wrapped back in an INTEGER (0x02) and both in a SEQUENCE, so the identifier matches the
    // certificate's own encoding.
    if (signerParams.identifier == SignerIdentifier::Kind::IssuerAndSerialNumber) {
        const Bytes certDer = derOf(signerParams.certificate);
        ByteView issuer, serial;
        if (!issuerAndSerialOf(ByteView(certDer), issuer, serial))
            throw CmsError(CmsErrc::InvalidArgument, "certificate has no readable issuer and serial number");
        return {der::tlv(0x30, der::concat({issuer, der::tlv(0x02, serial)})), 1};
    }
    // The [0] implicit tag (0x80) wraps the extension's key identifier octets. Without the
    // extension nothing is computed; the call fails.
    const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(signerParams.certificate);
    if (!ski) throw CmsError(CmsErrc::InvalidArgument, "certificate has no subject key identifier");
    return {der::tlv(0x80, ByteView(ASN1_STRING_get0_data(ski), static_cast<std::size_t>(ASN1_STRING_length(ski)))), 3};
}

// The signature value over `toSign` (a digest), PKCS #1 v1.5 for RSA keys.
Bytes signDigest(EVP_PKEY* key, bool rsa, DigestAlgorithm digest, const Bytes& toSign) {
    // The length is asked first with a null output, then the signature written. The final resize
    // trims to the real length, which for ECDSA can be shorter than the first answer. For RSA,
    // naming the digest makes the padding wrap it in a DigestInfo.
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
    Bytes signature;
    std::size_t signatureLength = 0;
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        (rsa && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), evpDigest(digest)) != 1 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &signatureLength, toSign.data(), toSign.size()) != 1) {
        ERR_clear_error();
        throw CmsError(CmsErrc::CryptoFailure, "signing could not start");
    }
    signature.resize(signatureLength);
    if (EVP_PKEY_sign(ctx.get(), signature.data(), &signatureLength, toSign.data(), toSign.size()) != 1) {
        ERR_clear_error();
        throw CmsError(CmsErrc::CryptoFailure, "signing failed");
    }
    signature.resize(signatureLength);
    return signature;
}

}  // namespace

void SignedDataMessage::addSignerOver(const SignerParams& signerParams, const ContentSource& content) {
    if (!signerParams.privateKey || !signerParams.certificate) throw CmsError(CmsErrc::InvalidArgument, "signer needs a key and a certificate");
    const EVP_PKEY* certKey = X509_get0_pubkey(signerParams.certificate);
    // Signing with a key that is not the certificate's would produce a
    // message that no verifier accepts, reported here as success.
    if (!certKey || EVP_PKEY_eq(certKey, signerParams.privateKey) != 1) {
        ERR_clear_error();
        throw CmsError(CmsErrc::KeyMismatch, "the private key does not belong to the signing certificate");
    }
    // The RSA flag also selects PKCS #1 padding in signDigest and the RSA signature algorithm
    // identifier below.
    const bool rsa = EVP_PKEY_is_a(signerParams.privateKey, "RSA");
    const bool ec = EVP_PKEY_is_a(signerParams.privateKey, "EC");
    if (!rsa && !ec) throw CmsError(CmsErrc::Unsupported, "only RSA and EC keys can sign");

    // All checks run before the content is digested. Parsing each encoding throws on malformed
    // bytes, so a bad attribute fails without signing anything.
    for (const Attribute& a : signerParams.extraSignedAttributes) {
        if (a.oid == oids::kContentType || a.oid == oids::kMessageDigest)
            throw CmsError(CmsErrc::InvalidArgument, "content-type and message-digest attributes are the codec's own");
        if (a.oid == oids::kSigningTime && signerParams.signingTime)
            throw CmsError(CmsErrc::InvalidArgument, "signing time given twice");
        Attribute::parse(ByteView(a.encoded));  // well formed
    }

    // Taken before the content digest, so a certificate without the identifier asked for fails
    // before a large content is read.
    const auto [sid, signerVersion] = signerIdentifierOf(signerParams);

    // Signed attributes, DER: the SET OF sorted by encoding.
    std::vector<Bytes> attributes;
    // The content-type value is the eContentType element as held, the same bytes verification
    // compares against. The message digest is taken over the given content with the signer's
    // algorithm.
    attributes.push_back(Attribute::make(oids::kContentType, {contentTypeEncoded_}).encoded);
    attributes.push_back(Attribute::make(oids::kMessageDigest, {der::octetString(digestOf(signerParams.digest, content))}).encoded);
    if (signerParams.signingTime) attributes.push_back(Attribute::make(oids::kSigningTime, {der::time(*signerParams.signingTime)}).encoded);
    for (const Attribute& a : signerParams.extraSignedAttributes) attributes.push_back(a.encoded);
    const Bytes signedAttrs = der::setOf(std::move(attributes));
    // The signature covers the digest of the attributes with their SET tag (0x31), and signDigest
    // signs that digest.
    const Bytes toSign = Digester::digest(signerParams.digest, ByteView(signedAttrs));

    const Bytes signature = signDigest(signerParams.privateKey, rsa, signerParams.digest, toSign);

    // SHA digests are written without parameters (RFC 3370 2.1, RFC 5754 2);
    // readers accept both forms.
    const Bytes digestAlgorithm = der::tlv(0x30, der::oid(digestOid(signerParams.digest)));
    // RSA identifiers carry an explicit NULL parameter, ECDSA ones none. With
    // rsaAlgorithmNamesDigest false the identifier is rsaEncryption, and the digest is named only
    // by digestAlgorithm.
    const Bytes signatureAlgorithm =
        rsa ? der::tlv(0x30, der::concat({der::oid(signerParams.rsaAlgorithmNamesDigest ? rsaSignatureOid(signerParams.digest)
                                                                                      : oids::kRsaEncryption),
                                          der::null()}))
            : der::tlv(0x30, der::oid(ecdsaSignatureOid(signerParams.digest)));
    // In the SignerInfo the field is IMPLICIT [0]. Only the tag byte changes, from 0x31 to 0xA0,
    // with length and contents untouched, so the stored field is exactly the signed bytes
    // re-tagged.
    Bytes signedAttrsField = signedAttrs;
    signedAttrsField[0] = 0xA0;
    const Bytes signerInfo = der::tlv(
        0x30, der::concat({der::integer(signerVersion), sid, digestAlgorithm, signedAttrsField, signatureAlgorithm,
                           der::octetString(ByteView(signature))}));

    // Only now change the message, so that a failure above leaves it as it was.
    SignerInfo parsed = SignerInfo::parse(ByteView(signerInfo));
    // The set is compared by OID text, so an entry already there with NULL parameters counts as
    // the same algorithm and is not added again.
    const std::string digestOidText = digestOid(signerParams.digest);
    const bool knownDigest = std::any_of(digestAlgorithms_.begin(), digestAlgorithms_.end(),
                                         [&](const AlgorithmIdentifier& a) { return a.oid == digestOidText; });
    if (!knownDigest) {
        AlgorithmIdentifier added = AlgorithmIdentifier::parse(ByteView(digestAlgorithm));
        // A set already in DER order stays in it; any other keeps its order
        // and gains the new algorithm at the end.
        auto byEncoding = [](const AlgorithmIdentifier& a, const AlgorithmIdentifier& b) { return a.encoded < b.encoded; };
        // An empty or one-entry set counts as sorted, so the new entry is placed by encoding;
        // upper_bound puts it after any equal encodings.
        const auto at = std::is_sorted(digestAlgorithms_.begin(), digestAlgorithms_.end(), byEncoding)
                            ? std::upper_bound(digestAlgorithms_.begin(), digestAlgorithms_.end(), added, byEncoding)
                            : digestAlgorithms_.end();
        digestAlgorithms_.insert(at, std::move(added));
    }
    // Appended, so the indices of existing signers stay valid.
    signers_.push_back(std::move(parsed));
    // A subject-key-identifier signer needs SignedData version 3; max keeps a higher version
    // raised earlier by certificate or CRL kinds.
    if (signerVersion == 3) version_ = std::max(version_, 3);
}

void SignedDataMessage::addCertificate(ByteView encoded) {
    // CertificateChoices: certificate, or [0]..[3] for the other kinds.
    if (!isSingleElementWithTag(encoded, {0x30, 0xA0, 0xA1, 0xA2, 0xA3}))
        throw CmsError(CmsErrc::InvalidArgument, "not one encoded certificate");
    // Stored byte for byte after the existing ones. The tag already checked above then raises the
    // version (0xA3 to 5, 0xA2 to 4, 0xA1 to 3) and never lowers it.
    certificates_.emplace_back(encoded.begin(), encoded.end());
    // RFC 5652 5.1: versions for the other certificate kinds.
    if (encoded[0] == 0xA3) version_ = std::max(version_, 5);
    else if (encoded[0] == 0xA2) version_ = std::max(version_, 4);
    else if (encoded[0] == 0xA1) version_ = std::max(version_, 3);
}

void SignedDataMessage::addCertificate(const X509* certificate) {
    if (!certificate) throw CmsError(CmsErrc::InvalidArgument, "no certificate");
    // Re-encoded and sent through the byte form, so the same single-element check applies.
    const Bytes der = derOf(certificate);
    addCertificate(ByteView(der));
}

void SignedDataMessage::addCrl(ByteView encoded) {
    // RevocationInfoChoice: CertificateList, or [1] other.
    if (!isSingleElementWithTag(encoded, {0x30, 0xA1})) throw CmsError(CmsErrc::InvalidArgument, "not one encoded CRL");
    // A plain CertificateList leaves the version alone; only the [1] other form raises it.
    crls_.emplace_back(encoded.begin(), encoded.end());
    if (encoded[0] == 0xA1) version_ = std::max(version_, 5);
}

void SignedDataMessage::addCrl(const X509_CRL* crl) {
    if (!crl) throw CmsError(CmsErrc::InvalidArgument, "no CRL");
    // Same encode, copy and free pattern as derOf; a failed encoding throws before anything is
    // appended.
    unsigned char* out = nullptr;
    const int n = i2d_X509_CRL(crl, &out);
    if (n <= 0) {
        ERR_clear_error();
        throw CmsError(CmsErrc::InvalidArgument, "CRL cannot be encoded");
    }
    const Bytes der(out, out + n);
    OPENSSL_free(out);
    addCrl(ByteView(der));
}

void SignedDataMessage::addUnsignedAttribute(std::size_t signerIndex, const Attribute& attribute) {
    if (signerIndex >= signers_.size()) throw CmsError(CmsErrc::IndexOutOfRange, "signer index out of range");
    // The change is made on a copy, so a throw from SignerInfo::addUnsignedAttribute leaves the
    // stored signer untouched; the move then replaces it whole.
    SignerInfo changed = signers_[signerIndex];
    changed.addUnsignedAttribute(attribute);
    signers_[signerIndex] = std::move(changed);
}

void SignedDataMessage::addUnsignedAttribute(std::size_t signerIndex, ByteView encoded) {
    // Parse errors are rethrown as InvalidArgument carrying the parser's text. The index is
    // checked only afterwards, by the other overload.
    Attribute a;
    try {
        a = Attribute::parse(encoded);
    } catch (const CmsError& e) {
        throw CmsError(CmsErrc::InvalidArgument, std::string("not one encoded attribute: ") + e.what());
    }
    addUnsignedAttribute(signerIndex, a);
}

}  // namespace orv::cms
