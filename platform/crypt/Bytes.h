#pragma once
// Byte buffers and the hexadecimal forms used for thumbprints, serial numbers
// and key identifiers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::crypt {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;
// A SHA-1 value: certificate and CRL thumbprints, name and key hashes.
using Sha1Hash = std::array<std::uint8_t, 20>;

// Upper-case hexadecimal without separators ("0A1B..."), the form the system
// writes thumbprints in.
std::string toHexUpper(ByteView bytes);

// Reads hexadecimal of either case. Blanks, tabs, CR and LF between digit
// pairs are skipped. nullopt on any other character or an odd digit count.
std::optional<Bytes> fromHex(std::string_view text);

// A 40-digit thumbprint of either case; nullopt for any other length or text.
std::optional<Sha1Hash> sha1FromHex(std::string_view text);

// SHA-1 of `bytes`.
Sha1Hash sha1Of(ByteView bytes);

}  // namespace orv::crypt
