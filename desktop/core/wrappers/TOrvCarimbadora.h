#pragma once
// TOrvCarimbadora: the time-stamp server's TSPK (interface ITSPK): the
// authority and request options, and the stamping of every signer of a
// .p7s file. CarimbarArquivoPkcs7 never raises (the server's own -50013 for
// a missing file, -1 for any other failure); the constructor and the setters
// raise ErroDesktop.

#include <memory>
#include <string>

#include "desktop/core/wrappers/ContextoCom.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/com/ComPtr.h"
#include "timestamp-server/interfaces/ITSPK.h"

namespace orv::desktop {

class TOrvCarimbadora {
public:
    explicit TOrvCarimbadora(std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());
    ~TOrvCarimbadora();
    TOrvCarimbadora(const TOrvCarimbadora&) = delete;
    TOrvCarimbadora& operator=(const TOrvCarimbadora&) = delete;

    // 50001 success (any value above 0 is one), a negative code, -50013 or -1.
    int CarimbarArquivoPkcs7(const std::string& arquivo);

    void setServidor(const std::string& servidor);
    void setCaminhoArqSaida(const std::string& caminho);
    void setPorta(int porta);
    void setReqAutenticada(bool autenticada);
    // The certificate that signs the requests; raises ErroDesktop without one.
    void setCertificadoAutenticacao(const TOrvCertificado* certificado);
    // The same by the certificate's thumbprint (40 hexadecimal digits): a
    // stamper made on another thread gets it as a value.
    void setCertificadoAutenticacao(const std::string& idCertificado);
    // No authentication certificate: the server otherwise names the last one
    // set in every later request (its identity extension), authenticated or not.
    void limparCertificadoAutenticacao();
    // 1, 224, 256 or 512, passed unchanged.
    void setAlgoritmo(int algoritmo);

    // The server's list of per-signer stamp results, which grows by one entry
    // for every signer each CarimbarArquivoPkcs7 visits (50001 stamped, -50123
    // already carried a token, or the code that stopped the run) and is never
    // emptied: its length, and entry `indice`.
    int getCountAssinaturas();
    int getStatusCarimbo(int indice);
    // How this stamper's server object was made: another stamper for a
    // worker thread is made the same way.
    const std::shared_ptr<const ContextoCom>& getContexto() const { return contexto_; }

private:
    std::shared_ptr<const ContextoCom> contexto_;
    orv::com::ComPtr<orv::tspk::ITSPK> tspk_;
};

}  // namespace orv::desktop
