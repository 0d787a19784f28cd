#pragma once
// A small, bounded DER reader for the structures we decode ourselves (names,
// extension values), so that every length is checked against the bytes held
// and the exact encoding of every part stays available. Private to the module.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/crypt/Bytes.h"

namespace orv::crypt::der {

// One TLV. `tag` is the identifier octet (low-tag-number form only).
struct Tlv {
    std::uint8_t tag = 0;
    ByteView content;   // the value octets
    ByteView whole;     // identifier, length and value octets
    bool constructed() const { return (tag & 0x20) != 0; }
};

inline constexpr std::uint8_t Boolean = 0x01, Integer = 0x02, BitString = 0x03,
    OctetString = 0x04, Null = 0x05, Oid = 0x06, Utf8String = 0x0C, Enumerated = 0x0A,
    Sequence = 0x30, Set = 0x31, PrintableString = 0x13, T61String = 0x14,
    Ia5String = 0x16, UtcTime = 0x17, GeneralizedTime = 0x18, VisibleString = 0x1A,
    UniversalString = 0x1C, BmpString = 0x1E, NumericString = 0x12;

// Reads TLVs from a byte range, in order. Every failure throws CryptError
// Malformed: a high-tag-number identifier, an indefinite or over-long length,
// a length running past the end.
class Reader {
public:
    explicit Reader(ByteView bytes) : rest_(bytes) {}
    bool atEnd() const { return rest_.empty(); }
    std::optional<std::uint8_t> peekTag() const;
    Tlv read();
    // Reads one TLV with exactly this tag (Malformed otherwise).
    Tlv read(std::uint8_t tag, const char* what);
    // Reads it when the next tag is `tag`.
    std::optional<Tlv> readOptional(std::uint8_t tag);
    // Malformed unless everything was read.
    void expectEnd(const char* what) const;

private:
    ByteView rest_;
};

// The one TLV that `bytes` must consist of entirely (trailing bytes refused).
Tlv readSingle(ByteView bytes, std::uint8_t tag, const char* what);

// Calls `each` with a reader over the content of every SEQUENCE that `list`
// (the content of a SEQUENCE OF or SET OF SEQUENCE) holds; `what` names one
// in errors.
template <class Each>
void forEachSequence(ByteView list, const char* what, Each each) {
    Reader items(list);
    while (!items.atEnd()) {
        Reader item(items.read(Sequence, what).content);
        each(item);
    }
}

// Dotted text of an OBJECT IDENTIFIER's content octets. Throws Malformed.
std::string oidText(ByteView content);
// Whether an OBJECT IDENTIFIER's content octets are well formed, as OpenSSL
// reads one: at least one octet, the last one ending an arc (high bit
// clear), no arc starting with a padding octet (0x80). Builds no text.
bool wellFormedOid(ByteView content);
// A small INTEGER / ENUMERATED as long. Throws Malformed when it does not fit.
long smallInteger(ByteView content);
// The text of a string-type value as UTF-8 (see DistinguishedName.h for the
// rules). nullopt when `tag` is not a string type or the content is not valid
// for it (odd BMPString length, ...).
std::optional<std::string> stringToUtf8(std::uint8_t tag, ByteView content);
// Bytes that are valid UTF-8 are kept, else they are read as Latin-1: how
// CryptoAPI reads T61String and how 8-bit octets are shown.
std::string utf8OrLatin1(ByteView content);

}  // namespace orv::crypt::der
