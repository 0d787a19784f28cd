#pragma once
// TOrvAssinadora: the signing server's Assinador (interface IAssinador). A new
// wrapper already asks for the signer's chain certificates and their CRLs in
// every signature and for hexadecimal memory data.
//
// The file operations never raise: a missing input file gives the server's
// own -30001 and a missing signing certificate its -30005, so that the
// person reads what happened; a failed HRESULT or any other exception gives
// -1, which is a failure (never a cancellation: see Desfecho.h). The constructor and the
// setters raise ErroDesktop.

#include <memory>
#include <string>

#include "desktop/core/wrappers/ContextoCom.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/com/ComPtr.h"
#include "signing-server/interfaces/IAssinador.h"

namespace orv::desktop {

class TOrvAssinadora {
public:
    explicit TOrvAssinadora(std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());

    // The server's status (1 success); -30001, -30005 or -1 as said above.
    int assineArquivo(const std::string& arquivo, const std::string& saida, const std::string& descricao,
                      const TOrvCertificado* certificado);
    int coAssineArquivo(const std::string& arquivo, const std::string& saida, const std::string& descricao,
                        const TOrvCertificado* certificado);
    // `assinatura` is emptied first and receives the signature text.
    int assineMem(const std::string& dados, const std::string& descricao, const TOrvCertificado* certificado,
                  std::string& assinatura);

    void setAddCrlCaminhoCert(bool adicionar);
    void setFormatoDadosMemoria(bool base64);

private:
    using MetodoArquivo = orv::com::HRESULT (orv::signing::IAssinador::*)(orv::com::BSTR, orv::com::BSTR,
                                                                          orv::com::BSTR, orv::com::BSTR,
                                                                          orv::com::INT*);
    int assinarArquivo(MetodoArquivo metodo, const std::string& arquivo, const std::string& saida,
                       const std::string& descricao, const TOrvCertificado* certificado);

    orv::com::ComPtr<orv::signing::IAssinador> assinador_;
};

}  // namespace orv::desktop
