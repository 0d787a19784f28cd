#pragma once
// TOrvVerificadora: the desktop's verification driver over the signing
// server's Verificador (interface IVerificador). Verifies an attached or
// detached signature file or a signature in memory, extracts the signed
// document of an attached signature into this driver's own private folder,
// and keeps one TOrvAssinaturaDigital per signature. A signature whose time
// stamp is valid has its signer's certificate and every certificate of its
// path judged again at the stamp's UTC time, against the CRLs the signature
// carries.
//
// The three verifications never raise. They give the verification's status,
// and -1 when the verification call itself failed or when a failure
// interrupted the reading of the results (the results read before it stay).
// The extraction of an attached signature's document has a status of its
// own: a document that could not be extracted never hides or replaces the
// verdict on the signatures; their results then name no extracted file. A
// time stamp that cannot be read leaves its signature without one; the
// other signatures are read. The second look at a time-stamped signature is
// the core's (julgarNaDataDoCarimbo), run here once per verification.
//
// Results stay valid until the next verification or the driver's end.

#include <memory>
#include <string>
#include <vector>

#include "desktop/core/verification/TOrvAssinaturaDigital.h"
#include "desktop/core/wrappers/ContextoCom.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "signing-server/interfaces/IVerificador.h"

namespace orv::desktop {

class TOrvVerificadora {
public:
    using ListaAssinaturas = std::vector<std::unique_ptr<TOrvAssinaturaDigital>>;

    // Raises ErroDesktop when the verifier cannot be made or its private
    // folder cannot be created.
    explicit TOrvVerificadora(std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());
    ~TOrvVerificadora();
    TOrvVerificadora(const TOrvVerificadora&) = delete;
    TOrvVerificadora& operator=(const TOrvVerificadora&) = delete;

    int verifiqueAssinatura(const std::string& arquivo);
    // The extraction's status of the last attached verification: 1 when the
    // document was extracted, a negative code when not, 0 when none was tried
    // (detached and in-memory verifications, or a verification that failed
    // before it).
    int getStatusExtracao() const { return statusExtracao_; }
    int verifiqueAssinaturaMem(const std::string& assinatura);
    int verifiqueAssinaturaDetached(const std::string& arquivoAssinatura, const std::string& documento);

    // These two raise ErroDesktop on a failed HRESULT.
    int isArquivoAssinadoDetached(const std::string& arquivo);
    void setFormatoDadosMemoria(bool base64);

    // The results of the last verification that found a signature; null before the first.
    const ListaAssinaturas* getAssinaturas() const { return resultados_.get(); }
    // The private extraction folder, ending in "/".
    const std::string& getDiretorioTemporario() const { return pasta_; }
    // True when the lower-cased path ends with one of the known extensions
    // (without dot); the first match is kept as the extension found.
    bool isExtensaoConhecida(const std::string& caminho);
    const std::string& getExtensaoEncontrada() const { return extensao_; }

    // Where the document of the attached signature `arquivo` is extracted:
    // the folder and the safe last component of the recorded document name
    // (else the signature file's own name) without ".p7s", its extension
    // repaired. Raises ErroDesktop on a failed HRESULT.
    std::string caminhoExtracao(const std::string& arquivo);

private:
    enum class Origem { Anexada, Destacada, Memoria };
    void limparResultados();
    // Reads every signature into a new result list; raises on the first failure.
    void lerAssinaturas(Origem origem, const std::string& arquivo, const std::string& extraido);
    std::unique_ptr<TOrvAssinaturaDigital> lerAssinatura(int i, Origem origem, const std::string& arquivo,
                                                         const std::string& extraido);
    std::string repararNome(std::string nome);
    // Extracts the document of `arquivo`; its path, or "" when it was not extracted.
    std::string extrair(const orv::com::Bstr& assinatura, const std::string& arquivo);

    std::shared_ptr<const ContextoCom> contexto_;
    orv::com::ComPtr<orv::signing::IVerificador> verificador_;
    std::unique_ptr<ListaAssinaturas> resultados_;
    std::string pasta_;
    std::string extensao_;
    int statusExtracao_ = 0;
};

}  // namespace orv::desktop
