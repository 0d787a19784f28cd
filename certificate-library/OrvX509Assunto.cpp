#include "certificate-library/OrvX509Assunto.h"

#include <exception>

namespace orv::certlib {

OrvX509Assunto::OrvX509Assunto(const orv::crypt::DistinguishedName& nome) : CamposNomeX509(nome) {}

OrvX509Assunto::OrvX509Assunto(orv::crypt::ByteView nomeCodificado) {
    if (nomeCodificado.empty()) return;
    try {
        static_cast<CamposNomeX509&>(*this) = CamposNomeX509(orv::crypt::DistinguishedName::fromDer(nomeCodificado));
    } catch (const std::exception&) {
        // The subject keeps what it holds (here: nothing) and reports no
        // status; callers see empty fields.
    }
}

OrvX509Assunto::~OrvX509Assunto() = default;

}  // namespace orv::certlib
