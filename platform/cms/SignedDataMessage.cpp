/*
 * Decodes a SignedData ContentInfo from memory, creates new attached or detached messages, and
 * answers queries on content, signers, certificates and CRLs. decode keeps the input in a shared
 * buffer, so content views built from it stay valid. Certificates, CRLs and the content type
 * encoding are copied, and presence flags record empty [0] and [1] fields for re-encoding.
 * contentDigest caches digests per algorithm. It computes the requested algorithm together with
 * every signer's algorithm in one pass, and spreads digesters over threads when the content is
 * large. findSignerCertificate tries the stored certificates in order with certificateMatches.
 */
#include "platform/cms/SignedDataMessage.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <barrier>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/SignedDataShared.h"

namespace orv::cms {

namespace detail {

// The issuer Name and serial number of a DER certificate, as held.
// False when the bytes are not shaped like a certificate.
bool issuerAndSerialOf(ByteView certificate, ByteView& issuer, ByteView& serial) {
    // Parses only as far as the issuer; any CmsError raised while reading turns into false.
    try {
        const Tlv cert = DerReader::single(certificate, "certificate");
        if (!cert.is(0x30)) return false;
        DerReader c(cert.content, 1);
        const Tlv tbs = c.expect(0x30, "tbsCertificate");
        DerReader t(tbs.content, 2);
        // An explicit [0] version is skipped when present.
        t.nextIf(0xA0);  // version
        const Tlv serialTlv = t.expect(0x02, "serial number");
        t.expect(0x30, "signature algorithm");
        const Tlv issuerTlv = t.expect(0x30, "issuer");
        // The issuer is the full element, tag and length included, while the serial is only the
        // INTEGER's content octets.
        issuer = issuerTlv.element;
        serial = serialTlv.content;
        return true;
    } catch (const CmsError&) {
        return false;
    }
}

X509Ptr parseCertificate(ByteView der) {
    const unsigned char* p = der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    // Clears the OpenSSL error queue after a failed parse, so the stale error does not surface in
    // a later report.
    if (!cert) ERR_clear_error();
    return cert;
}

Bytes digestOf(DigestAlgorithm algorithm, const ContentSource& content) {
    Digester d(algorithm);
    content.forEachChunk([&d](ByteView v) { d.update(v); });
    return d.finish();
}

}  // namespace detail

namespace {

using detail::issuerAndSerialOf;
using detail::parseCertificate;
using detail::X509Ptr;

[[noreturn]] void malformed(const std::string& what) { throw CmsError(CmsErrc::Malformed, what); }

// Serial numbers compared as numbers: a BER producer may carry a redundant
// leading zero octet that DER would drop.
bool sameSerial(ByteView a, ByteView b) {
    // For example, 00 80 and 80 compare equal. A lone 00 is kept, so zero still matches zero.
    auto strip = [](ByteView v) {
        while (v.size() > 1 && v[0] == 0x00) v = v.subspan(1);
        return v;
    };
    const ByteView x = strip(a), y = strip(b);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

// The subject key identifier as CryptoAPI finds it: the extension, else the
// SHA-1 of the subjectPublicKey bits (RFC 5280 4.2.1.2 method 1).
std::optional<Bytes> subjectKeyIdOf(X509* cert) {
    if (const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(cert))
        return Bytes(ASN1_STRING_get0_data(ski), ASN1_STRING_get0_data(ski) + ASN1_STRING_length(ski));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Falls back to a SHA-1 of the public key; if that fails, the queue is cleared and nullopt is
    // returned, which never matches.
    if (X509_pubkey_digest(cert, EVP_sha1(), md, &n) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return Bytes(md, md + n);
}

// Below this size several digests are computed one after the other over
// each chunk; above it each has a thread, all over the same chunk.
constexpr std::uint64_t kParallelDigestsFrom = 8 << 20;

// Every digester fed once over the content: one read of the file.
void digestAll(const ContentSource& content, std::vector<std::unique_ptr<Digester>>& digesters) {
    // With fewer than two digesters, or content under 8388608 bytes, every digester is fed in turn
    // on this thread in a single pass.
    if (digesters.size() < 2 || content.size() < kParallelDigestsFrom) {
        content.forEachChunk([&](ByteView v) {
            for (auto& d : digesters) d->update(v);
        });
        return;
    }
    // The first digester runs on this thread; each other one on its own,
    // meeting at two barriers per chunk (chunk ready, chunk done).
    const std::ptrdiff_t parties = static_cast<std::ptrdiff_t>(digesters.size());
    // Every party, including this thread, must reach every round of both barriers, or the others
    // block.
    std::barrier ready(parties), done(parties);
    ByteView current;
    bool finished = false;
    std::exception_ptr failure;
    std::mutex failureLock;
    std::vector<std::thread> workers;
    // A worker stores only the first exception and still arrives at done, so the chunk round
    // completes for everyone.
    auto work = [&](Digester& d) {
        for (;;) {
            ready.arrive_and_wait();
            if (finished) return;
            try {
                d.update(current);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
            done.arrive_and_wait();
        }
    };
    for (std::size_t k = 1; k < digesters.size(); ++k) workers.emplace_back(work, std::ref(*digesters[k]));
    // Sets finished before one extra ready round. Workers see it after that barrier and return
    // without touching done again.
    auto stop = [&] {
        finished = true;
        ready.arrive_and_wait();
        for (std::thread& t : workers) t.join();
    };
    try {
        content.forEachChunk([&](ByteView v) {
            // current is set before ready, and forEachChunk moves on only after done, so the chunk
            // stays valid while workers read it.
            current = v;
            ready.arrive_and_wait();
            digesters[0]->update(v);
            done.arrive_and_wait();
        });
    } catch (...) {
        stop();
        throw;
    }
    stop();
    // A worker failure is rethrown only after all threads are joined.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// --- decoding ---------------------------------------------------------------

SignedDataMessage SignedDataMessage::decode(ByteView encoded) { return decode(Bytes(encoded.begin(), encoded.end())); }

SignedDataMessage SignedDataMessage::decode(Bytes encoded) {
    SignedDataMessage m;
    // Shared ownership lets content segments built below point into this buffer after decode
    // returns.
    m.input_ = std::make_shared<const Bytes>(std::move(encoded));
    const ByteView in(*m.input_);

    DerReader top(in);
    const Tlv contentInfo = top.expect(0x30, "content info");
    // Trailing bytes after the ContentInfo are rejected.
    top.expectEnd("content info");
    DerReader ci = top.enter(contentInfo);
    const std::string type = DerReader::oidText(ci.expect(0x06, "content type").content);
    if (type != oids::kSignedData) throw CmsError(CmsErrc::Unsupported, "content info of type " + type + ", not SignedData");
    const Tlv explicitContent = ci.expect(0xA0, "signed data");
    ci.expectEnd("content info");
    DerReader ec = ci.enter(explicitContent);
    const Tlv signedData = ec.expect(0x30, "signed data");
    ec.expectEnd("signed data");
    DerReader sd = ec.enter(signedData);

    m.version_ = static_cast<int>(DerReader::smallInteger(sd.expect(0x02, "version")));

    const Tlv digestSet = sd.expect(0x31, "digest algorithms");
    for (DerReader d = sd.enter(digestSet); !d.atEnd();)
        m.digestAlgorithms_.push_back(AlgorithmIdentifier::parse(d.next().element, d.depth()));

    const Tlv encap = sd.expect(0x30, "encapsulated content info");
    DerReader e = sd.enter(encap);
    const Tlv eContentType = e.expect(0x06, "content type");
    m.contentType_ = DerReader::oidText(eContentType.content);
    // The OID's exact encoding is kept so that re-encoding reproduces it byte for byte.
    m.contentTypeEncoded_.assign(eContentType.element.begin(), eContentType.element.end());
    // A missing [0] leaves content_ empty, marking the message detached.
    if (auto explicitEContent = e.nextIf(0xA0)) {
        DerReader c = e.enter(*explicitEContent);
        if (c.atEnd()) malformed("empty content field");
        const Tlv inner = c.next();
        c.expectEnd("content");
        // For a primitive or constructed OCTET STRING, the content becomes the concatenation of
        // its segments, viewed in place in input_.
        if (inner.is(0x04) || inner.is(0x24)) {
            std::vector<ByteView> segments;
            DerReader::octetStringSegments(inner, segments, c.depth());
            m.content_ = ContentSource::fromSegments(std::move(segments), m.input_);
        } else {
            // PKCS #7 v1.5 carries content of other types as the element itself;
            // its signers digested the content octets (RFC 2315 9.3).
            m.otherContentElement_ = inner.element;
            m.content_ = ContentSource::fromSegments({inner.content}, m.input_);
        }
    }
    e.expectEnd("encapsulated content info");

    if (auto certs = sd.nextIf(0xA0)) {
        // The flag is set even for an empty [0], so encoding writes the field back.
        m.certificatesPresent_ = true;
        for (DerReader r = sd.enter(*certs); !r.atEnd();) {
            const Tlv t = r.next();
            // Each element is copied whole with its tag, whatever its type.
            m.certificates_.emplace_back(t.element.begin(), t.element.end());
        }
    }
    if (auto crls = sd.nextIf(0xA1)) {
        m.crlsPresent_ = true;
        for (DerReader r = sd.enter(*crls); !r.atEnd();) {
            const Tlv t = r.next();
            m.crls_.emplace_back(t.element.begin(), t.element.end());
        }
    }
    // The signer set is required and must be the last element.
    const Tlv signerSet = sd.expect(0x31, "signer infos");
    sd.expectEnd("signed data");
    for (DerReader s = sd.enter(signerSet); !s.atEnd();)
        m.signers_.push_back(SignerInfo::parse(s.next().element, s.depth()));
    return m;
}

// --- new messages -----------------------------------------------------------

SignedDataMessage SignedDataMessage::createDetached(std::string_view contentType) {
    SignedDataMessage m;
    m.contentTypeEncoded_ = der::oid(contentType);
    m.contentType_ = std::string(contentType);
    // RFC 5652 5.1: version 3 when the content is not id-data.
    m.version_ = m.contentType_ == oids::kData ? 1 : 3;
    return m;
}

SignedDataMessage SignedDataMessage::createAttached(Bytes content, std::string_view contentType) {
    return createAttached(ContentSource::fromOwnedBytes(std::move(content)), contentType);
}

SignedDataMessage SignedDataMessage::createAttached(ContentSource content, std::string_view contentType) {
    SignedDataMessage m = createDetached(contentType);
    m.content_ = std::move(content);
    return m;
}

// --- reading ----------------------------------------------------------------

Bytes SignedDataMessage::content() const { return content_ ? content_->toBytes() : Bytes{}; }

// Without content, fn is not called.
void SignedDataMessage::forEachContentChunk(const ContentSource::ChunkFn& fn) const {
    if (content_) content_->forEachChunk(fn);
}

Bytes SignedDataMessage::contentDigest(DigestAlgorithm algorithm) const {
    // A cached digest is returned without reading the content.
    for (const auto& [a, d] : contentDigests_)
        if (a == algorithm) return d;
    // For example, a request for SHA-256 with signers using SHA-256 and SHA-1 gives the list
    // {SHA-256, SHA-1}, so both are digested in one read.
    std::vector<DigestAlgorithm> wanted{algorithm};
    for (const SignerInfo& s : signers_) {
        const auto a = digestFromOid(s.digestAlgorithm().oid);
        if (a && std::find(wanted.begin(), wanted.end(), *a) == wanted.end()) wanted.push_back(*a);
    }
    std::vector<std::unique_ptr<Digester>> digesters;
    for (DigestAlgorithm a : wanted) digesters.push_back(std::make_unique<Digester>(a));
    // Without content, each digester finishes over zero bytes.
    if (content_) digestAll(*content_, digesters);
    std::vector<std::pair<DigestAlgorithm, Bytes>> results;
    for (std::size_t k = 0; k < wanted.size(); ++k) results.emplace_back(wanted[k], digesters[k]->finish());
    // Only algorithms not already cached are added; existing entries are kept.
    for (auto& r : results)
        if (std::none_of(contentDigests_.begin(), contentDigests_.end(), [&](const auto& c) { return c.first == r.first; }))
            contentDigests_.push_back(std::move(r));
    for (const auto& [a, d] : contentDigests_)
        if (a == algorithm) return d;
    return {};
}

const SignerInfo& SignedDataMessage::signer(std::size_t index) const {
    if (index >= signers_.size()) throw CmsError(CmsErrc::IndexOutOfRange, "signer index out of range");
    return signers_[index];
}

ByteView SignedDataMessage::certificate(std::size_t index) const {
    if (index >= certificates_.size()) throw CmsError(CmsErrc::IndexOutOfRange, "certificate index out of range");
    return ByteView(certificates_[index]);
}

bool SignedDataMessage::isX509Certificate(std::size_t index) const {
    const ByteView c = certificate(index);
    // Only the first byte is checked: elements tagged other than SEQUENCE return false.
    return !c.empty() && c[0] == 0x30;
}

ByteView SignedDataMessage::crl(std::size_t index) const {
    if (index >= crls_.size()) throw CmsError(CmsErrc::IndexOutOfRange, "CRL index out of range");
    return ByteView(crls_[index]);
}

bool SignedDataMessage::certificateMatches(const SignerIdentifier& sid, ByteView certificateDer) {
    // Anything that is not a SEQUENCE cannot be an X.509 certificate here.
    if (certificateDer.empty() || certificateDer[0] != 0x30) return false;
    if (sid.kind == SignerIdentifier::Kind::IssuerAndSerialNumber) {
        ByteView issuer, serial;
        if (!issuerAndSerialOf(certificateDer, issuer, serial)) return false;
        // CryptoAPI compares the issuer Name by its encoding.
        return issuer.size() == sid.issuer.size() && std::equal(issuer.begin(), issuer.end(), sid.issuer.begin()) &&
               sameSerial(serial, ByteView(sid.serialNumber));
    }
    // The other kind of identifier is matched by subject key identifier, which needs a full
    // certificate parse.
    const X509Ptr cert = parseCertificate(certificateDer);
    if (!cert) return false;
    const std::optional<Bytes> ski = subjectKeyIdOf(cert.get());
    // Both the certificate's identifier and the signer's must be present and equal byte for byte.
    return ski && *ski == sid.subjectKeyIdentifier;
}

std::optional<std::size_t> SignedDataMessage::findSignerCertificate(std::size_t signerIndex) const {
    // signer() throws IndexOutOfRange for a bad index; the first matching certificate in stored
    // order wins.
    const SignerIdentifier& sid = signer(signerIndex).signerIdentifier();
    for (std::size_t i = 0; i < certificates_.size(); ++i)
        if (certificateMatches(sid, ByteView(certificates_[i]))) return i;
    return std::nullopt;
}

}  // namespace orv::cms
