#pragma once
// The file name a signed document may be written under, taken from the
// document name attribute of a signature (which anybody who signs can set).
// Shared by the server's extraction and by the desktop, which builds paths
// from the same attribute. Plain C++, no dependency.
//
// Only the last component is kept (after the last "/" or "\"), without a
// drive prefix ("C:"). The result is refused (empty) when it is ".", "..",
// holds "..", a control character (below 0x20 or 0x7F), a ":" or is longer
// than 255 bytes; callers then fall back to a name of their own.

#include <string>
#include <string_view>

namespace orv::signing {

inline std::string nomeDocumentoSeguro(std::string_view nome) {
    const std::size_t barra = nome.find_last_of("/\\");
    if (barra != std::string_view::npos) nome.remove_prefix(barra + 1);
    if (nome.size() >= 2 && nome[1] == ':' &&
        ((nome[0] >= 'A' && nome[0] <= 'Z') || (nome[0] >= 'a' && nome[0] <= 'z')))
        nome.remove_prefix(2);
    if (nome.empty() || nome.size() > 255) return std::string();
    if (nome.find("..") != std::string_view::npos || nome == ".") return std::string();
    for (unsigned char c : nome)
        if (c < 0x20 || c == 0x7F || c == ':') return std::string();
    return std::string(nome);
}

}  // namespace orv::signing
