#pragma once
// The signature algorithm of a CRL: its OID text and the name the system
// shows for it. Names come from one table compared exactly on the OID text:
// "1.2.840.113549" "RSA", "1.2.840.113549.1.1.5" "SHA1RSA",
// "1.2.840.113549.1.1.1" "RSARSA"; any other OID (SHA-256 with RSA among
// them) has an empty name.

#include <string>
#include <string_view>

namespace orv::certlib {

class OrvX509AlgoritmoAssinatura {
public:
    explicit OrvX509AlgoritmoAssinatura(std::string oid);
    virtual ~OrvX509AlgoritmoAssinatura() = default;

    const std::string& getOID() const { return oid_; }
    const std::string& getNome() const { return nome_; }

    // The table's name for `oid`; empty when it is not in the table.
    static std::string nomeDoAlgoritmo(std::string_view oid);

private:
    std::string oid_;
    std::string nome_;
};

}  // namespace orv::certlib
