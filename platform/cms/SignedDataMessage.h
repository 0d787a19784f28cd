#pragma once
// A CMS SignedData message (RFC 5652; PKCS #7 v1.5 as CryptoAPI writes it)
// that can be decoded, read, changed and encoded again without disturbing
// what is already signed.
//
// Decoding accepts DER and BER (indefinite lengths, constructed OCTET
// STRINGs), attached and detached messages, id-data or any other content
// type, and keeps the original bytes of every signer, certificate and CRL.
// Encoding writes the outer structure again in DER (definite lengths) around
// those kept bytes: existing signatures, certificates and CRLs come out byte
// for byte as they came in, in their stored order. OpenSSL's CMS encoder is
// never used for this: it re-sorts signed attributes and certificates, which
// breaks signatures made by other producers and reorders certification paths.
//
// What CryptoAPI's message functions give, and where it is here:
//   CMSG_CONTENT_PARAM             content(), contentSize(), forEachContentChunk()
//   CMSG_SIGNER_COUNT_PARAM        signerCount()
//   CMSG_SIGNER_CERT_INFO_PARAM    signer(i).signerIdentifier()
//   CMSG_SIGNER_AUTH_ATTR_PARAM    signer(i).signedAttributes()
//   CMSG_SIGNER_UNAUTH_ATTR_PARAM  signer(i).unsignedAttributes()
//   CMSG_ENCRYPTED_DIGEST          signer(i).signature()
//   CMSG_CERT_COUNT_PARAM / _PARAM certificateCount(), certificate(i)
//   CMSG_CRL_COUNT_PARAM / _PARAM  crlCount(), crl(i)
//   CMSG_ENCODED_MESSAGE           encode(), encodeTo(), encodeToFile()
//   CMSG_CTRL_ADD_SIGNER           addSigner()
//   CMSG_CTRL_ADD_CERT / _ADD_CRL  addCertificate(), addCrl() (duplicates allowed)
//   CMSG_CTRL_ADD_SIGNER_UNAUTH_ATTR  addUnsignedAttribute()
//   CMSG_CTRL_VERIFY_SIGNATURE     verifySigner(), verifySignerWithCertificate()
//
// Error contract: malformed or unsupported input, misuse and I/O failures
// throw CmsError; verification verdicts are SignerVerification values. A
// failed change leaves the message as it was. One object is not safe for
// concurrent use; distinct objects are independent.

#include <openssl/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cms/Bytes.h"
#include "platform/cms/CmsOids.h"
#include "platform/cms/ContentSource.h"
#include "platform/cms/DigestAlgorithm.h"
#include "platform/cms/SignerInfo.h"
#include "platform/cms/SignerVerification.h"

namespace orv::cms {

// What a new signer is made of.
struct SignerParams {
    EVP_PKEY* privateKey = nullptr;  // borrowed; RSA (PKCS #1 v1.5 signatures) or EC (ECDSA)
    X509* certificate = nullptr;     // borrowed; must carry the public half of privateKey
    DigestAlgorithm digest = DigestAlgorithm::Sha256;
    // RSA: the signature algorithm written as the one that names the digest
    // (sha256WithRSAEncryption, RFC 5754 section 3.2) rather than
    // rsaEncryption, which CryptoAPI writes. EC keys always name it.
    bool rsaAlgorithmNamesDigest = false;
    // IssuerAndSerialNumber gives a version 1 SignerInfo (what CryptoAPI
    // writes); SubjectKeyIdentifier a version 3 one, which needs the
    // certificate's subject key identifier extension.
    SignerIdentifier::Kind identifier = SignerIdentifier::Kind::IssuerAndSerialNumber;
    // Written as the signingTime attribute (UTCTime for 1950-2049).
    std::optional<std::chrono::sys_seconds> signingTime;
    // Any further signed attributes, e.g. the document name and description
    // (Attribute::make(oid, {DER value})). content-type and message-digest
    // are always added by the codec and may not appear here.
    std::vector<Attribute> extraSignedAttributes;
};

class SignedDataMessage final {
public:
    // --- decoding ----------------------------------------------------------
    // Takes the buffer over; the content is served from it without a copy.
    // Throws CmsError(Malformed) for anything that is not a well-formed
    // ContentInfo holding SignedData (trailing bytes included), and
    // CmsError(Unsupported) for another ContentInfo type.
    static SignedDataMessage decode(Bytes encoded);
    static SignedDataMessage decode(ByteView encoded);
    // Decodes a file; CmsError(Io) when it cannot be read. An attached
    // message of some size is not read whole: its layout is read and its
    // content stays in the file, read in chunks whenever it is digested or
    // written (and checked to be the same file each time); the signers,
    // certificates and CRLs are held as they would be from memory, so a
    // message changed and encoded again keeps every existing byte.
    static SignedDataMessage decodeFile(const std::filesystem::path& path);

    // --- new messages --------------------------------------------------------
    // No content inside (a detached signature); signers are added over
    // content given to addSigner.
    static SignedDataMessage createDetached(std::string_view contentType = oids::kData);
    // The content inside. From a file source the content is read in chunks
    // when signing and again when encoding, never held whole.
    static SignedDataMessage createAttached(Bytes content, std::string_view contentType = oids::kData);
    static SignedDataMessage createAttached(ContentSource content, std::string_view contentType = oids::kData);

    // --- reading -------------------------------------------------------------
    // The SignedData version as decoded (new messages: 1, or 3 for content
    // other than id-data); raised by changes that need it (a version 3 signer).
    int version() const { return version_; }
    // eContentType as dotted text.
    const std::string& contentType() const { return contentType_; }
    // False for a detached message (no eContent). An attached message may
    // still hold zero bytes.
    bool hasContent() const { return content_.has_value(); }
    std::uint64_t contentSize() const { return content_ ? content_->size() : 0; }
    // The content, constructed OCTET STRING parts concatenated; empty when
    // detached. For PKCS #7 v1.5 content of another type that is not wrapped
    // in an OCTET STRING, the content octets of that element (what its
    // signers digested).
    Bytes content() const;
    // Where the content lies (memory or the signature file's byte ranges),
    // for reading later without a copy now; nullopt when detached.
    const std::optional<ContentSource>& contentSource() const { return content_; }
    // The content in chunks, without a copy.
    void forEachContentChunk(const ContentSource::ChunkFn& fn) const;
    // The digest of the content held (of zero bytes when detached). The
    // first request digests the content once with this algorithm and every
    // algorithm the signers name, so a large content is read one time for
    // all of them; later requests are answered from that pass. Throws
    // CmsError(Io/ContentChanged) when a file content cannot be read.
    Bytes contentDigest(DigestAlgorithm algorithm) const;

    const std::vector<AlgorithmIdentifier>& digestAlgorithms() const { return digestAlgorithms_; }

    std::size_t signerCount() const { return signers_.size(); }
    // Throws CmsError(IndexOutOfRange).
    const SignerInfo& signer(std::size_t index) const;

    // Every CertificateChoices element in stored order, as held: X.509
    // certificates and the other choices (attribute certificates, ...).
    std::size_t certificateCount() const { return certificates_.size(); }
    ByteView certificate(std::size_t index) const;
    bool isX509Certificate(std::size_t index) const;
    // Every RevocationInfoChoice element in stored order, as held.
    std::size_t crlCount() const { return crls_.size(); }
    ByteView crl(std::size_t index) const;

    // The first certificate of this message (never from anywhere else) that
    // the signer's identifier names: same issuer Name encoding and serial
    // number, or same subject key identifier (the extension; without it, the
    // SHA-1 of the public key bits).
    std::optional<std::size_t> findSignerCertificate(std::size_t signerIndex) const;
    static bool certificateMatches(const SignerIdentifier& sid, ByteView certificateDer);

    // --- changes -------------------------------------------------------------
    // Adds a signer over the content held; CmsError(InvalidArgument) for a
    // detached message. Adds the digest algorithm to the set when new. Does
    // not add the certificate: call addCertificate, as with CryptoAPI.
    // Throws CmsError(KeyMismatch) when the key is not the certificate's,
    // CmsError(Unsupported) for a key type other than RSA and EC.
    void addSigner(const SignerParams& signerParams);
    // Adds a signer over content given apart (a detached message); the
    // message stays detached. CmsError(InvalidArgument) when the message holds
    // its own content.
    void addSigner(const SignerParams& signerParams, const ContentSource& detachedContent);

    // Appended after the ones there; the same certificate twice is allowed.
    // The bytes must be one well-formed element (CmsError(InvalidArgument)).
    void addCertificate(ByteView encoded);
    void addCertificate(const X509* certificate);
    void addCrl(ByteView encoded);
    void addCrl(const X509_CRL* crl);

    // See SignerInfo::addUnsignedAttribute. Throws CmsError(IndexOutOfRange).
    void addUnsignedAttribute(std::size_t signerIndex, const Attribute& attribute);
    // `encoded` is one Attribute (SEQUENCE { type, SET OF value }); CmsError(InvalidArgument) otherwise.
    void addUnsignedAttribute(std::size_t signerIndex, ByteView encoded);

    // --- verification --------------------------------------------------------
    // Signer `index` over the content held (DigestMismatch when detached),
    // with its certificate taken only from this message. Throws only
    // CmsError(IndexOutOfRange), and CmsError(Io/ContentChanged) when a file
    // content cannot be read.
    SignerVerification verifySigner(std::size_t index) const;
    // The same over content given apart.
    SignerVerification verifySigner(std::size_t index, const ContentSource& detachedContent) const;
    // As the detached form for content whose digest, with the signer's
    // digest algorithm, is `contentDigest`: for a detached signature checked
    // when only the content's digest is at hand (a time-stamp authority's
    // detached signature over a request's imprint).
    SignerVerification verifySignerForDigest(std::size_t index, ByteView contentDigest) const;
    // With a certificate the caller chose (CMSG_CTRL_VERIFY_SIGNATURE with a
    // given public key); `detachedContent` null means the content held.
    SignerVerification verifySignerWithCertificate(std::size_t index, X509* certificate,
                                                   const ContentSource* detachedContent = nullptr) const;

    // --- encoding ------------------------------------------------------------
    std::uint64_t encodedSize() const;
    Bytes encode() const;
    // Streams the encoding to `sink` in order; a file content is read in chunks.
    void encodeTo(const std::function<void(ByteView)>& sink) const;
    // Writes a temporary file beside `path` and renames it over `path`, so a
    // failure never leaves a partial file. CmsError(Io) on failure.
    void encodeToFile(const std::filesystem::path& path) const;
    // The same, also handing every piece written to `tee` (e.g. to keep a
    // small signature's bytes without encoding it twice).
    void encodeToFile(const std::filesystem::path& path, const std::function<void(ByteView)>& tee) const;

private:
    SignedDataMessage() = default;

    // The file's layout read through a small window, the content left in the
    // file; nullopt when the file does not have the shape this reading knows
    // (the caller then decodes it whole, which reports what is wrong).
    static std::optional<SignedDataMessage> decodeLaidOut(int fd, const std::filesystem::path& path,
                                                          const ContentSource::FileIdentity& identity);

    SignerVerification verify(std::size_t index, X509* given, const ContentSource* detached,
                              const Bytes* presetDigest = nullptr) const;
    const ContentSource* contentFor(const ContentSource* detached) const;
    void addSignerOver(const SignerParams& signerParams, const ContentSource& content);

    std::shared_ptr<const Bytes> input_;  // the decoded bytes; content views point into it
    int version_ = 1;
    std::vector<AlgorithmIdentifier> digestAlgorithms_;
    std::string contentType_ = oids::kData;
    Bytes contentTypeEncoded_;            // the eContentType element as held or built
    std::optional<ContentSource> content_;
    ByteView otherContentElement_;        // PKCS #7 v1.5 content not in an OCTET STRING, inside input_
    bool certificatesPresent_ = false;
    bool crlsPresent_ = false;
    std::vector<Bytes> certificates_;
    std::vector<Bytes> crls_;
    std::vector<SignerInfo> signers_;
    // contentDigest's results; cleared by nothing, since the content held
    // never changes once the message exists.
    mutable std::vector<std::pair<DigestAlgorithm, Bytes>> contentDigests_;
};

}  // namespace orv::cms
