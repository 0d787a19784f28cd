#pragma once
// EmissorCRL: the issuer name fields of a CRL (CN, OU, O, L, S, C, E), the
// name text (one "CN = value" style line per recognised attribute, in the
// order of the encoded name, each ended by a line feed) and the issuer text
// in the OID form ("2.5.4.6=BR, 2.5.4.10=...").
//
// The fields are read from the structured name, attribute by attribute, not
// by cutting up the rendered text: a value holding a comma, a plus or an
// equals sign stays whole. When an attribute occurs twice (two OU), the field
// holds the later value and the name text lists both.

#include <string>

#include "platform/crypt/DistinguishedName.h"

namespace orv::certlib {

class EmissorCRL {
public:
    EmissorCRL() = default;
    explicit EmissorCRL(const orv::crypt::DistinguishedName& nome);

    const std::string& getCN() const { return cn_; }
    const std::string& getOU() const { return ou_; }
    const std::string& getO() const { return o_; }
    const std::string& getL() const { return l_; }
    const std::string& getS() const { return s_; }
    const std::string& getC() const { return c_; }
    const std::string& getE() const { return e_; }
    const std::string& getNome() const { return nome_; }
    const std::string& getTextoEmissor() const { return texto_; }

private:
    std::string cn_, ou_, o_, l_, s_, c_, e_;
    std::string nome_;
    std::string texto_;
};

}  // namespace orv::certlib
