/*
 * Builds the DER bytes of scripted time-stamp answers and reads fields back out of the engine's
 * queries. The generic helpers (TLV, concatenation, INTEGER, OID) feed statusInfo, the two refusal
 * forms, timeStampResp and tstInfo, which nest their parts by wrapping concatenated elements.
 * TsaSigner writes each input to a freshly numbered file in its work directory and runs `openssl
 * cms -sign` on it; the mutable counter lets const methods pick new names. alterImprint, answering
 * and queryNonce all walk a TimeStampReq with DerReader in the same order: version,
 * messageImprint, an optional policy OID, then an optional nonce INTEGER.
 */
#include "timestamp-server/testing/TsaScripts.h"

#include <stdexcept>

#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::tspk::testing {

namespace fs = std::filesystem;

namespace {

// Each character is copied as one raw byte, with no terminator, which is what a UTF8String or
// GeneralizedTime content needs.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

Bytes derTlv(std::uint8_t tag, const Bytes& content) { return orv::cms::der::tlv(tag, orv::cms::ByteView(content)); }

Bytes derConcat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Emits the minimal big-endian bytes. The do-while makes zero encode as the single byte 00. For
// example, 300 gives 01 2C and so 02 02 01 2C, while 0x80 gives 80 and then gains a leading 00.
Bytes derInteger(std::uint64_t value) {
    Bytes content;
    do {
        content.insert(content.begin(), static_cast<std::uint8_t>(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    // INTEGER is two's complement, so a set high bit would read as negative without this 00 byte.
    if (content[0] & 0x80) content.insert(content.begin(), 0x00);
    return derTlv(0x02, content);
}

Bytes derOid(const std::string& dotted) { return orv::cms::der::oid(dotted); }

Bytes statusInfo(int status, const std::optional<std::string>& text) {
    // The status is written as one content byte holding the low byte of `status`.
    Bytes content = derTlv(0x02, Bytes{static_cast<std::uint8_t>(status)});
    // statusString is a SEQUENCE of one UTF8String (tag 0x0C) and follows the status, as in
    // PKIStatusInfo.
    if (text) content = derConcat({content, derTlv(0x30, derTlv(0x0C, bytesOf(*text)))});
    return derTlv(0x30, content);
}

// The BIT STRING content is the unused-bits byte followed by the digit bytes exactly as given,
// with no check that they agree. For example, status 2 with digits {'5'} gives 30 09 30 07 02 01
// 02 03 02 07 35.
Bytes refusalPeerForm(int status, const Bytes& digitBytes, std::uint8_t unusedBits) {
    Bytes bits = digitBytes;
    bits.insert(bits.begin(), unusedBits);
    const Bytes info = derTlv(0x30, derConcat({derTlv(0x02, Bytes{static_cast<std::uint8_t>(status)}),
                                               derTlv(0x03, bits)}));
    // The outer SEQUENCE is a TimeStampResp with no token, and the inner one is its PKIStatusInfo.
    return derTlv(0x30, info);
}

Bytes refusalRfcForm(int status, int bit, const std::optional<std::string>& text) {
    // DER: trailing zero bits are left out, so the bit is the last one written.
    const std::size_t length = static_cast<std::size_t>(bit) / 8 + 1;
    // Holds the unused-bits count and then `length` zeroed bytes. Example: bit 17 gives length 3,
    // unused 7-1=6, and 0x40 in the third data byte; bit 5 gives 03 02 02 04.
    Bytes bits(length + 1, 0);
    bits[0] = static_cast<std::uint8_t>(7 - bit % 8);
    bits[1 + static_cast<std::size_t>(bit) / 8] = static_cast<std::uint8_t>(0x80u >> (bit % 8));
    Bytes content = derTlv(0x02, Bytes{static_cast<std::uint8_t>(status)});
    if (text) content = derConcat({content, derTlv(0x30, derTlv(0x0C, bytesOf(*text)))});
    content = derConcat({content, derTlv(0x03, bits)});
    // The same double wrap as the peer form: a TimeStampResp holding only the status.
    return derTlv(0x30, derTlv(0x30, content));
}

// `info` must already be a whole SEQUENCE. `token` is appended raw, so an empty token gives a
// status-only response.
Bytes timeStampResp(const Bytes& info, const Bytes& token) { return derTlv(0x30, derConcat({info, token})); }

TsaSigner::TsaSigner(fs::path pkiDir, fs::path workDir, std::string signer)
    : pkiDir_(std::move(pkiDir)), workDir_(std::move(workDir)), signer_(std::move(signer)) {
    // Creates the directory up front so that the writeFile calls in token and detached have
    // somewhere to go.
    fs::create_directories(workDir_);
}

Bytes TsaSigner::token(const Bytes& tst, bool withCertificate) const {
    // The counter is shared with detached, so no two calls on one signer reuse a file name.
    const std::string stem = "token-" + std::to_string(++counter_);
    const fs::path in = workDir_ / (stem + ".der"), out = workDir_ / (stem + ".p7");
    writeFile(in, tst);
    // With -nodetach the TSTInfo is embedded, and -econtent_type marks it with the OID given here
    // instead of plain data.
    std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER",
                                  "-econtent_type", "1.2.840.113549.1.9.16.1.4", "-md", "sha256",
                                  "-signer", (pkiDir_ / (signer_ + ".pem")).string(),
                                  "-inkey", (pkiDir_ / (signer_ + ".key")).string(),
                                  "-in", in.string(), "-out", out.string()};
    if (!withCertificate) argv.push_back("-nocerts");
    // Any non-zero exit throws, so callers never get a partial output file.
    if (runQuiet(argv) != 0) throw std::runtime_error("openssl cms -sign failed");
    return readFile(out);
}

Bytes TsaSigner::detached(const Bytes& content) const {
    const std::string stem = "detached-" + std::to_string(++counter_);
    const fs::path in = workDir_ / (stem + ".bin"), out = workDir_ / (stem + ".p7d");
    writeFile(in, content);
    // Without -nodetach, openssl leaves the content out and only the signature over it is
    // returned.
    if (runQuiet({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-signer",
                  (pkiDir_ / (signer_ + ".pem")).string(), "-inkey", (pkiDir_ / (signer_ + ".key")).string(), "-in",
                  in.string(), "-out", out.string()}) != 0)
        throw std::runtime_error("openssl cms -sign failed");
    return readFile(out);
}

// Offsets: 0 status, 2 failure, 4–33 genTime (at most 30 characters, the rest zero), 34 version,
// 56 serial, 80–99 imprint (at most 20 bytes), 140 nonce, 196 signature length, and 200 onward the
// signature. Every integer is little-endian.
Bytes TsaSigner::fixedLayout(const FixedLayout& f) const {
    Bytes r(8200, 0);
    auto put16 = [&](std::size_t o, std::int16_t v) {
        r[o] = static_cast<std::uint8_t>(v);
        // Casting to uint16 before the shift keeps negative values as their two's complement: -1
        // writes FF FF.
        r[o + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
    };
    auto put32 = [&](std::size_t o, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) r[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put16(0, f.status);
    put16(2, f.failure);
    for (std::size_t i = 0; i < f.genTime.size() && i < 30; ++i) r[4 + i] = static_cast<std::uint8_t>(f.genTime[i]);
    put16(34, f.version);
    put32(56, f.serial);
    for (std::size_t i = 0; i < f.imprint.size() && i < 20; ++i) r[80 + i] = f.imprint[i];
    // The signed nonce is stored as its 32-bit pattern.
    put32(140, static_cast<std::uint32_t>(f.nonce));
    // The signed span is bytes 4 to 175. It covers genTime through the nonce but not status or
    // failure.
    const Bytes signature = detached(Bytes(r.begin() + 4, r.begin() + 176));
    // 200 + 8000 is the buffer's 8200 bytes, so a longer signature cannot fit.
    if (signature.size() > 8000) throw std::runtime_error("signature too large for the fixed layout");
    put32(196, static_cast<std::uint32_t>(signature.size()));
    std::copy(signature.begin(), signature.end(), r.begin() + 200);
    return r;
}

// Writes the fields in TSTInfo order. The serial is taken as raw INTEGER content, and accuracy,
// tsa and extensions must be whole elements. The optional ones are appended only when set, in the
// order accuracy, ordering, nonce, tsa, extensions.
Bytes tstInfo(const TstInfoFields& f) {
    Bytes algorithm = derOid(f.hashOid);
    // The NULL parameters (05 00) go inside the AlgorithmIdentifier, after the OID.
    if (f.hashNullParameters) algorithm = derConcat({algorithm, Bytes{0x05, 0x00}});
    Bytes content = derConcat({derInteger(static_cast<std::uint64_t>(f.version)), derOid(f.policy),
                               derTlv(0x30, derConcat({derTlv(0x30, algorithm), derTlv(0x04, f.imprint)})),
                               derTlv(0x02, f.serial), derTlv(0x18, bytesOf(f.genTime))});
    if (f.accuracy) content = derConcat({content, *f.accuracy});
    // DER writes BOOLEAN TRUE as FF and FALSE as 00.
    if (f.ordering) content = derConcat({content, derTlv(0x01, Bytes{static_cast<std::uint8_t>(*f.ordering ? 0xFF : 0)})});
    if (f.nonce) content = derConcat({content, derTlv(0x02, *f.nonce)});
    if (f.tsa) content = derConcat({content, *f.tsa});
    if (f.extensions) content = derConcat({content, *f.extensions});
    return derTlv(0x30, content);
}

Bytes alterImprint(const Bytes& query) {
    const auto outer = orv::cms::DerReader::single(orv::cms::ByteView(query), "TimeStampReq");
    orv::cms::DerReader reader(outer.content);
    reader.expect(0x02, "version");
    const auto imprint = reader.expect(0x30, "messageImprint");
    orv::cms::DerReader inner(imprint.content);
    inner.expect(0x30, "algorithm");
    const auto hashed = inner.expect(0x04, "hashedMessage");
    Bytes changed = query;
    // The content views point into `query`, so their pointer difference is the offset of the
    // hashed message inside it. Adding its size minus one lands on its last byte. Lengths and
    // every other byte stay unchanged.
    const auto offset = static_cast<std::size_t>(hashed.content.data() - query.data()) + hashed.content.size() - 1;
    changed[offset] ^= 0x01;
    return changed;
}

TstInfoFields answering(const Bytes& query) {
    TstInfoFields f;
    const auto outer = orv::cms::DerReader::single(orv::cms::ByteView(query), "TimeStampReq");
    orv::cms::DerReader reader(outer.content);
    reader.expect(0x02, "version");
    const auto imprint = reader.expect(0x30, "messageImprint");
    orv::cms::DerReader inner(imprint.content);
    const auto algorithm = inner.expect(0x30, "algorithm");
    orv::cms::DerReader alg(algorithm.content);
    f.hashOid = orv::cms::DerReader::oidText(alg.expect(0x06, "algorithm OID").content);
    // True whenever anything at all follows the OID; the element is not checked to be NULL.
    f.hashNullParameters = !alg.atEnd();
    const auto hashed = inner.expect(0x04, "hashedMessage");
    f.imprint.assign(hashed.content.begin(), hashed.content.end());
    // Skips the optional reqPolicy so that the next INTEGER, if any, is the nonce.
    reader.nextIf(0x06);
    if (auto nonce = reader.nextIf(0x02)) f.nonce = Bytes(nonce->content.begin(), nonce->content.end());
    else f.nonce.reset();
    return f;
}

std::optional<std::uint64_t> queryNonce(const Bytes& query) {
    const auto outer = orv::cms::DerReader::single(orv::cms::ByteView(query), "TimeStampReq");
    orv::cms::DerReader reader(outer.content);
    reader.expect(0x02, "version");
    reader.expect(0x30, "messageImprint");
    reader.nextIf(0x06);
    if (auto nonce = reader.nextIf(0x02)) {
        std::uint64_t v = 0;
        // Folds the content big-endian, so 01 02 gives 258 and a leading 00 pad changes nothing.
        // Beyond eight bytes, only the low 64 bits remain.
        for (auto b : nonce->content) v = (v << 8) | b;
        return v;
    }
    return std::nullopt;
}

}  // namespace orv::tspk::testing
