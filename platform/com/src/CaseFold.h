#pragma once
// Case folding for names that Windows compares without case (registry keys
// and values, late-bound member names): ASCII letters and the Latin-1
// capitals (U+00C0-U+00DE but U+00D7), which covers Portuguese and Spanish
// names. Other characters compare exactly.

#include <string>
#include <string_view>

namespace orv::com::detail {

inline std::string foldCase(std::string_view utf8) {
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return out;
}

inline bool equalsFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && foldCase(a) == foldCase(b);
}

}  // namespace orv::com::detail
