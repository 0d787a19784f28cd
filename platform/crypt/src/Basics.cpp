// Bytes.h, CryptError.h, DigestAlgorithm.h.
#include <openssl/sha.h>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/DigestAlgorithm.h"

namespace orv::crypt {

// Each byte becomes two uppercase digits, high nibble first, so 0x3A gives "3A"; an empty input
// gives an empty string.
std::string toHexUpper(ByteView bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Accepts digits of either case and skips whitespace only between byte pairs, so "3a 0F" gives
// {0x3A, 0x0F} while "3 a" fails; any other character fails, and empty text gives an empty vector.
std::optional<Bytes> fromHex(std::string_view text) {
    Bytes out;
    // Holds the pending high nibble of the byte being read; -1 means none is pending, which is
    // also what allows whitespace to be skipped.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if ((c == ' ' || c == '\t' || c == '\r' || c == '\n') && high < 0) continue;
        else return std::nullopt;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // An odd number of digits leaves a nibble pending and is refused rather than padded.
    if (high >= 0) return std::nullopt;
    return out;
}

std::optional<Sha1Hash> sha1FromHex(std::string_view text) {
    // Together with the 20-byte check below, this takes only exactly 40 hex digits: 40 characters
    // containing whitespace decode to fewer than 20 bytes and are rejected.
    if (text.size() != 40) return std::nullopt;
    auto bytes = fromHex(text);
    if (!bytes || bytes->size() != 20) return std::nullopt;
    Sha1Hash h;
    std::copy(bytes->begin(), bytes->end(), h.begin());
    return h;
}

Sha1Hash sha1Of(ByteView bytes) {
    Sha1Hash h;
    // OpenSSL's one-shot SHA-1 writes its 20-byte result straight into the array.
    SHA1(bytes.data(), bytes.size(), h.data());
    return h;
}

// ---- CryptError ----------------------------------------------------------

namespace {
struct ErrcInfo {
    CryptErrc code;
    const char* name;
    std::uint32_t windowsCode;
};
// The CryptoAPI / Win32 numbers a Windows caller reads for the same failure.
constexpr ErrcInfo errcTable[] = {
    {CryptErrc::InvalidArgument, "invalid argument", 0x80070057},     // E_INVALIDARG
    {CryptErrc::Malformed, "malformed encoding", 0x8009310B},         // CRYPT_E_ASN1_BADTAG
    {CryptErrc::TooLarge, "too large", 0x80070057},                   // E_INVALIDARG
    {CryptErrc::NotFound, "not found", 0x80092004},                   // CRYPT_E_NOT_FOUND
    {CryptErrc::Exists, "already exists", 0x80092005},                // CRYPT_E_EXISTS
    {CryptErrc::AccessDenied, "access denied", 0x80070005},           // E_ACCESSDENIED
    {CryptErrc::RootNotConfirmed, "root not confirmed", 0x800704C7},  // ERROR_CANCELLED
    {CryptErrc::NoRootConfirmation, "no root confirmation", 0x80070005},
    {CryptErrc::NoKeyProperty, "no key property", 0x8009200B},        // CRYPT_E_NO_KEY_PROPERTY
    {CryptErrc::KeyFileInsecure, "key file insecure", 0x80090010},    // NTE_PERM
    {CryptErrc::BadPassphrase, "bad passphrase", 0x80070056},         // ERROR_INVALID_PASSWORD
    {CryptErrc::Cancelled, "cancelled", 0x800704C7},                  // ERROR_CANCELLED
    {CryptErrc::SignatureInvalid, "signature invalid", 0x80096004},   // TRUST_E_CERT_SIGNATURE
    {CryptErrc::Unsupported, "unsupported", 0x80090008},              // NTE_BAD_ALGID
    {CryptErrc::Io, "i/o error", 0x80004005},                         // E_FAIL
    {CryptErrc::Internal, "internal error", 0x8000FFFF},              // E_UNEXPECTED
    {CryptErrc::KeyUnavailable, "key unavailable", 0x8010000C},       // SCARD_E_NO_SMARTCARD
    {CryptErrc::PromptUnavailable, "prompt unavailable", 0x80090022},  // NTE_SILENT_CONTEXT
};
// A code not in the table falls back to the Internal row; the final return is only reached if that
// row were gone, so the lookup never throws.
const ErrcInfo& infoOf(CryptErrc code) {
    for (const auto& e : errcTable)
        if (e.code == code) return e;
    for (const auto& e : errcTable)
        if (e.code == CryptErrc::Internal) return e;
    return errcTable[0];
}
}  // namespace

CryptError::CryptError(CryptErrc code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

std::uint32_t CryptError::windowsCodeOf(CryptErrc code) noexcept { return infoOf(code).windowsCode; }
const char* CryptError::nameOf(CryptErrc code) noexcept { return infoOf(code).name; }

// ---- DigestAlgorithm -----------------------------------------------------

namespace {
struct DigestInfo {
    DigestAlgorithm algorithm;
    const char* oid;
    std::size_t size;
};
// Sizes are the digest lengths in bytes, which digestSize hands out for checking a digest before
// signing.
constexpr DigestInfo digestTable[] = {
    {DigestAlgorithm::Sha1, "1.3.14.3.2.26", 20},
    {DigestAlgorithm::Sha224, "2.16.840.1.101.3.4.2.4", 28},
    {DigestAlgorithm::Sha256, "2.16.840.1.101.3.4.2.1", 32},
    {DigestAlgorithm::Sha384, "2.16.840.1.101.3.4.2.2", 48},
    {DigestAlgorithm::Sha512, "2.16.840.1.101.3.4.2.3", 64},
};
// A DigestAlgorithm value outside the table throws InvalidArgument, so digestOid and digestSize
// throw for it as well.
const DigestInfo& digestInfo(DigestAlgorithm a) {
    for (const auto& d : digestTable)
        if (d.algorithm == a) return d;
    throw CryptError(CryptErrc::InvalidArgument, "unknown digest algorithm");
}
}  // namespace

std::string digestOid(DigestAlgorithm algorithm) { return digestInfo(algorithm).oid; }
std::size_t digestSize(DigestAlgorithm algorithm) { return digestInfo(algorithm).size; }
// Matches the dotted OID text exactly, with no normalising of the text; an unknown OID gives
// nullopt rather than throwing.
std::optional<DigestAlgorithm> digestFromOid(std::string_view oid) {
    for (const auto& d : digestTable)
        if (oid == d.oid) return d.algorithm;
    return std::nullopt;
}

}  // namespace orv::crypt
