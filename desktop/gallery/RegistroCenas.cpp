#include "RegistroCenas.h"

#include <algorithm>

namespace orv::galeria {

namespace {
// Built on first use: registrations run during static initialisation, in
// no fixed order between files.
std::vector<Cena>& todas() {
    static std::vector<Cena> cenas;
    return cenas;
}
}  // namespace

RegistroCena::RegistroCena(const char* nome, FabricaCena fabrica) {
    todas().push_back({QString::fromUtf8(nome), std::move(fabrica)});
}

std::vector<Cena> cenasRegistradas() {
    std::vector<Cena> c = todas();
    std::sort(c.begin(), c.end(), [](const Cena& a, const Cena& b) { return a.nome < b.nome; });
    return c;
}

}  // namespace orv::galeria
