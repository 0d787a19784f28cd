/*
 * Fills one value list per shown attribute type, plus a display text, in a single pass over a
 * structured name. kTipos maps OIDs to list indices and is kept in the order of the Tipo enum.
 * Attributes with other OIDs are skipped. Each kept one goes through acrescentar, so the lists and
 * the text share the name's order.
 */
#include "certificate-library/CamposNomeX509.h"

#include <array>

#include "certificate-library/Codificacao.h"

namespace orv::certlib {

namespace {

struct TipoAtributo {
    std::string_view oid;
    std::string_view rotulo;
};

// In the order of CamposNomeX509::Tipo.
constexpr std::array<TipoAtributo, CamposNomeX509::QUANTIDADE_TIPOS> kTipos{{
    {"2.5.4.3", "CN"},
    {"2.5.4.11", "OU"},
    {"2.5.4.10", "O"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "S"},
    {"2.5.4.6", "C"},
    {"1.2.840.113549.1.9.1", "E"},
}};

}  // namespace

// Linear search over the seven entries; the array index is the Tipo value.
int CamposNomeX509::tipoDoOid(std::string_view oid) {
    for (std::size_t i = 0; i < kTipos.size(); ++i)
        if (kTipos[i].oid == oid) return static_cast<int>(i);
    return -1;
}

std::string_view CamposNomeX509::rotulo(int tipo) {
    if (tipo < 0 || tipo >= QUANTIDADE_TIPOS) return {};
    return kTipos[static_cast<std::size_t>(tipo)].rotulo;
}

CamposNomeX509::CamposNomeX509(const orv::crypt::DistinguishedName& nome) {
    for (const auto& rdn : nome.rdns()) {
        for (const auto& atributo : rdn) {
            const int tipo = tipoDoOid(atributo.oid);
            // Unshown types are dropped here, so they appear in neither the lists nor texto_.
            if (tipo < 0) continue;
            // A value of a non-string type is shown as CryptoAPI renders it:
            // "#" and the hexadecimal of its DER.
            acrescentar(tipo, atributo.isText ? atributo.value
                                              : '#' + binarioParaHex(atributo.rawValue));
        }
    }
}

void CamposNomeX509::acrescentar(int tipo, const std::string& valor) {
    // tipo comes from tipoDoOid and is already in range. Example: an O value "Exemplo" joins the O
    // list and adds the line "O = Exemplo" to texto_.
    listas_[tipo].push_back(valor);
    texto_.append(rotulo(tipo));
    texto_.append(" = ");
    texto_.append(valor);
    texto_.push_back('\n');
}

std::string CamposNomeX509::valor(int tipo, std::size_t indice) const {
    // An out-of-range type gives an empty value, as quantidade gives 0, rather than indexing past
    // listas_.
    if (tipo < 0 || tipo >= QUANTIDADE_TIPOS) return {};
    const auto& lista = listas_[tipo];
    return indice < lista.size() ? lista[indice] : std::string();
}

std::size_t CamposNomeX509::quantidade(int tipo) const {
    if (tipo < 0 || tipo >= QUANTIDADE_TIPOS) return 0;
    return listas_[tipo].size();
}

}  // namespace orv::certlib
