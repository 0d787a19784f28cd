#pragma once
// The name of a certificate's subject: a display text (one line "TAG = value" per shown
// attribute, in encoded order) and the lists of CN, OU, O, L, S, C and E values.
// See CamposNomeX509.h for how the values are taken.

#include <cstddef>
#include <cstdint>
#include <string>

#include "certificate-library/CamposNomeX509.h"
#include "platform/crypt/Bytes.h"
#include "platform/crypt/DistinguishedName.h"

namespace orv::certlib {

class OrvX509Assunto {
public:
    OrvX509Assunto() = default;
    explicit OrvX509Assunto(const orv::crypt::DistinguishedName& nome);
    // From the DER of a Name. A null or empty encoding gives empty fields; an
    // encoding that does not decode also leaves the fields empty (the parse
    // keeps what it holds and reports nothing).
    explicit OrvX509Assunto(orv::crypt::ByteView nomeCodificado);
    virtual ~OrvX509Assunto();

    // The display text; each line ends with LF.
    std::string getNome() const { return campos_.texto(); }
    // The value at that zero-based index of the list; empty when the index is
    // not below the list's size.
    std::string getCN(std::size_t i) const { return campos_.valor(CamposNomeX509::CN, i); }
    std::string getOU(std::size_t i) const { return campos_.valor(CamposNomeX509::OU, i); }
    std::string getO(std::size_t i) const { return campos_.valor(CamposNomeX509::O, i); }
    std::string getL(std::size_t i) const { return campos_.valor(CamposNomeX509::L, i); }
    std::string getS(std::size_t i) const { return campos_.valor(CamposNomeX509::S, i); }
    std::string getC(std::size_t i) const { return campos_.valor(CamposNomeX509::C, i); }
    std::string getE(std::size_t i) const { return campos_.valor(CamposNomeX509::E, i); }
    int getCountOU() const { return static_cast<int>(campos_.quantidade(CamposNomeX509::OU)); }

    const CamposNomeX509& campos() const { return campos_; }

private:
    CamposNomeX509 campos_;
};

}  // namespace orv::certlib
