#pragma once
// TOrvCertificado: one certificate of the signing server (class Certificado,
// interface ICertificado) as the desktop sees it: the server's getters with
// texts as UTF-8, numbers turned into the desktop's types, the certification
// path built once as TOrvCertificadoCadeia elements, the two root flags and
// the usages as labelled lines.
//
// Without a server object (a server that handed out a null certificate) the
// forwarding getters give their "without object" answers; the operations
// that need the object raise ErroDesktop. A failed HRESULT of a forwarded
// call raises ErroDesktop, except while the path and the root flags are
// worked out, which keep what they reached.
//
// Path, root flags and CRL wrapper are computed on first use and never
// refreshed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/wrappers/ContextoCom.h"
#include "desktop/core/wrappers/TOrvCRL.h"
#include "desktop/core/wrappers/TOrvUsoChave.h"
#include "desktop/core/wrappers/TOrvUsoExtendido.h"
#include "platform/com/ComPtr.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::desktop {

class TOrvCertificadoCadeia;

class TOrvCertificado {
public:
    // Creates a Certificado object and loads the certificate with this
    // thumbprint from the stores. A thumbprint the stores do not hold still
    // gives a wrapper (the server then answers its codes for a certificate
    // that is not loaded). Raises ErroDesktop when the object cannot be made.
    explicit TOrvCertificado(const std::string& thumbprint,
                             std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());
    // Keeps an ICertificado the server handed out; null is allowed.
    static std::unique_ptr<TOrvCertificado> CreateFromInterface(
        orv::com::ComPtr<orv::signing::ICertificado> certificado,
        std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());
    virtual ~TOrvCertificado();
    TOrvCertificado(const TOrvCertificado&) = delete;
    TOrvCertificado& operator=(const TOrvCertificado&) = delete;

    bool temObjeto() const { return static_cast<bool>(cert_); }

    std::string getIdCertificado() const;
    std::string getNumeroSerial() const;
    std::string getAssunto() const;
    std::string getAssuntoCN() const;
    std::string getAssuntoO() const;
    std::string getAssuntoOU() const;
    std::string getAssuntoL() const;
    std::string getAssuntoS() const;
    std::string getAssuntoC() const;
    std::string getAssuntoE() const;
    std::string getEmissorCN() const;
    std::string getDataTermino() const;
    std::string getDataInicio() const;
    std::string getRFC822Name() const;
    std::string getCPF() const;
    std::string getRG() const;
    std::string getDataNascimentoTitular() const;
    std::string getNIS() const;
    std::string getCNPJ() const;
    std::string getNomeResponsavel() const;
    std::string getTituloEleitor() const;
    std::string getZonaEleitoral() const;
    std::string getSecaoEleitoral() const;
    std::string getMunicipioUF() const;
    int getCountOIDSubjectAlternativeName() const;
    std::string getOIDSubjectAlternativeName(int indice) const;
    int getTamanhoChave() const;
    int status() const;  // 1 valid; -2 without object
    int getCountUsoChaves() const;
    std::string getUsoChaves(int indice) const;
    int getCountFinalidades() const;
    std::string getFinalidades(int indice) const;
    int getCountEndCRL() const;
    // The verification date: UTC, "dd/mm/yyyy hh:mm:ss". 0 without object.
    int setDataVerifica(const std::string& data) const;
    // The path check's status; -1 without object.
    int verificarCadeiaCertificacao() const;

    bool isAutoAssinada() const;
    bool isRestricaoCaminho() const;
    // "A1" to "S4"; empty for any other answer and without object.
    std::string getTipoICPBrasil() const;

    // These need the server object.
    bool isAC() const;
    bool verificarValidade() const;
    int baixarCRL() const;
    int existeCRL() const;
    void mostrarCertificado() const;
    std::string getMotivoRevogacao() const;
    std::string getDataRevogacao() const;
    // The CRL of the last revocation check, kept once the server gave one.
    TOrvCRL* getLCR();
    // 1 when the CRL fits this certificate and was taken.
    int setCRL(const TOrvCRL& crl) const;

    // The certification path from this certificate to its root (the last
    // element), built on first use.
    const std::vector<std::unique_ptr<TOrvCertificadoCadeia>>& getCadeia();
    // The thumbprint of the last element of the server's path ("" when none).
    const std::string& getHashRaiz();
    bool isRaizICPBrasil();
    bool isRaizOrv();

    TOrvUsoChave* getUsoChave() const { return usoChave_.get(); }
    TOrvUsoExtendido* getUsoExtendido() const { return usoExtendido_.get(); }

    orv::signing::ICertificado* getInterface() const { return cert_.get(); }
    const std::shared_ptr<const ContextoCom>& getContexto() const { return contexto_; }

protected:
    TOrvCertificado(orv::com::ComPtr<orv::signing::ICertificado> certificado,
                    std::shared_ptr<const ContextoCom> contexto);

private:
    orv::signing::ICertificado* exigirObjeto(const char* operacao) const;
    void carregarUsos();
    // The number of path elements, the path built first when the server
    // holds none yet.
    int contarCadeia();
    void carregarCadeia();
    void verificarRaiz();

    std::shared_ptr<const ContextoCom> contexto_;
    orv::com::ComPtr<orv::signing::ICertificado> cert_;
    std::unique_ptr<TOrvCRL> crl_;
    std::vector<std::unique_ptr<TOrvCertificadoCadeia>> cadeia_;
    bool raizICPBrasil_ = false;
    bool raizOrv_ = false;
    bool raizesTestadas_ = false;
    std::string hashRaiz_;
    std::unique_ptr<TOrvUsoChave> usoChave_;
    std::unique_ptr<TOrvUsoExtendido> usoExtendido_;
};

// One element of a certification path, with its trust bits at its position
// in the path of the certificate that owns the path.
class TOrvCertificadoCadeia : public TOrvCertificado {
public:
    using TOrvCertificado::TOrvCertificado;

    void setStatusCadeia(std::int32_t s) { statusCadeia_ = s; }
    void setErroCadeia(std::int32_t e) { erroCadeia_ = e; }
    std::int32_t getStatusCadeia() const { return statusCadeia_; }
    std::int32_t getErroCadeia() const { return erroCadeia_; }

private:
    std::int32_t statusCadeia_ = 0;
    std::int32_t erroCadeia_ = 0;
};

}  // namespace orv::desktop
