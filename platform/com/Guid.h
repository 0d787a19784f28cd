#pragma once
// A 128-bit globally unique identifier: class, interface and library ids.
// Text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": read in either case,
// written upper case, braces required (as the Windows registry and
// CLSIDFromString expect them).

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::com {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Parses the braced text; nullopt for anything else (wrong length, missing
    // braces or dashes, a non-hexadecimal digit).
    static constexpr std::optional<Guid> fromString(std::string_view text) noexcept;
    // Same, for texts known to be right: throws std::invalid_argument
    // otherwise, which in a constant expression stops the build.
    static constexpr Guid parse(std::string_view text);

    std::string toString() const;  // upper case, with braces
    constexpr bool isNull() const { return *this == Guid{}; }

    constexpr auto operator<=>(const Guid&) const = default;
    constexpr bool operator==(const Guid&) const = default;
};

using IID = Guid;
using CLSID = Guid;
using REFIID = const Guid&;
using REFCLSID = const Guid&;

inline constexpr Guid IID_NULL{};
inline constexpr Guid GUID_NULL{};

namespace detail {
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Reads `digits` hexadecimal digits at `pos`; -1 when one is not a digit.
constexpr std::int64_t hexField(std::string_view text, std::size_t pos, std::size_t digits) {
    std::int64_t v = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = hexValue(text[pos + i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}
}  // namespace detail

constexpr std::optional<Guid> Guid::fromString(std::string_view t) noexcept {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    // 0         1         2         3
    // 0123456789012345678901234567890123456789
    if (t.size() != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' ||
        t[19] != '-' || t[24] != '-')
        return std::nullopt;
    Guid g;
    const std::int64_t d1 = detail::hexField(t, 1, 8);
    const std::int64_t d2 = detail::hexField(t, 10, 4);
    const std::int64_t d3 = detail::hexField(t, 15, 4);
    if (d1 < 0 || d2 < 0 || d3 < 0) return std::nullopt;
    g.data1 = static_cast<std::uint32_t>(d1);
    g.data2 = static_cast<std::uint16_t>(d2);
    g.data3 = static_cast<std::uint16_t>(d3);
    constexpr std::size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        const std::int64_t b = detail::hexField(t, kBytePos[i], 2);
        if (b < 0) return std::nullopt;
        g.data4[i] = static_cast<std::uint8_t>(b);
    }
    return g;
}

constexpr Guid Guid::parse(std::string_view text) {
    const std::optional<Guid> g = fromString(text);
    if (!g) throw std::invalid_argument("not a braced GUID text");
    return *g;
}

}  // namespace orv::com

template <>
struct std::hash<orv::com::Guid> {
    std::size_t operator()(const orv::com::Guid& g) const noexcept {
        std::uint64_t h = (std::uint64_t{g.data1} << 32) ^ (std::uint64_t{g.data2} << 16) ^ g.data3;
        for (std::uint8_t b : g.data4) h = h * 1099511628211ull ^ b;
        return static_cast<std::size_t>(h);
    }
};
