#include "certificate-library/EmissorCRL.h"

#include <string_view>

#include "platform/crypt/Bytes.h"

namespace orv::certlib {

namespace {

struct CampoEmissor {
    std::string_view oid;
    std::string EmissorCRL::*campo;
    std::string_view rotulo;
};

}  // namespace

EmissorCRL::EmissorCRL(const orv::crypt::DistinguishedName& nome)
    : texto_(nome.toString(orv::crypt::NameStringType::Oid)) {
    // The recognised attributes, with the label each line of the name text
    // starts with.
    const CampoEmissor campos[] = {
        {"2.5.4.3", &EmissorCRL::cn_, "CN = "},
        {"2.5.4.11", &EmissorCRL::ou_, "OU = "},
        {"2.5.4.10", &EmissorCRL::o_, "O = "},
        {"2.5.4.7", &EmissorCRL::l_, "L = "},
        {"2.5.4.8", &EmissorCRL::s_, "S = "},
        {"2.5.4.6", &EmissorCRL::c_, "C = "},
        {"1.2.840.113549.1.9.1", &EmissorCRL::e_, "E = "},
    };
    for (const auto& rdn : nome.rdns()) {
        for (const auto& atributo : rdn) {
            // A value that is not a string is written as the name renderer
            // writes it: "#" and the hexadecimal of its DER.
            std::string valor = atributo.isText ? atributo.value : '#' + orv::crypt::toHexUpper(atributo.rawValue);
            if (valor.empty()) continue;  // a type with no value is skipped
            for (const auto& c : campos) {
                if (atributo.oid != c.oid) continue;
                this->*(c.campo) = valor;
                nome_.append(c.rotulo).append(valor).push_back('\n');
                break;
            }
        }
    }
}

}  // namespace orv::certlib
