#include "certificate-library/com/CertificadoCom.h"

#include <openssl/crypto.h>

namespace orv::certlib::com::detail {

void apagarTexto(std::string& segredo) noexcept {
    if (!segredo.empty()) OPENSSL_cleanse(segredo.data(), segredo.size());
    segredo.clear();
}

// The certificate keeps its proxy credentials in plain strings: overwrite
// them in place (an assignment of the same length reuses the buffer) before
// they are replaced or the certificate is released.
void apagarSenhaProxy(orv::certlib::Certificate& certificado) noexcept {
    try {
        std::string senha = certificado.getSenhaProxy();
        certificado.setSenhaProxy(std::string(senha.size(), '\0'));
        apagarTexto(senha);
    } catch (...) {
    }
}

void apagarLoginProxy(orv::certlib::Certificate& certificado) noexcept {
    try {
        std::string login = certificado.getLoginProxy();
        certificado.setLoginProxy(std::string(login.size(), '\0'));
        apagarTexto(login);
    } catch (...) {
    }
}

}  // namespace orv::certlib::com::detail
