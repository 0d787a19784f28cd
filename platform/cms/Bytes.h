#pragma once
// Byte buffers shared by the codec: an owned block and a borrowed view.

#include <cstdint>
#include <span>
#include <vector>

namespace orv::cms {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView view(const Bytes& b) { return ByteView(b.data(), b.size()); }

}  // namespace orv::cms
