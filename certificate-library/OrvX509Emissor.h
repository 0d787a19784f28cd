#pragma once
// The name of a certificate's issuer: a display text (one line "TAG = value" per shown
// attribute, in encoded order) and the lists of CN, OU, O, L, S, C and E values.
// See CamposNomeX509.h for how the values are taken.

#include "certificate-library/CamposNomeX509.h"
#include "platform/crypt/Bytes.h"
#include "platform/crypt/DistinguishedName.h"

namespace orv::certlib {

class OrvX509Emissor : public CamposNomeX509 {
public:
    OrvX509Emissor() = default;
    explicit OrvX509Emissor(const orv::crypt::DistinguishedName& nome);
    // From the DER of a Name. An encoding that does not decode is passed on as
    // orv::crypt::CryptError (Malformed, TooLarge); the certificate load turns
    // it into -1216.
    explicit OrvX509Emissor(orv::crypt::ByteView nomeCodificado);
    virtual ~OrvX509Emissor();
};

}  // namespace orv::certlib
