#include "certificate-library/OrvX509Emissor.h"

namespace orv::certlib {

OrvX509Emissor::OrvX509Emissor(const orv::crypt::DistinguishedName& nome) : campos_(nome) {}

// A decoding failure leaves this constructor: the certificate load reports it.
OrvX509Emissor::OrvX509Emissor(orv::crypt::ByteView nomeCodificado)
    : campos_(orv::crypt::DistinguishedName::fromDer(nomeCodificado)) {}

OrvX509Emissor::~OrvX509Emissor() = default;

}  // namespace orv::certlib
