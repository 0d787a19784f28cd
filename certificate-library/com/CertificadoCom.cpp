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

BSTR novoTextoDeBytes(std::string_view bytes) noexcept {
    if (bytes.size() >= orv::com::kMaxConvertibleBstrLength) return nullptr;
    BSTR texto = orv::com::SysAllocStringLen(nullptr, static_cast<orv::com::UINT>(bytes.size()));
    if (texto == nullptr) return nullptr;
    for (std::size_t k = 0; k < bytes.size(); ++k) texto[k] = static_cast<unsigned char>(bytes[k]);
    return texto;
}

}  // namespace orv::certlib::com::detail
