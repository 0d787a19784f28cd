#pragma once
// Verifier: the verification engine of OrvSignerCOM. Decodes a CMS
// SignedData signature (a file, DER or BER, or Base64 text 8-bit or UTF-16;
// or a memory block in the object's memory format), verifies every signer in
// turn, attached or detached, and keeps one VerifierStatus per signer.
//
// A verification's result says only whether the signature data could be
// read (1); the verdict on each signer lies in its statuses, each -2 until
// computed:
//   statusAssinatura   1, -30029 bad signature value, -30011 content or
//                      document does not match, -30007 other failure
//                      (signer certificate missing), -30025 no content, -1
//   statusCertificado  Certificate::status (validity, then revocation)
//   statusCadeia       trust error bits of the path (0 none), after the
//                      element checks 64, 1 or 4; or a negative code
// A signer carrying a valid time-stamp token from a trusted authority has
// its certificate judged at the token's time; any other token changes
// nothing in that judgement.
//
// Side effect: each verified signer's certificate that is in neither "MY"
// nor "AddressBook" is added to the user's "AddressBook"; a token's
// authority certificate too (CarimboTempo.h).
//
// The results stay until the next verification that passes its argument
// checks; tokens are shared with the Carimbo objects handed out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "certificate-library/Certificate.h"
#include "certificate-library/OrvX509CRL.h"
#include "platform/cms/SignedDataMessage.h"
#include "signing-server/engine/CarimboTempo.h"

namespace orv::signing {

struct VerifierStatus {
    std::string hash;                       // signer certificate's SHA-1 thumbprint, upper case
    int statusAssinatura = -2;
    int statusCertificado = -2;
    int statusCadeia = -2;
    // The content, for signer 0 of an attached verification: where it lies
    // (the signature file's byte ranges, or the decoded memory block), read
    // only when asked for, so a large document is never held.
    std::optional<orv::cms::ContentSource> conteudo;
    std::string nomeArquivo;                // document name attribute (UTF-8)
    std::string descricao;                  // document description attribute (UTF-8)
    std::string dataUTC;                    // signing time, "dd/mm/yyyy hh:mm:ss" UTC
    std::string dataCalculada;              // the same in local time
    std::string hashDocumentoOriginal;      // SHA-1 of the content; empty when detached
    std::shared_ptr<CarimboTempo> carimbo;  // the signer's time-stamp token, or null
    int temCarimbo = 0;

    // The content whole; empty when there is none or the signature file no
    // longer holds what was verified.
    std::vector<std::uint8_t> arquivo() const;
    // The content as text up to its first zero byte, read no further.
    std::string arquivoTexto() const;
};

class Verifier {
public:
    // Opens an extracted document with the desktop's program for its type:
    // true when it was handed over. Tests replace it.
    using AbridorDocumento = std::function<bool(const std::filesystem::path&)>;

    Verifier();
    virtual ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // File verification; `desanexada` 1 verifies against `documento`.
    int verifiqueAssinaturaArquivo(const std::string& assinatura, const std::string& documento, int desanexada);
    // Memory verification: `memoria` in the memory format; a detached
    // signature's document is the text's own bytes.
    int verifiqueAssinaturaMem(const std::string& memoria, const std::string& documento, int desanexada);
    // 1 when the signature holds no content, -30043 when it does, or the
    // opening codes (-401, -30003, -30002).
    int isArquivoAssinadoDetached(const std::string& assinatura);
    // 1, or -30027 for a value other than 0 and 1 (the format stays).
    int setFormatoDadosMemoria(int formato);
    int getFormatoDadosMemoria() const { return formatoDadosMemoria_; }

    const VerifierStatus* getAssinatura(int indice) const;
    const orv::certlib::OrvX509CRL* getCRL(int indice) const;
    const orv::certlib::Certificate* getCertificadoCadeia(int indice) const;
    int getCountAssinaturas() const { return static_cast<int>(assinaturas_.size()); }
    int getCountCRLs() const { return static_cast<int>(crls_.size()); }
    int getCountCertificados() const { return static_cast<int>(certificados_.size()); }

    // Extraction of the signed content. `flag` 1: into a new private folder
    // orvNNNN.tmp of the user's temporary folder, under the safe signed name,
    // then opened (never for executable types: -30019); any other value:
    // to `saida` (refused with -30008 when it exists and `sobrescrever` is 0).
    int extrairDocumento(const std::string& assinatura, const std::string& saida, int flag, bool verificar,
                         int sobrescrever);
    // The path of the last document written by extrairDocumento; empty when none.
    const std::filesystem::path& getUltimoExtraido() const { return ultimoExtraido_; }
    void setAbridorDocumento(AbridorDocumento abridor) { abridor_ = std::move(abridor); }

    // The signer's token, verified, its imprint checked against the signer's
    // signature value; null when the signer has none.
    static std::shared_ptr<CarimboTempo> lerCarimboTempo(const orv::cms::SignedDataMessage& mensagem,
                                                         std::size_t signatario);
    // True when the thumbprint (40 hexadecimal digits) is in the user's "MY" or "AddressBook".
    static bool buscarCertificado(const std::string& hash);

    // Signed attribute readers: 1 or their code; the text is cleared first.
    static int lerNomeDocumento(const orv::cms::SignedDataMessage* mensagem, std::string& texto,
                                std::size_t signatario);
    static int lerDescricao(const orv::cms::SignedDataMessage* mensagem, std::string& texto, std::size_t signatario);
    static int lerDataAssinatura(const orv::cms::SignedDataMessage* mensagem, std::string& texto,
                                 std::size_t signatario);
    static int lerDataAssinaturaLocal(const orv::cms::SignedDataMessage* mensagem, std::string& texto,
                                      std::size_t signatario);
    // SHA-1 of the message content as 40 upper-case hexadecimal digits (of
    // zero bytes for a detached message): 1, or -30017.
    static int hashConteudo(const orv::cms::SignedDataMessage* mensagem, std::string& texto);

    void limpar();

private:
    enum class Origem { Arquivo, Memoria };
    int verifiqueArquivo(const std::string& assinatura, const std::string& documento, int desanexada);
    int verificarMensagem(const orv::cms::SignedDataMessage& mensagem, Origem origem, int desanexada,
                          const std::string& documento);
    // The signer's document name, description, signing times and token, as
    // the record shows them (each reader's failure leaves its field empty).
    static void lerCamposAssinante(const orv::cms::SignedDataMessage& mensagem, std::size_t i,
                                   VerifierStatus& registro);
    // A signature file decoded as read, else as text; nullopt with *codigo set.
    static std::optional<orv::cms::SignedDataMessage> abrirArquivo(const std::string& caminho, int* codigo);
    // A DER signature file from this size on is decoded where it lies (its
    // content stays in the file); nullopt when it is smaller, not DER or not
    // decodable so, and the whole reading takes over.
    static constexpr std::int64_t kLeituraDiretaDesde = 1 << 20;
    static std::optional<orv::cms::SignedDataMessage> abrirArquivoDireto(const std::string& caminho);
    // `daLoja`: the signer's certificate when it came from the user's stores
    // (the message carries none that matches); else the one that verified.
    void parteCertificado(const orv::cms::SignedDataMessage& mensagem, std::size_t i,
                          const orv::cms::SignerVerification& verificacao, VerifierStatus& registro,
                          const orv::crypt::CertificateContext& daLoja);

    std::vector<std::unique_ptr<VerifierStatus>> assinaturas_;
    std::vector<std::unique_ptr<orv::certlib::OrvX509CRL>> crls_;
    std::vector<std::unique_ptr<orv::certlib::Certificate>> certificados_;
    int formatoDadosMemoria_ = 0;
    AbridorDocumento abridor_;
    std::filesystem::path ultimoExtraido_;
};

}  // namespace orv::signing
