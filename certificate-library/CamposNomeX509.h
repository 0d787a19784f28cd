#pragma once
// The fields that the subject and issuer name classes share: the display text
// and the seven value lists (CN, OU, O, L, S, C, E), filled from the
// structured name. One implementation serves both classes.
//
// Values are taken attribute by attribute from the decoded RDNs, never by
// cutting up a rendered text: a value that holds a comma, a plus sign or an
// equals sign, and the members of a multi-valued RDN ("OU=a + OU=b"), each
// land whole in their own list.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypt/DistinguishedName.h"

namespace orv::certlib {

class CamposNomeX509 {
public:
    // The attribute types shown, with the tag written in the display text.
    enum Tipo { CN = 0, OU, O, L, S, C, E, QUANTIDADE_TIPOS };

    CamposNomeX509() = default;
    explicit CamposNomeX509(const orv::crypt::DistinguishedName& nome);

    // The tag of an attribute type OID ("CN" for 2.5.4.3, "S" for 2.5.4.8,
    // "E" for 1.2.840.113549.1.9.1), or -1 when the type is not shown.
    static int tipoDoOid(std::string_view oid);
    static std::string_view rotulo(int tipo);

    const std::string& texto() const { return texto_; }
    // The value at `indice` of that list; empty when out of range.
    std::string valor(int tipo, std::size_t indice) const;
    std::size_t quantidade(int tipo) const;

    // The getters of the subject and issuer classes.
    // The display text; each line ends with LF.
    std::string getNome() const { return texto_; }
    // The value at that zero-based index of the list; empty when the index is
    // not below the list's size.
    std::string getCN(std::size_t i) const { return valor(CN, i); }
    std::string getOU(std::size_t i) const { return valor(OU, i); }
    std::string getO(std::size_t i) const { return valor(O, i); }
    std::string getL(std::size_t i) const { return valor(L, i); }
    std::string getS(std::size_t i) const { return valor(S, i); }
    std::string getC(std::size_t i) const { return valor(C, i); }
    std::string getE(std::size_t i) const { return valor(E, i); }
    int getCountOU() const { return static_cast<int>(quantidade(OU)); }

    const CamposNomeX509& campos() const { return *this; }

private:
    void acrescentar(int tipo, const std::string& valor);

    std::string texto_;
    std::vector<std::string> listas_[QUANTIDADE_TIPOS];
};

}  // namespace orv::certlib
