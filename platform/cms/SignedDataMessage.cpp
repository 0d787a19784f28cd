#include "platform/cms/SignedDataMessage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <barrier>
#include <exception>
#include <mutex>
#include <thread>
#include <cerrno>
#include <cstring>
#include <random>
#include <variant>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"

namespace orv::cms {

namespace {

[[noreturn]] void malformed(const std::string& what) { throw CmsError(CmsErrc::Malformed, what); }

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// The issuer Name and serial number of a DER certificate, as held.
// False when the bytes are not shaped like a certificate.
bool issuerAndSerialOf(ByteView certificate, ByteView& issuer, ByteView& serial) {
    try {
        const Tlv cert = DerReader::single(certificate, "certificate");
        if (!cert.is(0x30)) return false;
        DerReader c(cert.content, 1);
        const Tlv tbs = c.expect(0x30, "tbsCertificate");
        DerReader t(tbs.content, 2);
        t.nextIf(0xA0);  // version
        const Tlv serialTlv = t.expect(0x02, "serial number");
        t.expect(0x30, "signature algorithm");
        const Tlv issuerTlv = t.expect(0x30, "issuer");
        issuer = issuerTlv.element;
        serial = serialTlv.content;
        return true;
    } catch (const CmsError&) {
        return false;
    }
}

// Serial numbers compared as numbers: a BER producer may carry a redundant
// leading zero octet that DER would drop.
bool sameSerial(ByteView a, ByteView b) {
    auto strip = [](ByteView v) {
        while (v.size() > 1 && v[0] == 0x00) v = v.subspan(1);
        return v;
    };
    const ByteView x = strip(a), y = strip(b);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
}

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

X509Ptr parseCertificate(ByteView der) {
    const unsigned char* p = der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) ERR_clear_error();
    return cert;
}

// The subject key identifier as CryptoAPI finds it: the extension, else the
// SHA-1 of the subjectPublicKey bits (RFC 5280 4.2.1.2 method 1).
std::optional<Bytes> subjectKeyIdOf(X509* cert) {
    if (const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(cert))
        return Bytes(ASN1_STRING_get0_data(ski), ASN1_STRING_get0_data(ski) + ASN1_STRING_length(ski));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_pubkey_digest(cert, EVP_sha1(), md, &n) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return Bytes(md, md + n);
}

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

Bytes digestOf(DigestAlgorithm algorithm, const ContentSource& content) {
    Digester d(algorithm);
    content.forEachChunk([&d](ByteView v) { d.update(v); });
    return d.finish();
}

// Below this size several digests are computed one after the other over
// each chunk; above it each has a thread, all over the same chunk.
constexpr std::uint64_t kParallelDigestsFrom = 8 << 20;

// Every digester fed once over the content: one read of the file.
void digestAll(const ContentSource& content, std::vector<std::unique_ptr<Digester>>& digesters) {
    if (digesters.size() < 2 || content.size() < kParallelDigestsFrom) {
        content.forEachChunk([&](ByteView v) {
            for (auto& d : digesters) d->update(v);
        });
        return;
    }
    // The first digester runs on this thread; each other one on its own,
    // meeting at two barriers per chunk (chunk ready, chunk done).
    const std::ptrdiff_t parties = static_cast<std::ptrdiff_t>(digesters.size());
    std::barrier ready(parties), done(parties);
    ByteView current;
    bool finished = false;
    std::exception_ptr failure;
    std::mutex failureLock;
    std::vector<std::thread> workers;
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
    auto stop = [&] {
        finished = true;
        ready.arrive_and_wait();
        for (std::thread& t : workers) t.join();
    };
    try {
        content.forEachChunk([&](ByteView v) {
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
    if (failure) std::rethrow_exception(failure);
}

// --- the encoding plan ------------------------------------------------------
// The message as a list of pieces: small owned blocks and, at most once, the
// content streamed from its source. Lengths are known before anything is
// written, so even a 100 MB content is written with definite lengths and
// without a second copy.
class Plan {
public:
    void add(Bytes bytes) {
        size_ += bytes.size();
        pieces_.push_back(Piece{std::move(bytes), nullptr, {}});
    }
    void add(ByteView bytes) {
        size_ += bytes.size();
        pieces_.push_back(Piece{{}, nullptr, bytes});
    }
    void addContent(const ContentSource& content) {
        size_ += content.size();
        pieces_.push_back(Piece{{}, &content, {}});
    }
    void add(Plan&& inner) {
        size_ += inner.size_;
        for (Piece& p : inner.pieces_) pieces_.push_back(std::move(p));
    }
    static Plan wrap(std::uint8_t tag, Plan&& inner) {
        Plan out;
        Bytes header;
        der::appendHeader(header, tag, inner.size_);
        out.add(std::move(header));
        out.add(std::move(inner));
        return out;
    }
    std::uint64_t size() const { return size_; }
    void writeTo(const std::function<void(ByteView)>& sink) const {
        for (const Piece& p : pieces_) {
            if (p.content) {
                std::uint64_t written = 0;
                p.content->forEachChunk([&](ByteView v) {
                    written += v.size();
                    sink(v);
                });
                if (written != p.content->size())
                    throw CmsError(CmsErrc::ContentChanged, "content size changed while encoding");
            } else if (!p.owned.empty()) {
                sink(ByteView(p.owned));
            } else if (!p.borrowed.empty()) {
                sink(p.borrowed);
            }
        }
    }

private:
    struct Piece {
        Bytes owned;
        const ContentSource* content;
        ByteView borrowed;
    };
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
};

}  // namespace

// --- decoding ---------------------------------------------------------------

SignedDataMessage SignedDataMessage::decode(ByteView encoded) { return decode(Bytes(encoded.begin(), encoded.end())); }

SignedDataMessage SignedDataMessage::decode(Bytes encoded) {
    SignedDataMessage m;
    m.input_ = std::make_shared<const Bytes>(std::move(encoded));
    const ByteView in(*m.input_);

    DerReader top(in);
    const Tlv contentInfo = top.expect(0x30, "content info");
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
    m.contentTypeEncoded_.assign(eContentType.element.begin(), eContentType.element.end());
    if (auto explicitEContent = e.nextIf(0xA0)) {
        DerReader c = e.enter(*explicitEContent);
        if (c.atEnd()) malformed("empty content field");
        const Tlv inner = c.next();
        c.expectEnd("content");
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
        m.certificatesPresent_ = true;
        for (DerReader r = sd.enter(*certs); !r.atEnd();) {
            const Tlv t = r.next();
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
    const Tlv signerSet = sd.expect(0x31, "signer infos");
    sd.expectEnd("signed data");
    for (DerReader s = sd.enter(signerSet); !s.atEnd();)
        m.signers_.push_back(SignerInfo::parse(s.next().element, s.depth()));
    return m;
}

namespace {

// Signature files below this size are read whole: a pass over the layout
// costs more than the copy.
constexpr std::uint64_t kStreamFrom = 1 << 20;

// The layout of a signature file read through a small window: element
// headers and the small elements (algorithms, certificates, CRLs, signers)
// are read; the content is only located. Anything this walker does not
// expect ends it with nullopt, and the caller decodes the file the ordinary
// way, which gives the error that input deserves.
class FileLayout {
public:
    FileLayout(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    struct Head {
        std::uint8_t identifier = 0;
        bool indefinite = false;
        std::uint64_t headerLength = 0;
        std::uint64_t contentLength = 0;  // definite lengths only
    };

    // The header at `at`, whose element must end by `limit`.
    std::optional<Head> head(std::uint64_t at, std::uint64_t limit) {
        if (at >= limit) return std::nullopt;
        const ByteView b = view(at, static_cast<std::size_t>(std::min<std::uint64_t>(10, limit - at)));
        if (b.size() < 2) return std::nullopt;
        Head h;
        h.identifier = b[0];
        if ((h.identifier & 0x1F) == 0x1F) return std::nullopt;  // high tag numbers: not in these places
        const std::uint8_t first = b[1];
        if (first == 0x80) {
            if (!(h.identifier & 0x20)) return std::nullopt;
            h.indefinite = true;
            h.headerLength = 2;
            return h;
        }
        if (first < 0x80) {
            h.headerLength = 2;
            h.contentLength = first;
        } else {
            const std::size_t n = first & 0x7F;
            if (n > 8 || b.size() < 2 + n) return std::nullopt;
            std::uint64_t length = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (length >> 56) return std::nullopt;
                length = (length << 8) | b[2 + k];
            }
            h.headerLength = 2 + n;
            h.contentLength = length;
        }
        if (h.contentLength > limit - at - h.headerLength) return std::nullopt;
        return h;
    }

    // Where the element at `at` ends (indefinite lengths walked).
    std::optional<std::uint64_t> end(std::uint64_t at, std::uint64_t limit, unsigned depth = 0) {
        if (depth > DerReader::kMaxDepth) return std::nullopt;
        const auto h = head(at, limit);
        if (!h) return std::nullopt;
        if (!h->indefinite) return at + h->headerLength + h->contentLength;
        std::uint64_t pos = at + h->headerLength;
        while (!isEndOfContents(pos, limit)) {
            const auto next = end(pos, limit, depth + 1);
            if (!next) return std::nullopt;
            pos = *next;
        }
        return pos + 2;
    }

    bool isEndOfContents(std::uint64_t at, std::uint64_t limit) {
        if (at + 2 > limit) return false;
        const ByteView b = view(at, 2);
        return b.size() == 2 && b[0] == 0 && b[1] == 0;
    }

    // The bytes [at, at + n), copied.
    std::optional<Bytes> read(std::uint64_t at, std::uint64_t n) {
        if (at > size_ || n > size_ - at) return std::nullopt;
        Bytes out(static_cast<std::size_t>(n));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t r = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return std::nullopt;
            done += static_cast<std::size_t>(r);
        }
        return out;
    }

    // The whole element at `at`, copied; `next` set past it.
    std::optional<Bytes> element(std::uint64_t at, std::uint64_t limit, std::uint8_t identifier, std::uint64_t& next) {
        const auto h = head(at, limit);
        if (!h || h->identifier != identifier) return std::nullopt;
        const auto e = end(at, limit);
        if (!e) return std::nullopt;
        next = *e;
        return read(at, *e - at);
    }

    // The octets of an OCTET STRING, primitive or constructed, as file ranges.
    bool octetStringRanges(std::uint64_t at, std::uint64_t limit, std::vector<ContentSource::FileRange>& ranges,
                           std::uint64_t& next, unsigned depth = 0) {
        if (depth > DerReader::kMaxDepth) return false;
        const auto h = head(at, limit);
        if (!h) return false;
        if (h->identifier == 0x04) {
            ranges.push_back({at + h->headerLength, h->contentLength});
            next = at + h->headerLength + h->contentLength;
            return true;
        }
        if (h->identifier != 0x24) return false;
        std::uint64_t pos = at + h->headerLength;
        const std::uint64_t stop = h->indefinite ? limit : pos + h->contentLength;
        for (;;) {
            if (h->indefinite) {
                if (isEndOfContents(pos, stop)) {
                    next = pos + 2;
                    return true;
                }
            } else if (pos == stop) {
                next = pos;
                return true;
            }
            if (!octetStringRanges(pos, stop, ranges, pos, depth + 1)) return false;
        }
    }

private:
    ByteView view(std::uint64_t at, std::size_t n) {
        if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
            window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size_ - std::min(at, size_))));
            std::size_t done = 0;
            while (done < window_.size()) {
                const ssize_t r = ::pread(fd_, window_.data() + done, window_.size() - done, static_cast<off_t>(at + done));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                done += static_cast<std::size_t>(r);
            }
            window_.resize(done);
            windowAt_ = at;
        }
        const std::uint64_t offset = at - windowAt_;
        const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(n, window_.size() - offset));
        return ByteView(window_.data() + offset, available);
    }

    static constexpr std::size_t kWindow = 1 << 16;
    int fd_;
    std::uint64_t size_;
    Bytes window_;
    std::uint64_t windowAt_ = 0;
};

// The end of a container: its definite end, or its end-of-contents octets.
bool closeContainer(FileLayout& f, const FileLayout::Head& h, std::uint64_t start, std::uint64_t& pos) {
    if (!h.indefinite) return pos == start + h.headerLength + h.contentLength;
    if (!f.isEndOfContents(pos, UINT64_MAX)) return false;
    pos += 2;
    return true;
}

}  // namespace

std::optional<SignedDataMessage> SignedDataMessage::decodeLaidOut(int fd, const std::filesystem::path& path,
                                                                  const ContentSource::FileIdentity& identity) {
    const std::uint64_t size = identity.size;
    FileLayout f(fd, size);
    std::uint64_t pos = 0;
    // ContentInfo { contentType, [0] { SignedData } }
    const auto ci = f.head(pos, size);
    if (!ci || ci->identifier != 0x30) return std::nullopt;
    const std::uint64_t ciAt = pos;
    pos += ci->headerLength;
    const std::uint64_t ciLimit = ci->indefinite ? size : pos + ci->contentLength;
    auto contentType = f.element(pos, ciLimit, 0x06, pos);
    if (!contentType) return std::nullopt;
    const auto explicitHead = f.head(pos, ciLimit);
    if (!explicitHead || explicitHead->identifier != 0xA0) return std::nullopt;
    const std::uint64_t explicitAt = pos;
    pos += explicitHead->headerLength;
    const std::uint64_t explicitLimit = explicitHead->indefinite ? ciLimit : pos + explicitHead->contentLength;
    const auto sdHead = f.head(pos, explicitLimit);
    if (!sdHead || sdHead->identifier != 0x30) return std::nullopt;
    const std::uint64_t sdAt = pos;
    pos += sdHead->headerLength;
    const std::uint64_t sdLimit = sdHead->indefinite ? explicitLimit : pos + sdHead->contentLength;

    auto version = f.element(pos, sdLimit, 0x02, pos);
    if (!version) return std::nullopt;
    auto digestSet = f.element(pos, sdLimit, 0x31, pos);
    if (!digestSet) return std::nullopt;

    // EncapsulatedContentInfo { eContentType, [0] { OCTET STRING } }
    const auto encap = f.head(pos, sdLimit);
    if (!encap || encap->identifier != 0x30) return std::nullopt;
    const std::uint64_t encapAt = pos;
    pos += encap->headerLength;
    const std::uint64_t encapLimit = encap->indefinite ? sdLimit : pos + encap->contentLength;
    auto eContentType = f.element(pos, encapLimit, 0x06, pos);
    if (!eContentType) return std::nullopt;
    const auto econtent = f.head(pos, encapLimit);
    if (!econtent || econtent->identifier != 0xA0) return std::nullopt;  // detached: small, read whole
    const std::uint64_t econtentAt = pos;
    pos += econtent->headerLength;
    const std::uint64_t econtentLimit = econtent->indefinite ? encapLimit : pos + econtent->contentLength;
    std::vector<ContentSource::FileRange> ranges;
    if (!f.octetStringRanges(pos, econtentLimit, ranges, pos)) return std::nullopt;
    if (!closeContainer(f, *econtent, econtentAt, pos)) return std::nullopt;
    if (!closeContainer(f, *encap, encapAt, pos)) return std::nullopt;

    // What follows the content is small and is decoded the ordinary way.
    Bytes rest;
    for (;;) {
        if (sdHead->indefinite ? f.isEndOfContents(pos, sdLimit) : pos == sdLimit) break;
        const auto h = f.head(pos, sdLimit);
        if (!h) return std::nullopt;
        std::uint64_t next = 0;
        auto e = f.element(pos, sdLimit, h->identifier, next);
        if (!e) return std::nullopt;
        rest.insert(rest.end(), e->begin(), e->end());
        pos = next;
    }
    if (!closeContainer(f, *sdHead, sdAt, pos)) return std::nullopt;
    if (!closeContainer(f, *explicitHead, explicitAt, pos)) return std::nullopt;
    if (!closeContainer(f, *ci, ciAt, pos)) return std::nullopt;
    if (pos != size) return std::nullopt;

    // The same message without its content, in DER around the elements as
    // held, decoded by the ordinary decoder; the content is then the file's.
    Bytes encapInner = *eContentType;
    Bytes sdInner = *version;
    sdInner.insert(sdInner.end(), digestSet->begin(), digestSet->end());
    const Bytes encapElement = der::tlv(0x30, ByteView(encapInner));
    sdInner.insert(sdInner.end(), encapElement.begin(), encapElement.end());
    sdInner.insert(sdInner.end(), rest.begin(), rest.end());
    const Bytes sd = der::tlv(0x30, ByteView(sdInner));
    Bytes ciInner = *contentType;
    const Bytes explicitElement = der::tlv(0xA0, ByteView(sd));
    ciInner.insert(ciInner.end(), explicitElement.begin(), explicitElement.end());
    SignedDataMessage m = decode(der::tlv(0x30, ByteView(ciInner)));
    m.content_ = ContentSource::fromFileRanges(path, identity, std::move(ranges));
    return m;
}

SignedDataMessage SignedDataMessage::decodeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw CmsError(CmsErrc::Io, "cannot open " + path.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) >= kStreamFrom) {
        const ContentSource::FileIdentity identity{static_cast<std::uint64_t>(st.st_size), st.st_dev, st.st_ino,
                                                   st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
        std::optional<SignedDataMessage> m;
        try {
            m = decodeLaidOut(fd, path, identity);
        } catch (const CmsError&) {
            m.reset();
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (m) {
            ::close(fd);
            return std::move(*m);
        }
        if (::lseek(fd, 0, SEEK_SET) != 0) {
            const int err = errno;
            ::close(fd);
            throw CmsError(CmsErrc::Io, "cannot read " + path.string() + ": " + std::strerror(err));
        }
    }
    // Read straight into one buffer of the file's size; a file that grows
    // meanwhile is read to its end all the same.
    Bytes data;
    if (S_ISREG(st.st_mode) && st.st_size > 0) data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    std::uint8_t probe[1 << 12];
    for (;;) {
        // Once the announced size is in, read more only through a small
        // probe: growing the full buffer would reallocate and double it.
        const bool full = done == data.size();
        const ssize_t n = full ? ::read(fd, probe, sizeof probe) : ::read(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw CmsError(CmsErrc::Io, "cannot read " + path.string() + ": " + std::strerror(err));
        }
        if (n == 0) break;
        if (full) data.insert(data.end(), probe, probe + n);
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    ::close(fd);
    return decode(std::move(data));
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

void SignedDataMessage::forEachContentChunk(const ContentSource::ChunkFn& fn) const {
    if (content_) content_->forEachChunk(fn);
}

Bytes SignedDataMessage::contentDigest(DigestAlgorithm algorithm) const {
    for (const auto& [a, d] : contentDigests_)
        if (a == algorithm) return d;
    std::vector<DigestAlgorithm> wanted{algorithm};
    for (const SignerInfo& s : signers_) {
        const auto a = digestFromOid(s.digestAlgorithm().oid);
        if (a && std::find(wanted.begin(), wanted.end(), *a) == wanted.end()) wanted.push_back(*a);
    }
    std::vector<std::unique_ptr<Digester>> digesters;
    for (DigestAlgorithm a : wanted) digesters.push_back(std::make_unique<Digester>(a));
    if (content_) digestAll(*content_, digesters);
    std::vector<std::pair<DigestAlgorithm, Bytes>> results;
    for (std::size_t k = 0; k < wanted.size(); ++k) results.emplace_back(wanted[k], digesters[k]->finish());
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
    return !c.empty() && c[0] == 0x30;
}

ByteView SignedDataMessage::crl(std::size_t index) const {
    if (index >= crls_.size()) throw CmsError(CmsErrc::IndexOutOfRange, "CRL index out of range");
    return ByteView(crls_[index]);
}

bool SignedDataMessage::certificateMatches(const SignerIdentifier& sid, ByteView certificateDer) {
    if (certificateDer.empty() || certificateDer[0] != 0x30) return false;
    if (sid.kind == SignerIdentifier::Kind::IssuerAndSerialNumber) {
        ByteView issuer, serial;
        if (!issuerAndSerialOf(certificateDer, issuer, serial)) return false;
        // CryptoAPI compares the issuer Name by its encoding.
        return issuer.size() == sid.issuer.size() && std::equal(issuer.begin(), issuer.end(), sid.issuer.begin()) &&
               sameSerial(serial, ByteView(sid.serialNumber));
    }
    const X509Ptr cert = parseCertificate(certificateDer);
    if (!cert) return false;
    const std::optional<Bytes> ski = subjectKeyIdOf(cert.get());
    return ski && *ski == sid.subjectKeyIdentifier;
}

std::optional<std::size_t> SignedDataMessage::findSignerCertificate(std::size_t signerIndex) const {
    const SignerIdentifier& sid = signer(signerIndex).signerIdentifier();
    for (std::size_t i = 0; i < certificates_.size(); ++i)
        if (certificateMatches(sid, ByteView(certificates_[i]))) return i;
    return std::nullopt;
}

// --- changes ----------------------------------------------------------------

void SignedDataMessage::addSigner(const SignerParams& signerParams) {
    if (!content_) throw CmsError(CmsErrc::InvalidArgument, "detached message: the content must be given to sign");
    addSignerOver(signerParams, *content_);
}

void SignedDataMessage::addSigner(const SignerParams& signerParams, const ContentSource& detachedContent) {
    if (content_) throw CmsError(CmsErrc::InvalidArgument, "the message holds its own content");
    addSignerOver(signerParams, detachedContent);
}

namespace {

// The SignerIdentifier of the signing certificate and the SignerInfo
// version it calls for (1 issuer and serial number, 3 subject key identifier).
std::pair<Bytes, int> signerIdentifierOf(const SignerParams& signerParams) {
    if (signerParams.identifier == SignerIdentifier::Kind::IssuerAndSerialNumber) {
        const Bytes certDer = derOf(signerParams.certificate);
        ByteView issuer, serial;
        if (!issuerAndSerialOf(ByteView(certDer), issuer, serial))
            throw CmsError(CmsErrc::InvalidArgument, "certificate has no readable issuer and serial number");
        return {der::tlv(0x30, der::concat({issuer, der::tlv(0x02, serial)})), 1};
    }
    const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(signerParams.certificate);
    if (!ski) throw CmsError(CmsErrc::InvalidArgument, "certificate has no subject key identifier");
    return {der::tlv(0x80, ByteView(ASN1_STRING_get0_data(ski), static_cast<std::size_t>(ASN1_STRING_length(ski)))), 3};
}

// The signature value over `toSign` (a digest), PKCS #1 v1.5 for RSA keys.
Bytes signDigest(EVP_PKEY* key, bool rsa, DigestAlgorithm digest, const Bytes& toSign) {
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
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
    const bool rsa = EVP_PKEY_is_a(signerParams.privateKey, "RSA");
    const bool ec = EVP_PKEY_is_a(signerParams.privateKey, "EC");
    if (!rsa && !ec) throw CmsError(CmsErrc::Unsupported, "only RSA and EC keys can sign");

    for (const Attribute& a : signerParams.extraSignedAttributes) {
        if (a.oid == oids::kContentType || a.oid == oids::kMessageDigest)
            throw CmsError(CmsErrc::InvalidArgument, "content-type and message-digest attributes are the codec's own");
        if (a.oid == oids::kSigningTime && signerParams.signingTime)
            throw CmsError(CmsErrc::InvalidArgument, "signing time given twice");
        Attribute::parse(ByteView(a.encoded));  // well formed
    }

    const auto [sid, signerVersion] = signerIdentifierOf(signerParams);

    // Signed attributes, DER: the SET OF sorted by encoding.
    std::vector<Bytes> attributes;
    attributes.push_back(Attribute::make(oids::kContentType, {contentTypeEncoded_}).encoded);
    attributes.push_back(Attribute::make(oids::kMessageDigest, {der::octetString(digestOf(signerParams.digest, content))}).encoded);
    if (signerParams.signingTime) attributes.push_back(Attribute::make(oids::kSigningTime, {der::time(*signerParams.signingTime)}).encoded);
    for (const Attribute& a : signerParams.extraSignedAttributes) attributes.push_back(a.encoded);
    const Bytes signedAttrs = der::setOf(std::move(attributes));
    const Bytes toSign = Digester::digest(signerParams.digest, ByteView(signedAttrs));

    const Bytes signature = signDigest(signerParams.privateKey, rsa, signerParams.digest, toSign);

    // SHA digests are written without parameters (RFC 3370 2.1, RFC 5754 2);
    // readers accept both forms.
    const Bytes digestAlgorithm = der::tlv(0x30, der::oid(digestOid(signerParams.digest)));
    const Bytes signatureAlgorithm =
        rsa ? der::tlv(0x30, der::concat({der::oid(signerParams.rsaAlgorithmNamesDigest ? rsaSignatureOid(signerParams.digest)
                                                                                      : oids::kRsaEncryption),
                                          der::null()}))
            : der::tlv(0x30, der::oid(ecdsaSignatureOid(signerParams.digest)));
    Bytes signedAttrsField = signedAttrs;
    signedAttrsField[0] = 0xA0;
    const Bytes signerInfo = der::tlv(
        0x30, der::concat({der::integer(signerVersion), sid, digestAlgorithm, signedAttrsField, signatureAlgorithm,
                           der::octetString(ByteView(signature))}));

    // Only now change the message, so that a failure above leaves it as it was.
    SignerInfo parsed = SignerInfo::parse(ByteView(signerInfo));
    const std::string digestOidText = digestOid(signerParams.digest);
    const bool knownDigest = std::any_of(digestAlgorithms_.begin(), digestAlgorithms_.end(),
                                         [&](const AlgorithmIdentifier& a) { return a.oid == digestOidText; });
    if (!knownDigest) {
        AlgorithmIdentifier added = AlgorithmIdentifier::parse(ByteView(digestAlgorithm));
        // A set already in DER order stays in it; any other keeps its order
        // and gains the new algorithm at the end.
        auto byEncoding = [](const AlgorithmIdentifier& a, const AlgorithmIdentifier& b) { return a.encoded < b.encoded; };
        const auto at = std::is_sorted(digestAlgorithms_.begin(), digestAlgorithms_.end(), byEncoding)
                            ? std::upper_bound(digestAlgorithms_.begin(), digestAlgorithms_.end(), added, byEncoding)
                            : digestAlgorithms_.end();
        digestAlgorithms_.insert(at, std::move(added));
    }
    signers_.push_back(std::move(parsed));
    if (signerVersion == 3) version_ = std::max(version_, 3);
}

void SignedDataMessage::addCertificate(ByteView encoded) {
    // CertificateChoices: certificate, or [0]..[3] for the other kinds.
    if (!isSingleElementWithTag(encoded, {0x30, 0xA0, 0xA1, 0xA2, 0xA3}))
        throw CmsError(CmsErrc::InvalidArgument, "not one encoded certificate");
    certificates_.emplace_back(encoded.begin(), encoded.end());
    // RFC 5652 5.1: versions for the other certificate kinds.
    if (encoded[0] == 0xA3) version_ = std::max(version_, 5);
    else if (encoded[0] == 0xA2) version_ = std::max(version_, 4);
    else if (encoded[0] == 0xA1) version_ = std::max(version_, 3);
}

void SignedDataMessage::addCertificate(const X509* certificate) {
    if (!certificate) throw CmsError(CmsErrc::InvalidArgument, "no certificate");
    const Bytes der = derOf(certificate);
    addCertificate(ByteView(der));
}

void SignedDataMessage::addCrl(ByteView encoded) {
    // RevocationInfoChoice: CertificateList, or [1] other.
    if (!isSingleElementWithTag(encoded, {0x30, 0xA1})) throw CmsError(CmsErrc::InvalidArgument, "not one encoded CRL");
    crls_.emplace_back(encoded.begin(), encoded.end());
    if (encoded[0] == 0xA1) version_ = std::max(version_, 5);
}

void SignedDataMessage::addCrl(const X509_CRL* crl) {
    if (!crl) throw CmsError(CmsErrc::InvalidArgument, "no CRL");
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
    SignerInfo changed = signers_[signerIndex];
    changed.addUnsignedAttribute(attribute);
    signers_[signerIndex] = std::move(changed);
}

void SignedDataMessage::addUnsignedAttribute(std::size_t signerIndex, ByteView encoded) {
    Attribute a;
    try {
        a = Attribute::parse(encoded);
    } catch (const CmsError& e) {
        throw CmsError(CmsErrc::InvalidArgument, std::string("not one encoded attribute: ") + e.what());
    }
    addUnsignedAttribute(signerIndex, a);
}

// --- verification -----------------------------------------------------------

const char* toString(VerifyStatus status) {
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

SignerVerification SignedDataMessage::verifySigner(std::size_t index) const { return verify(index, nullptr, nullptr); }

SignerVerification SignedDataMessage::verifySigner(std::size_t index, const ContentSource& detachedContent) const {
    return verify(index, nullptr, &detachedContent);
}

SignerVerification SignedDataMessage::verifySignerWithCertificate(std::size_t index, X509* certificate,
                                                                  const ContentSource* detachedContent) const {
    if (!certificate) throw CmsError(CmsErrc::InvalidArgument, "no certificate");
    return verify(index, certificate, detachedContent);
}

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
    const EVP_MD* pssMgf1 = nullptr;
    int pssSaltLength = 20;
};

// RSASSA-PSS-params (RFC 4055 section 3.1): the hash must be the signer's
// digest algorithm, MGF1 over a digest we accept, trailer field 1.
std::optional<SignatureScheme> pssScheme(const AlgorithmIdentifier& alg, DigestAlgorithm digest) {
    SignatureScheme scheme;
    scheme.rsa = true;
    scheme.pss = true;
    DigestAlgorithm hash = DigestAlgorithm::Sha1;
    DigestAlgorithm mgfHash = DigestAlgorithm::Sha1;
    if (!alg.parameters.empty() && !(alg.parameters.size() == 2 && alg.parameters[0] == 0x05)) {
        const unsigned char* p = alg.parameters.data();
        std::unique_ptr<RSA_PSS_PARAMS, decltype(&RSA_PSS_PARAMS_free)> params(
            d2i_RSA_PSS_PARAMS(nullptr, &p, static_cast<long>(alg.parameters.size())), RSA_PSS_PARAMS_free);
        if (!params || p != alg.parameters.data() + alg.parameters.size()) {
            ERR_clear_error();
            return std::nullopt;
        }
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
            const long salt = ASN1_INTEGER_get(params->saltLength);
            if (salt < 0 || salt > 1024) return std::nullopt;
            scheme.pssSaltLength = static_cast<int>(salt);
        }
        if (params->trailerField && ASN1_INTEGER_get(params->trailerField) != 1) return std::nullopt;
    }
    if (hash != digest) return std::nullopt;
    scheme.pssMgf1 = evpDigest(mgfHash);
    return scheme;
}

// The certificate's DER.
Bytes certificateDer(X509* cert) {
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

constexpr const char* kSigningCertificate = "1.2.840.113549.1.9.16.2.12";    // RFC 2634, ESSCertID (SHA-1)
constexpr const char* kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";  // RFC 5035, ESSCertIDv2

// The ESS signing-certificate attributes, when present, must name `der`
// by the hash of their first ESSCertID (the signer's own certificate).
// Gives nullopt when they do (or are absent), else the failure.
std::optional<std::pair<VerifyStatus, std::string>> essMismatch(const SignerInfo& s, const Bytes& der) {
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
            DigestAlgorithm hash = v2 ? DigestAlgorithm::Sha256 : DigestAlgorithm::Sha1;
            try {
                const Tlv outer = DerReader::single(ByteView(a.values.front()), "signing certificate");
                if (!outer.is(0x30)) throw CmsError(CmsErrc::Malformed, "signing certificate");
                DerReader top = DerReader(ByteView()).enter(outer);
                const Tlv certs = top.expect(0x30, "certs");
                DerReader list = top.enter(certs);
                const Tlv id = list.expect(0x30, "ESSCertID");
                DerReader fields = list.enter(id);
                if (v2) {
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
    if (contentTypes != 1 || contentType->values.size() != 1)
        return Verdict{VerifyStatus::ContentTypeAttributeInvalid, "not exactly one content-type attribute of one value"};
    try {
        const Tlv v = DerReader::single(ByteView(contentType->values.front()), "content type");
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
    if (expected != contentDigest) return Verdict{VerifyStatus::DigestMismatch, "content digest differs from the message-digest attribute"};
    return std::nullopt;
}

// One certificate's verdict on the signer's signature value over `signedDigest`.
Verdict verifyWithCertificate(const SignerInfo& s, const SignatureScheme& scheme, DigestAlgorithm digest,
                              const Bytes& signedDigest, X509* cert) {
    EVP_PKEY* key = X509_get0_pubkey(cert);
    if (!key) {
        ERR_clear_error();
        return {VerifyStatus::OtherFailure, "signer certificate key cannot be read"};
    }
    const bool rsaKey = EVP_PKEY_is_a(key, "RSA") || (scheme.pss && EVP_PKEY_is_a(key, "RSA-PSS"));
    if (!(scheme.rsa ? rsaKey : EVP_PKEY_is_a(key, "EC")))
        return {VerifyStatus::OtherFailure, "certificate key does not suit the signature algorithm"};
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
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
    ready = ready && EVP_PKEY_CTX_set_signature_md(ctx.get(), evpDigest(digest)) == 1;
    if (!ready) {
        ERR_clear_error();
        return {VerifyStatus::OtherFailure, "verification could not start"};
    }
    const Bytes& sig = s.signature();
    const int ok = EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), signedDigest.data(), signedDigest.size());
    ERR_clear_error();
    if (ok != 1) return {VerifyStatus::BadSignature, "signature does not verify with the certificate's key"};
    if (auto ess = essMismatch(s, certificateDer(cert))) return *ess;
    return {VerifyStatus::Ok, ""};
}

}  // namespace

SignerVerification SignedDataMessage::verifySignerForDigest(std::size_t index, ByteView contentDigest) const {
    const Bytes digest(contentDigest.begin(), contentDigest.end());
    return verify(index, nullptr, nullptr, &digest);
}

SignerVerification SignedDataMessage::verify(std::size_t index, X509* given, const ContentSource* detached,
                                             const Bytes* presetDigest) const {
    const SignerInfo& s = signer(index);
    SignerVerification result;
    auto verdict = [&result](VerifyStatus status, std::string detail) {
        result.status = status;
        result.detail = std::move(detail);
        return result;
    };

    const std::optional<DigestAlgorithm> digest = digestFromOid(s.digestAlgorithm().oid);
    if (!digest) return verdict(VerifyStatus::UnsupportedAlgorithm, "digest algorithm not accepted " + s.digestAlgorithm().oid);
    const auto schemeOrRefusal = signatureSchemeOf(s, *digest);
    if (const auto* refusal = std::get_if<Verdict>(&schemeOrRefusal)) return verdict(refusal->first, refusal->second);
    const SignatureScheme& scheme = std::get<SignatureScheme>(schemeOrRefusal);

    // The certificates that may be the signer's: the one given, or every
    // carried certificate matching the signer's identifier (a decoy with the
    // same issuer and serial number must not hide the genuine one).
    std::vector<std::size_t> candidates;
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
        contentDigest = detached ? digestOf(*digest, *content) : this->contentDigest(*digest);
        // A document given apart for a message that carries its own content:
        // what is verified must be what the message carries, or a reader of the
        // carried content would take it as verified.
        if (detached && content_ && this->contentDigest(*digest) != contentDigest)
            return verdict(VerifyStatus::DigestMismatch, "the document given differs from the content the message carries");
    }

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
    result.certificateIndex = candidates.front();
    return verdict(first->first, std::move(first->second));
}

// --- encoding ---------------------------------------------------------------

namespace {

Plan planOf(const SignedDataMessage& m, const Bytes& contentTypeEncoded, const std::optional<ContentSource>& content,
            ByteView otherContentElement, bool certificatesPresent, const std::vector<Bytes>& certificates,
            bool crlsPresent, const std::vector<Bytes>& crls, const std::vector<SignerInfo>& signers) {
    Plan sd;
    sd.add(der::integer(m.version()));

    std::vector<Bytes> algorithms;
    for (const AlgorithmIdentifier& a : m.digestAlgorithms()) algorithms.push_back(a.encoded);
    Bytes algorithmSet;
    std::size_t total = 0;
    for (const Bytes& a : algorithms) total += a.size();
    der::appendHeader(algorithmSet, 0x31, total);
    for (const Bytes& a : algorithms) algorithmSet.insert(algorithmSet.end(), a.begin(), a.end());
    sd.add(std::move(algorithmSet));

    Plan encap;
    encap.add(ByteView(contentTypeEncoded));
    if (content) {
        Plan inner;
        if (!otherContentElement.empty()) {
            inner.add(otherContentElement);
        } else {
            Plan octets;
            octets.addContent(*content);
            inner = Plan::wrap(0x04, std::move(octets));
        }
        encap.add(Plan::wrap(0xA0, std::move(inner)));
    }
    sd.add(Plan::wrap(0x30, std::move(encap)));

    // Certificates and CRLs stay in stored order (CryptoAPI's order, the
    // order of a certification path), not sorted as DER would have them.
    if (certificatesPresent || !certificates.empty()) {
        Plan certs;
        for (const Bytes& c : certificates) certs.add(ByteView(c));
        sd.add(Plan::wrap(0xA0, std::move(certs)));
    }
    if (crlsPresent || !crls.empty()) {
        Plan list;
        for (const Bytes& c : crls) list.add(ByteView(c));
        sd.add(Plan::wrap(0xA1, std::move(list)));
    }
    // Signer order is the index order callers rely on: kept.
    Plan signerSet;
    for (const SignerInfo& s : signers) signerSet.add(s.encoded());
    sd.add(Plan::wrap(0x31, std::move(signerSet)));

    Plan ci;
    ci.add(der::oid(oids::kSignedData));
    ci.add(Plan::wrap(0xA0, Plan::wrap(0x30, std::move(sd))));
    return Plan::wrap(0x30, std::move(ci));
}

}  // namespace

std::uint64_t SignedDataMessage::encodedSize() const {
    return planOf(*this, contentTypeEncoded_, content_, otherContentElement_, certificatesPresent_, certificates_,
                  crlsPresent_, crls_, signers_)
        .size();
}

void SignedDataMessage::encodeTo(const std::function<void(ByteView)>& sink) const {
    planOf(*this, contentTypeEncoded_, content_, otherContentElement_, certificatesPresent_, certificates_, crlsPresent_,
           crls_, signers_)
        .writeTo(sink);
}

Bytes SignedDataMessage::encode() const {
    const Plan plan = planOf(*this, contentTypeEncoded_, content_, otherContentElement_, certificatesPresent_,
                             certificates_, crlsPresent_, crls_, signers_);
    Bytes out;
    out.reserve(static_cast<std::size_t>(plan.size()));
    plan.writeTo([&out](ByteView v) { out.insert(out.end(), v.begin(), v.end()); });
    return out;
}

void SignedDataMessage::encodeToFile(const std::filesystem::path& path) const { encodeToFile(path, nullptr); }

void SignedDataMessage::encodeToFile(const std::filesystem::path& path, const std::function<void(ByteView)>& tee) const {
    const Plan plan = planOf(*this, contentTypeEncoded_, content_, otherContentElement_, certificatesPresent_,
                             certificates_, crlsPresent_, crls_, signers_);
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::random_device random;
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir / ("." + path.filename().string() + ".tmp" + std::to_string(random()));
        // 0666 less the umask, like any file the user creates.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw CmsError(CmsErrc::Io, "cannot create a file beside " + path.string() + ": " + std::strerror(errno));
    try {
        Bytes buffer;
        constexpr std::size_t kFlushAt = 1 << 18;
        buffer.reserve(kFlushAt);
        auto writeAll = [&](ByteView v) {
            while (!v.empty()) {
                const ssize_t n = ::write(fd, v.data(), v.size());
                if (n < 0) {
                    if (errno == EINTR) continue;
                    throw CmsError(CmsErrc::Io, "cannot write " + temp.string() + ": " + std::strerror(errno));
                }
                v = v.subspan(static_cast<std::size_t>(n));
            }
        };
        plan.writeTo([&](ByteView v) {
            if (tee) tee(v);
            if (buffer.size() + v.size() > kFlushAt) {
                writeAll(ByteView(buffer));
                buffer.clear();
            }
            if (v.size() >= kFlushAt) writeAll(v);
            else buffer.insert(buffer.end(), v.begin(), v.end());
        });
        writeAll(ByteView(buffer));
        if (::fsync(fd) != 0) throw CmsError(CmsErrc::Io, "cannot flush " + temp.string() + ": " + std::strerror(errno));
        if (::close(fd) != 0) {
            fd = -1;
            throw CmsError(CmsErrc::Io, "cannot close " + temp.string() + ": " + std::strerror(errno));
        }
        fd = -1;
        if (::rename(temp.c_str(), path.c_str()) != 0)
            throw CmsError(CmsErrc::Io, "cannot rename onto " + path.string() + ": " + std::strerror(errno));
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
}

}  // namespace orv::cms
