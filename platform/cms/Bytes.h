#pragma once
// Byte buffers shared by the codec: an owned block and a borrowed view.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace orv::cms {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView view(const Bytes& b) { return ByteView(b.data(), b.size()); }

// Byte by byte, a block before any longer one it begins: the order of
// std::vector's operator<, for sorting blocks and for sets of them. Spelled
// out because GCC 12 at -O3 warns, wrongly, about the memcmp that operator<
// becomes (-Wstringop-overread).
struct BytesLess {
    bool operator()(ByteView a, ByteView b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

}  // namespace orv::cms
