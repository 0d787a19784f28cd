#include "certificate-library/OrvX509Emissor.h"

namespace orv::certlib {

OrvX509Emissor::OrvX509Emissor(const orv::crypt::DistinguishedName& nome) : CamposNomeX509(nome) {}

// A decoding failure leaves this constructor: the certificate load reports it.
OrvX509Emissor::OrvX509Emissor(orv::crypt::ByteView nomeCodificado)
    : CamposNomeX509(orv::crypt::DistinguishedName::fromDer(nomeCodificado)) {}

OrvX509Emissor::~OrvX509Emissor() = default;

}  // namespace orv::certlib
