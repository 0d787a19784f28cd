#pragma once
// TOrvCRL: one CRL of the signing server (class CRL, interface ICRL). Made
// from a CRL file, or around an ICRL the server handed out (a CRL carried in
// a signature, the CRL of a certificate's last revocation check).
// Destruction calls the server's `finalizar`.

#include <memory>
#include <string>

#include "desktop/core/wrappers/ContextoCom.h"
#include "platform/com/ComPtr.h"
#include "signing-server/interfaces/ICRL.h"

namespace orv::desktop {

class TOrvCRL {
public:
    // Creates a CRL object and loads `caminho` into it; a file that cannot be
    // read is not reported here (the object's methods then answer the
    // server's codes). Raises ErroDesktop when the object cannot be made.
    explicit TOrvCRL(const std::string& caminho,
                     std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());
    static std::unique_ptr<TOrvCRL> CreateFromInterface(orv::com::ComPtr<orv::signing::ICRL> crl);
    ~TOrvCRL();
    TOrvCRL(const TOrvCRL&) = delete;
    TOrvCRL& operator=(const TOrvCRL&) = delete;

    // The system's CRL dialog; the server's status.
    int visualizarLCR();
    orv::signing::ICRL* getInterface() const { return crl_.get(); }

private:
    TOrvCRL() = default;
    orv::com::ComPtr<orv::signing::ICRL> crl_;
};

}  // namespace orv::desktop
