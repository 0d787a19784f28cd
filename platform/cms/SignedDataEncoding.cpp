/*
 * Encodes a SignedDataMessage by first building a Plan: an ordered list of owned header blocks,
 * views borrowed from the message's stored elements, and a pointer to the content source. Sizes
 * are summed as pieces are added, so every enclosing header gets its length before any byte is
 * written. encodedSize, encodeTo, encode and encodeToFile each build a fresh plan. They then
 * either read its total size or stream its pieces to a sink. A plan borrows from the message, so
 * it must not outlive the call that built it.
 */
#include "platform/cms/SignedDataMessage.h"


#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/cms/CmsError.h"
#include "platform/cms/DerWriter.h"
#include "platform/os/AtomicFile.h"

namespace orv::cms {

// --- encoding ---------------------------------------------------------------

namespace {

// --- the encoding plan ------------------------------------------------------
// The message as a list of pieces: small owned blocks and, at most once, the
// content streamed from its source. Lengths are known before anything is
// written, so even a 100 MB content is written with definite lengths and
// without a second copy.
class Plan {
public:
    // Owned bytes are moved into the piece, and size_ grows by their length so that headers
    // wrapped around this plan come out right.
    void add(Bytes bytes) {
        size_ += bytes.size();
        pieces_.push_back(Piece{std::move(bytes), nullptr, {}});
    }
    // A borrowed view is not copied, so the bytes it points to must stay alive until writeTo
    // returns.
    void add(ByteView bytes) {
        size_ += bytes.size();
        pieces_.push_back(Piece{{}, nullptr, bytes});
    }
    // Only a pointer is kept, and the content's reported size() is counted now; writeTo later
    // checks it against what forEachChunk actually yields.
    void addContent(const ContentSource& content) {
        size_ += content.size();
        pieces_.push_back(Piece{{}, &content, {}});
    }
    // Splices the inner pieces in their order; the inner plan is left holding moved-from pieces
    // and is not used again.
    void add(Plan&& inner) {
        size_ += inner.size_;
        for (Piece& p : inner.pieces_) pieces_.push_back(std::move(p));
    }
    // With DER definite lengths, an inner plan of 300 bytes gets the header tag, 0x82, 0x01, 0x2C,
    // so the wrapped plan's size is 304.
    static Plan wrap(std::uint8_t tag, Plan&& inner) {
        Plan out;
        Bytes header;
        der::appendHeader(header, tag, inner.size_);
        out.add(std::move(header));
        out.add(std::move(inner));
        return out;
    }
    std::uint64_t size() const { return size_; }
    // Pieces are emitted in insertion order, and an empty owned or borrowed piece is skipped.
    void writeTo(const std::function<void(ByteView)>& sink) const {
        for (const Piece& p : pieces_) {
            if (p.content) {
                std::uint64_t written = 0;
                p.content->forEachChunk([&](ByteView v) {
                    written += v.size();
                    sink(v);
                });
                // If the source yields a different byte count than it reported, every enclosing
                // length already emitted is wrong, so the write stops; bytes already passed to
                // sink are not taken back.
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
    // Exactly one of the three is in use per piece; writeTo tests content first, then owned, then
    // borrowed.
    struct Piece {
        Bytes owned;
        const ContentSource* content;
        ByteView borrowed;
    };
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
};

// Builds ContentInfo { signedData OID, [0] { SignedData } } from the inside out, because each wrap
// needs only its inner plan's size.
Plan planOf(const SignedDataMessage& m, const Bytes& contentTypeEncoded, const std::optional<ContentSource>& content,
            ByteView otherContentElement, bool certificatesPresent, const std::vector<Bytes>& certificates,
            bool crlsPresent, const std::vector<Bytes>& crls, const std::vector<SignerInfo>& signers) {
    Plan sd;
    sd.add(der::integer(m.version()));

    std::vector<Bytes> algorithms;
    for (const AlgorithmIdentifier& a : m.digestAlgorithms()) algorithms.push_back(a.encoded);
    Bytes algorithmSet;
    // The digest algorithm SET is small, so its stored encodings are concatenated into one owned
    // block behind a 0x31 header carrying their summed length.
    std::size_t total = 0;
    for (const Bytes& a : algorithms) total += a.size();
    der::appendHeader(algorithmSet, 0x31, total);
    for (const Bytes& a : algorithms) algorithmSet.insert(algorithmSet.end(), a.begin(), a.end());
    sd.add(std::move(algorithmSet));

    Plan encap;
    encap.add(ByteView(contentTypeEncoded));
    // Without content the [0] eContent field is left out, which gives a detached message.
    if (content) {
        Plan inner;
        // A stored non-OCTET STRING element is written back as it is, instead of an OCTET STRING
        // wrapped around the content.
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
        // When certificatesPresent is set, an empty [0] field is kept even with no certificates;
        // it encodes as just A0 00.
        Plan certs;
        for (const Bytes& c : certificates) certs.add(ByteView(c));
        sd.add(Plan::wrap(0xA0, std::move(certs)));
    }
    // CRLs follow the same rule under [1].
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

// Builds the whole plan only to read its size; no content is read.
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
    // One allocation of the planned size; writeTo then appends every piece in order.
    out.reserve(static_cast<std::size_t>(plan.size()));
    plan.writeTo([&out](ByteView v) { out.insert(out.end(), v.begin(), v.end()); });
    return out;
}

// A null tee is skipped inside the write callback.
void SignedDataMessage::encodeToFile(const std::filesystem::path& path) const { encodeToFile(path, nullptr); }

void SignedDataMessage::encodeToFile(const std::filesystem::path& path, const std::function<void(ByteView)>& tee) const {
    const Plan plan = planOf(*this, contentTypeEncoded_, content_, otherContentElement_, certificatesPresent_,
                             certificates_, crlsPresent_, crls_, signers_);
    Bytes buffer;
    // 262144 bytes: small pieces are gathered into a buffer of this size so the file is written in
    // few large calls.
    constexpr std::size_t kFlushAt = 1 << 18;
    // 0666 less the umask, like any file the user creates; a file replaced
    // keeps its mode, and through a link the file the link leads to is
    // rewritten.
    const orv::os::ReplaceResult r = orv::os::replaceFileWith(
        path.string(),
        [&](const orv::os::ChunkWriter& write) {
            buffer.reserve(kFlushAt);
            auto writeAll = [&](ByteView v) {
                if (!write(v))
                    throw CmsError(CmsErrc::Io, "cannot write beside " + path.string() + ": " + std::strerror(errno));
            };
            plan.writeTo([&](ByteView v) {
                // The tee sees each piece before buffering, so it receives exactly the byte stream
                // that goes to the file.
                if (tee) tee(v);
                // For example, with 200000 bytes buffered and a 100000-byte piece arriving, 300000
                // exceeds 262144. The buffer is flushed first and the piece is then buffered. A
                // piece of 262144 bytes or more is written directly.
                if (buffer.size() + v.size() > kFlushAt) {
                    writeAll(ByteView(buffer));
                    buffer.clear();
                }
                if (v.size() >= kFlushAt) writeAll(v);
                else buffer.insert(buffer.end(), v.begin(), v.end());
            });
            // Flushes whatever is left after the last piece; this may be nothing.
            writeAll(ByteView(buffer));
            return true;
        },
        {.mode = 0666, .applyUmask = true, .keepMode = true, .followLink = true});
    if (!r.ok()) throw CmsError(CmsErrc::Io, r.describe(path.string()));
}

}  // namespace orv::cms
