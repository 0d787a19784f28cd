#pragma once
// Certificate: one X.509 certificate with every field the system shows, read
// once when the object is loaded, and the checks it runs on itself (validity
// at a moment, the issuer's CRL, revocation, the chain with each element's
// trust bits).
//
// Sources: a thumbprint searched across the user's stores, Base64 of the DER,
// or a certificate context. Without a certificate every getter gives an empty
// text or 0 and every load step and check gives -202.
//
// Dates. Validity texts are the local time of notBefore/notAfter written
// "dd/mm/yyyy hh:mm:ss" (orv::os::FileTime::toText, always with the time);
// "Invalid DateTime" when the local time cannot be had. The verification date
// (setDataVerifica) is UTC text of the same form and is read back by the same
// routine (FileTime::fromText) as UTC by every check, validity included.
//
// Trust. Building a chain never puts a self-signed certificate into a "Root"
// store unless the chain engine already trusts it, and then only through the
// confirmation gate (orv::crypt::TrustGate). A CRL is used (attached, found
// in "CA") only when its signature verifies with the issuer's key.
//
// Not thread-safe; one object belongs to one caller.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certificate-library/CamposIcpBrasil.h"
#include "certificate-library/CertificadosCadeia.h"
#include "certificate-library/DataCRL.h"
#include "certificate-library/EndCRL.h"
#include "certificate-library/Extensao.h"
#include "certificate-library/Finalidade.h"
#include "certificate-library/OrvX509Assunto.h"
#include "certificate-library/OrvX509AuthorityKeyIdentifier.h"
#include "certificate-library/OrvX509CRL.h"
#include "certificate-library/OrvX509Emissor.h"
#include "certificate-library/RestricoesBasicas.h"
#include "certificate-library/UsoChave.h"
#include "certificate-library/UsoExtendidoChave.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/os/FileTime.h"

namespace orv::certlib {

namespace interno {
// Overwrites a credential text's whole buffer (OPENSSL_cleanse, past its
// length too: a shorter text assigned earlier leaves the longer one's tail
// behind), then empties it. Declared here for the tests.
void apagarSegredo(std::string& texto) noexcept;
}  // namespace interno

class Certificate {
public:
    // Kinds of text the text constructor takes.
    enum TipoTexto : int { TEXTO_HASH = 0, TEXTO_BASE64 = 1 };

    // The certificate viewer the desktop installs (the system viewer's stand-in):
    // shows `certificado` modally with the window title `titulo`.
    using Visualizador =
        std::function<void(const orv::crypt::CertificateContext& certificado, const std::string& titulo)>;

    // Kind 0: exactly 40 hexadecimal digits (either case), searched across the
    // user's stores; kind 1: Base64 of a DER certificate. Any other kind, a
    // thumbprint of another length, a failed conversion or no hit leaves the
    // object without a certificate. With one, the object is loaded (the load's
    // result is not kept; call carregar() again to see it). Never throws for
    // bad input.
    Certificate(const std::string& texto, int tipo);
    // Takes the context (copies of a context share it) and loads.
    explicit Certificate(orv::crypt::CertificateContext contexto);
    ~Certificate();
    Certificate(const Certificate&) = delete;
    Certificate& operator=(const Certificate&) = delete;

    // The certificate context, empty when none.
    const orv::crypt::CertificateContext& getContexto() const { return contexto_; }

    // ---- load --------------------------------------------------------------
    // Runs every counted step below, then carregarUsoExtendidoChaves (not
    // counted): 1 when all ten gave 1, -606 when all failed, -609 otherwise;
    // -202 without a certificate.
    int carregar();
    // Frees every loaded field and the certificate.
    void limpar();

    int carregarNomes();        // 1, -1215
    int carregarEmissor();      // 1, -1216
    int carregarFinalidades();  // 1, -602
    int carregarDatas();        // 1, -605
    int carregarSerial();       // 1, -802
    int carregarHash();         // 1, -604, -801
    int carregarEndCRL();       // 1, -601
    int carregarUsoChaves();    // 1, -603
    int carregarExtensoes();    // 1
    int carregarAltName();      // 1, -610
    int carregarUsoExtendidoChaves();  // 1, -612

    // ---- fields ------------------------------------------------------------
    // The SHA-1 thumbprint, 40 upper-case hexadecimal digits.
    std::string getIdCertificado() const { return hash_; }
    // Upper-case hexadecimal of the serial number's stored bytes (the DER
    // INTEGER content), most significant byte first, the sign byte kept:
    // 0x80A1B2C3 reads "0080A1B2C3" (`openssl x509 -serial` leaves that byte
    // out and writes "80A1B2C3").
    std::string getNumeroSerial() const { return serial_; }
    // notBefore / notAfter in local time, "dd/mm/yyyy hh:mm:ss".
    std::string getDataInicio() const { return dataInicio_; }
    std::string getDataTermino() const { return dataTermino_; }

    std::string getAssunto() const;
    std::string getEmissor() const;
    std::string getAssuntoCN(std::size_t i = 0) const;
    std::string getAssuntoO(std::size_t i = 0) const;
    std::string getAssuntoOU(std::size_t i = 0) const;
    std::string getAssuntoL(std::size_t i = 0) const;
    std::string getAssuntoS(std::size_t i = 0) const;
    std::string getAssuntoC(std::size_t i = 0) const;
    std::string getAssuntoE(std::size_t i = 0) const;
    std::string getEmissorCN(std::size_t i = 0) const;
    std::string getEmissorO(std::size_t i = 0) const;
    std::string getEmissorOU(std::size_t i = 0) const;
    std::string getEmissorL(std::size_t i = 0) const;
    std::string getEmissorS(std::size_t i = 0) const;
    std::string getEmissorC(std::size_t i = 0) const;
    std::string getEmissorE(std::size_t i = 0) const;
    int getCountAssuntoOU() const;
    int getCountEmissorOU() const;
    const OrvX509Assunto* getObjetoAssunto() const { return assunto_.get(); }
    const OrvX509Emissor* getObjetoEmissor() const { return emissor_.get(); }

    // The subject alternative name's first RFC 822 name, else the subject's
    // e-mail attribute; empty when none.
    std::string getRFC822Name() const { return email_; }

    // ICP-Brasil fields of the subject alternative name; empty when absent.
    std::string getCPF() const { return icp_.get(CamposIcpBrasil::CPF); }
    std::string getRG() const { return icp_.get(CamposIcpBrasil::RG); }
    std::string getDataNascimentoTitular() const { return icp_.get(CamposIcpBrasil::DataNascimentoTitular); }
    std::string getNIS() const { return icp_.get(CamposIcpBrasil::NIS); }
    std::string getOrgaoExpedidor() const { return icp_.get(CamposIcpBrasil::OrgaoExpedidor); }
    std::string getCEIPF() const { return icp_.get(CamposIcpBrasil::CEIPF); }
    std::string getCEIPJ() const { return icp_.get(CamposIcpBrasil::CEIPJ); }
    std::string getCNPJ() const { return icp_.get(CamposIcpBrasil::CNPJ); }
    std::string getNomeResponsavel() const { return icp_.get(CamposIcpBrasil::NomeResponsavel); }
    std::string getTituloEleitor() const { return icp_.get(CamposIcpBrasil::TituloEleitor); }
    std::string getZonaEleitoral() const { return icp_.get(CamposIcpBrasil::ZonaEleitoral); }
    std::string getSecaoEleitoral() const { return icp_.get(CamposIcpBrasil::SecaoEleitoral); }
    std::string getMunicipioUF() const { return icp_.get(CamposIcpBrasil::MunicipioUF); }

    // The moment of the checks: UTC "dd/mm/yyyy hh:mm:ss"; empty means now.
    void setDataVerifica(const std::string& data) { dataVerifica_ = data; }
    std::string getDataVerifica() const { return dataVerifica_; }
    // Credentials for the CRL download's proxy; both give 1. The texts held
    // are overwritten (interno::apagarSegredo) when replaced, by limpar() and
    // when the object is destroyed.
    int setLoginProxy(const std::string& login);
    int setSenhaProxy(const std::string& senha);
    std::string getLoginProxy() const { return loginProxy_; }
    std::string getSenhaProxy() const { return senhaProxy_; }

    // ---- extensions --------------------------------------------------------
    std::string getFinalidades(std::size_t i) const;
    std::string getUsoChaves(std::size_t i) const;
    std::string getUsoExtendidoChaves(std::size_t i) const;
    std::string getEndCRL(std::size_t i) const;
    std::string getExtensaoOID(std::size_t i) const;
    // The value bytes read as zero-terminated 8-bit text; empty for a bad index.
    std::string getExtensaoValor(std::size_t i) const;
    // 1 critical, 0 not, -2 bad index.
    int getExtensaoCritica(std::size_t i) const;
    // 1 when an element has exactly that text (case-sensitive), else 0.
    // Basic constraints and the authority key identifier are not in the
    // extension list; key usages are named "128" ... "1", "256".
    int existeExtensao(const std::string& oid) const;
    int existeFinalidade(const std::string& oid) const;
    int existeUsoChave(const std::string& nome) const;
    int getCountEndCRL() const { return static_cast<int>(enderecosCRL_.size()); }
    int getCountCRL() const { return getCountEndCRL(); }
    int getCountUsoChaves() const { return static_cast<int>(usosChave_.size()); }
    int getCountFinalidades() const { return static_cast<int>(finalidades_.size()); }
    int getCountExtensoes() const { return static_cast<int>(extensoes_.size()); }
    int getCountUsoExtendidoChaves() const { return static_cast<int>(usosExtendidos_.size()); }
    int getCountOIDSubjectAlternativeName() const { return static_cast<int>(oidsOutrosNomes_.size()); }
    // cA / path length present / path length of the basic constraints; 0
    // without them.
    int isAC() const;
    int isRestricaoCaminho() const;
    int getTamanhoRestricaoCaminho() const;
    const RestricoesBasicas* getRestricoesBasicas() const { return restricoes_.get(); }
    // The authority key identifier's key id in upper-case hexadecimal; empty
    // without one.
    std::string getHashIdentificadorAutoridade() const;
    const OrvX509AuthorityKeyIdentifier* getAuthorityKeyIdentifier() const { return aki_.get(); }
    // Other-name OID i; index 0 is the last other-name of the extension.
    std::string getOIDSubjectAlternativeName(std::size_t i) const;
    // Number of certificate policies; -202, -611 (absent or not decodable).
    int getCountPoliticas() const;
    std::string getPoliticaOID(std::size_t i) const;
    // The last CPS qualifier's text of policy i; empty otherwise.
    std::string getPoliticaCPS(std::size_t i) const;
    // tipoIcpBrasil of the first policy; -1 without one.
    int getTipoICPBrasil() const;
    // Public key length in bits; 0 without a certificate.
    int getTamanhoChave() const;

    // ---- checks ------------------------------------------------------------
    // 1 valid at the verification moment (bounds included), -902 not yet
    // valid, -903 expired, -605 the verification date cannot be read, -202.
    int verificarValidade();
    // 1 a time-valid CRL of the issuer whose signature verifies stands in
    // "CA"; -703 not yet valid; -704 expired; -705 none; -201; -608; -202.
    int existeCRL();
    // 1 not revoked; -901 revoked (reason and date kept); -703, -704, -705;
    // -201; -608; -30026 unreadable verification date; -202. A delta CRL at
    // hand is applied over its base. With a verification date in the past,
    // the attached CRL or one of "CA" proves the state then when it was
    // current then or was issued later; an entry dated after the date does
    // not revoke; none: -705 (-704 when the only lists had expired by then).
    int verificarCRL();
    // verificarValidade, then verificarCRL; the first negative code, else 1.
    int status();
    // The chain's error bits (0 none), -709, -30026, -202. Issuers that are
    // not self-signed are added to the user's "CA" store.
    int verificarCadeiaCertificacao();
    int getCountCadeiaCertificacao() const { return static_cast<int>(cadeia_.size()); }
    // Info bits of element i; -2 for a bad index.
    std::int32_t getStatusCadeiaCertificacao(std::size_t i) const;
    // Error bits of element i; 64 for a bad index.
    std::int32_t getErrorCadeiaCertificacao(std::size_t i) const;
    // Thumbprint of element i; empty for a bad index.
    std::string getHashCadeiaCertificacao(std::size_t i) const;
    const std::vector<CertificadosCadeia>& getCadeia() const { return cadeia_; }
    static std::string getHashContexto(const orv::crypt::CertificateContext& contexto);

    // Attaches a CRL: 1, or -710 when its issuer name is not the
    // certificate's, its signature does not verify with the issuer's key, or
    // it is not time-valid at the verification moment. The issuer is taken
    // from `emissoresPossiveis` (e.g. certificates carried in a signature),
    // the last built chain, "CA" or "Root", always checked against the
    // certificate's signature; another certificate of the issuer's name
    // that chains to the issuer's trust anchor may have signed it (a
    // rolled-over key). With a verification date the CRL must have been
    // current then or been issued later. Without a verification date the
    // CRL is also offered to the user's "CA" store. Every list attached
    // takes part in the next verificarCRL, beside the store's: the newest one
    // that tells the state at the moment decides (getCRL gives it after the
    // check, the last one attached before it).
    int setCRL(const OrvX509CRL& crl,
               const std::vector<orv::crypt::CertificateContext>& emissoresPossiveis = {});
    const OrvX509CRL* getCRL() const { return crl_.get(); }
    // Reason of the last revocation found: the last two hexadecimal digits of
    // the entry's reason code ("01" keyCompromise); empty when none.
    std::string getMotivoRevogacao() const { return motivoRevogacao_; }
    // Date of the last revocation found, as OrvX509CRL::formatarData writes
    // it (UTC); empty when none.
    std::string getDataRevogacao() const;

    // 1 self-signed (subject equals issuer and the own key verifies), else 0.
    int isAutoAssinada() const;
    // 1 when the certificate's private key is reachable, else 0. A
    // certificate opened by thumbprint finds the key linked to its copy in
    // the stores.
    int existeChavePrivada() const;
    // Shows the certificate through the installed viewer: 1, or -502 when no
    // viewer is installed; -202 without a certificate.
    int mostrarCertificado() const;
    // Installs (or, with an empty function, removes) the viewer. Thread-safe.
    static void setVisualizador(Visualizador visualizador);

    // The thumbprint or Base64 search (kinds as for the constructor); an
    // empty context when nothing is found.
    static orv::crypt::CertificateContext buscarCertificado(const std::string& texto, int tipo);

    // ---- CRL download (CertificateBaixarCRL.cpp) ---------------------------
    // Fetches the CRL named by the last of the certificate's distribution
    // points (http, or https with the chain and host name checked; an explicit
    // port is honoured) and installs it into the user's "CA" store, only when
    // its signature verifies with the key of the certificate's issuer. The
    // texts of setLoginProxy / setSenhaProxy go to the proxy only, never to
    // the server. 1 the CRL is in "CA" (added now, or the same or a newer one
    // was there); -601 no distribution point URL; -701 the URL cannot be
    // split; -702 another network failure, another HTTP status, or a CRL that
    // is refused or does not verify; -706 the body did not arrive whole;
    // -1201..-1205 HTTP 401, 407, 500, 403, 404; -1206..-1214 network errors
    // (erroInternet); -1 memory.
    int baixarCRL();
    // The status for the calling thread's last network error number
    // (platform/net's WinInet-style numbers): -1206..-1214, else -702.
    static int erroInternet();
    // ---- end of CRL download ---------------------------------------------------

private:
    void carregarInicial();
    // The verification moment: now, or the verification date read as UTC.
    std::optional<orv::os::FileTime> momentoVerificacao() const;
    struct Emissor;
    Emissor buscarEmissor(const std::vector<orv::crypt::CertificateContext>& candidatos) const;
    bool crlServe(const OrvX509CRL& crl) const;
    // The issuer's CRL from the user's "CA" store, for a check now: the
    // issuer (buscarEmissor), its complete CRL, and that CRL's time validity.
    // 1 with `*crl` set, else the first failing code (-703/-704 for a CRL
    // outside its time, SEM_CRL when there is none).
    int crlDoRepositorio(std::optional<orv::crypt::CrlContext>* crl) const;
    // A list offered to a revocation check; `verificada` when its signature
    // was already checked (attached by setCRL).
    struct CrlOfertada {
        orv::crypt::CrlContext crl;
        bool verificada = false;
    };
    struct CrlsEscolhidas;
    // The lists of the user's "CA" store that name the certificate's issuer.
    std::vector<CrlOfertada> crlsDoRepositorio(int* status) const;
    CrlsEscolhidas escolherCrls(const std::vector<CrlOfertada>& ofertadas, const orv::crypt::CertificateContext& emissor,
                                const std::vector<orv::crypt::CertificateContext>& dados, orv::os::FileTime momento,
                                bool naData) const;
    // The entry of the base, or of the delta over it; at a date (`momento`)
    // an entry dated after it does not revoke.
    int testeRevogacao(const OrvX509CRL& crl, const std::optional<orv::crypt::CrlContext>& delta,
                       std::optional<orv::os::FileTime> momento);
    void limparRevogacao();

    orv::crypt::CertificateContext contexto_;
    bool abertoPorHash_ = false;

    std::string hash_;
    std::string email_;
    std::string dataVerifica_;
    std::string senhaProxy_;
    std::string loginProxy_;
    CamposIcpBrasil icp_;
    std::string motivoRevogacao_;
    std::string serial_;
    std::string dataInicio_;
    std::string dataTermino_;
    std::optional<DataCRL> dataRevogacao_;

    std::unique_ptr<RestricoesBasicas> restricoes_;
    std::unique_ptr<OrvX509AuthorityKeyIdentifier> aki_;
    std::unique_ptr<OrvX509Assunto> assunto_;
    std::unique_ptr<OrvX509Emissor> emissor_;
    std::unique_ptr<OrvX509CRL> crl_;
    // Every list attached by setCRL: each takes part in the next revocation
    // check, where the newest of them and of the store decides.
    std::vector<orv::crypt::CrlContext> crlsAnexadas_;
    std::vector<Finalidade> finalidades_;
    std::vector<UsoChave> usosChave_;
    std::vector<UsoExtendidoChave> usosExtendidos_;
    std::vector<Extensao> extensoes_;
    std::vector<EndCRL> enderecosCRL_;
    std::vector<CertificadosCadeia> cadeia_;
    // The built chain's certificates, element 0 first: the issuer of a CRL
    // being attached is looked for here too.
    std::vector<orv::crypt::CertificateContext> cadeiaContextos_;
    std::vector<std::string> oidsOutrosNomes_;
};

}  // namespace orv::certlib
