#pragma once
// DER building blocks: headers with definite, minimal lengths and the few
// primitive values the codec writes. Elements are built bottom-up as owned
// byte blocks; the large parts of a message (the content) never pass through
// here, see SignedDataMessage's encoding plan.

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/cms/Bytes.h"

namespace orv::cms::der {

// Number of octets of a definite length field for `length`.
std::size_t lengthSize(std::uint64_t length);
// Appends the length octets (short or long form, minimal).
void appendLength(Bytes& out, std::uint64_t length);
// Appends a single-octet tag and the length octets.
void appendHeader(Bytes& out, std::uint8_t tag, std::uint64_t length);
// tag || length || content.
Bytes tlv(std::uint8_t tag, ByteView content);
// The parts one after the other.
Bytes concat(std::initializer_list<ByteView> parts);

// OBJECT IDENTIFIER from dotted text; throws CmsError(InvalidArgument) on bad text.
Bytes oid(std::string_view dotted);
Bytes integer(std::int64_t value);
Bytes null();
Bytes octetString(ByteView content);
// SET OF with its elements in DER order (ascending by encoding).
Bytes setOf(std::vector<Bytes> elements);
// UTCTime for the years 1950-2049, GeneralizedTime otherwise (RFC 5652 11.3);
// whole seconds, "Z".
Bytes time(std::chrono::sys_seconds when);

}  // namespace orv::cms::der
