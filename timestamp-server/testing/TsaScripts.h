#pragma once
// Test support: scripted answers of a time-stamping authority, built byte by
// byte or signed with `openssl cms` under the test PKI's keys, for what
// `openssl ts -reply` never sends by itself: refusals in the peer's
// ASCII-digit form, tokens with unusual TSTInfo fields, the fixed-layout
// response, detached signatures of a document, altered queries.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv::tspk::testing {

using Bytes = std::vector<std::uint8_t>;

// DER helpers.
Bytes derTlv(std::uint8_t tag, const Bytes& content);
Bytes derConcat(std::initializer_list<Bytes> parts);
Bytes derInteger(std::uint64_t value);
Bytes derOid(const std::string& dotted);

// A refusal written the peer's way: 30 L 30 L 02 01 <status> 03 <n> <unused> <digit bytes>.
Bytes refusalPeerForm(int status, const Bytes& digitBytes, std::uint8_t unusedBits = 7);
// A refusal in RFC 3161 form: PKIStatusInfo { status, [statusString], failInfo BIT STRING with `bit` set }.
Bytes refusalRfcForm(int status, int bit, const std::optional<std::string>& text = std::nullopt);
// A TimeStampResp whose PKIStatusInfo is `statusInfo` (a whole SEQUENCE) followed by `token` (may be empty).
Bytes timeStampResp(const Bytes& statusInfo, const Bytes& token);
// PKIStatusInfo with the status alone, or with a status text.
Bytes statusInfo(int status, const std::optional<std::string>& text = std::nullopt);

class TsaSigner {
public:
    // Signs with <pkiDir>/<signer>.pem and .key; files go to `workDir`.
    TsaSigner(std::filesystem::path pkiDir, std::filesystem::path workDir, std::string signer = "tsa");

    // A token: CMS SignedData with `tstInfo` inside (eContentType id-ct-TSTInfo),
    // the signer certificate included unless `withCertificate` is false.
    Bytes token(const Bytes& tstInfo, bool withCertificate = true) const;
    // A detached CMS signature of `content`, as an authority answers a
    // request for output kind 2.
    Bytes detached(const Bytes& content) const;

    // The fixed-layout response (8200 bytes).
    struct FixedLayout {
        std::int16_t status = 0;
        std::int16_t failure = 0;
        std::string genTime = "20100616123456Z";
        std::int16_t version = 1;
        std::uint32_t serial = 0;
        Bytes imprint;            // 20 bytes
        std::int32_t nonce = 0;
    };
    Bytes fixedLayout(const FixedLayout& fields) const;

private:
    std::filesystem::path pkiDir_, workDir_;
    std::string signer_;
    mutable unsigned counter_ = 0;
};

// A TSTInfo built field by field (defaults make a valid one).
struct TstInfoFields {
    int version = 1;
    std::string policy = "1.3.6.1.4.1.13579.2.1.0";
    std::string hashOid = "2.16.840.1.101.3.4.2.1";   // SHA-256
    bool hashNullParameters = true;
    Bytes imprint = Bytes(32, 0xAB);
    Bytes serial = {0x01};                             // INTEGER content
    std::string genTime = "20100616123456Z";
    std::optional<Bytes> accuracy;                     // the whole Accuracy SEQUENCE
    std::optional<bool> ordering;
    std::optional<Bytes> nonce = Bytes{0x01, 0x02, 0x03, 0x04};  // INTEGER content; nullopt: absent
    std::optional<Bytes> tsa;                          // the whole [0] element
    std::optional<Bytes> extensions;                   // the whole [1] element
};
Bytes tstInfo(const TstInfoFields& fields);

// A TSTInfo answering `query` (a TimeStampReq in RFC order or with the
// private extensions): its digest algorithm, hashed message and nonce.
TstInfoFields answering(const Bytes& query);

// The query with the last byte of its hashed message changed.
Bytes alterImprint(const Bytes& query);
// The nonce of a query (INTEGER content as a number), nullopt when absent.
std::optional<std::uint64_t> queryNonce(const Bytes& query);

}  // namespace orv::tspk::testing
