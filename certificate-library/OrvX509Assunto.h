#pragma once
// The name of a certificate's subject: a display text (one line "TAG = value" per shown
// attribute, in encoded order) and the lists of CN, OU, O, L, S, C and E values.
// See CamposNomeX509.h for how the values are taken.

#include "certificate-library/CamposNomeX509.h"
#include "platform/crypt/Bytes.h"
#include "platform/crypt/DistinguishedName.h"

namespace orv::certlib {

class OrvX509Assunto : public CamposNomeX509 {
public:
    OrvX509Assunto() = default;
    explicit OrvX509Assunto(const orv::crypt::DistinguishedName& nome);
    // From the DER of a Name. A null or empty encoding gives empty fields; an
    // encoding that does not decode also leaves the fields empty (the parse
    // keeps what it holds and reports nothing).
    explicit OrvX509Assunto(orv::crypt::ByteView nomeCodificado);
    virtual ~OrvX509Assunto();
};

}  // namespace orv::certlib
