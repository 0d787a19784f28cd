#pragma once
// The TSTInfo of an RFC 3161 time-stamp token (the content of the token's
// SignedData), read field by field with the codec's DER reader:
//
//   TSTInfo ::= SEQUENCE { version INTEGER, policy OBJECT IDENTIFIER,
//     messageImprint SEQUENCE { AlgorithmIdentifier, OCTET STRING },
//     serialNumber INTEGER, genTime GeneralizedTime,
//     accuracy SEQUENCE { seconds INTEGER OPTIONAL, millis [0] OPTIONAL,
//                         micros [1] OPTIONAL } OPTIONAL,
//     ordering BOOLEAN OPTIONAL, nonce INTEGER OPTIONAL,
//     tsa [0] { directoryName [4] Name } OPTIONAL, extensions [1] OPTIONAL }
//
// One reader serves both servers; each maps the fault to its own status
// code and renders OIDs and numbers its own way, so the record keeps content
// octets as carried. Every read is bounded by the bytes given; an indefinite
// length, more than four length octets, a cut or a field of the wrong kind is
// Malformed. Bytes after the
// outer SEQUENCE are not looked at. The walk stops at the first fault, with
// the fields read before it filled.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cms/Bytes.h"

namespace orv::cms {

enum class TstInfoFault {
    None,
    Malformed,      // not a TSTInfo of the shape above
    Version,        // a version other than 1 (the version is filled)
    SerialTooLong,  // serialNumber with more significant octets than the caller's limit
    NonceTooLong,   // nonce longer than the caller's limit
};

struct TstInfoLimits {
    // Significant octets of serialNumber: leading zero octets (the sign octet
    // in front of a value whose top bit is set, or padding) are not counted,
    // so 20 admits every value up to 160 bits, which RFC 3161 authorities write.
    std::size_t maxSerialBytes = 20;
    std::size_t maxNonceBytes = 20;
    std::size_t maxTextBytes = 100;      // policy and extension OIDs, genTime
    std::size_t maxAccuracyBytes = 20;   // each accuracy value
};

struct TstInfoAccuracy {
    // Low 32 bits of each value; 0 when absent.
    std::uint32_t seconds = 0;
    std::uint32_t millis = 0;
    std::uint32_t micros = 0;
};

// The first extension, when it is not marked critical (a critical one is
// Malformed: it cannot be understood here).
struct TstInfoExtension {
    Bytes oid;    // OBJECT IDENTIFIER content octets
    Bytes value;  // extnValue's octets
};

struct TstInfo {
    TstInfoFault fault = TstInfoFault::None;
    std::optional<int> version;
    std::optional<Bytes> policy;              // OBJECT IDENTIFIER content octets
    std::optional<Bytes> imprintAlgorithm;    // AlgorithmIdentifier content octets (OID and parameters)
    std::optional<Bytes> imprintAlgorithmOid; // its OID's content octets, when it opens with a readable one
    std::optional<Bytes> imprint;
    std::optional<Bytes> serial;              // INTEGER content octets
    std::optional<std::string> genTime;       // exactly as carried (20100616123456Z)
    std::optional<TstInfoAccuracy> accuracy;
    std::optional<bool> ordering;
    std::optional<Bytes> nonce;               // INTEGER content octets (may be empty)
    bool hasTsa = false;
    std::optional<TstInfoExtension> extension;

    bool ok() const { return fault == TstInfoFault::None; }
};

// Never throws for any bytes (std::bad_alloc aside).
TstInfo readTstInfo(ByteView data, const TstInfoLimits& limits = {});

// Big-endian value of INTEGER content octets, kept in its low 32 bits.
std::uint32_t low32(ByteView integerContent);

// The content octets after any leading zero octets: the octets that carry the
// value when it is read unsigned (empty for zero).
ByteView withoutLeadingZeros(ByteView integerContent);

}  // namespace orv::cms
