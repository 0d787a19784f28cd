/*
 * Maps a policy OID to an ICP-Brasil type by its second-to-last arc: the text between the last two
 * dots is parsed as a whole number and looked up in kTipos, giving -1 when nothing matches.
 */
#include "certificate-library/TipoIcpBrasil.h"

#include <array>
#include <charconv>
#include <utility>

namespace orv::certlib {

namespace {

constexpr std::array<std::pair<long, int>, 10> kTipos{{
    {1, 1}, {2, 2}, {3, 3}, {4, 4},
    {101, 5}, {102, 6}, {103, 7}, {104, 8},
    {303, 9}, {304, 10},
}};

}  // namespace

int tipoIcpBrasil(std::string_view oid) {
    if (oid.empty()) return -1;
    const auto ultimo = oid.rfind('.');
    if (ultimo == std::string_view::npos) return -1;
    const std::string_view resto = oid.substr(0, ultimo);
    const auto penultimo = resto.rfind('.');
    // With a single dot, as in "3.5", the whole remainder "3" is the arc.
    const std::string_view arco =
        penultimo == std::string_view::npos ? resto : resto.substr(penultimo + 1);
    long numero = 0;
    const auto [fim, erro] = std::from_chars(arco.data(), arco.data() + arco.size(), numero);
    // An empty or partly numeric arc, such as "3a", gives -1.
    if (erro != std::errc() || fim != arco.data() + arco.size()) return -1;
    for (const auto& [arc, tipo] : kTipos)
        if (arc == numero) return tipo;
    return -1;
}

}  // namespace orv::certlib
