#pragma once
// Signer: the signing engine behind the class Assinador. It signs a file or
// memory data with a certificate of the user's "MY" store chosen by its SHA-1
// thumbprint, and adds signers to existing signatures (co-signing), producing
// CMS SignedData: attached (the document inside, ".p7s") or detached
// (".p7d"). Every signature carries the signing time and, when given, the
// document's description as signed attributes; file signatures also carry the
// document's name. With the path option the signer's whole certification
// path and its issuers' current CRLs go into the message.
//
// Digest SHA-256 (sha256WithRSAEncryption, ecdsa-with-SHA256), signer named
// by issuer and serial number. Signatures made with SHA-1 before still verify
// and take co-signers. The thumbprints and the digests that the interfaces
// give as text (hashDoArquivo, hashDados) stay SHA-1.
//
// Every operation gives a status: 1 on success, else a negative code of
// CodigosStatus.h. No operation throws. A failed operation writes no file and
// keeps the signature text of the last successful one.
//
// All texts are UTF-8. One Signer belongs to one Assinador object and is used
// from one thread at a time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cms/Bytes.h"
#include "platform/cms/ContentSource.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/os/FileTime.h"
#include "signing-server/engine/AssinaturaGuardada.h"
#include "signing-server/engine/CredenciaisAssinatura.h"
#include "signing-server/engine/DadosMemoria.h"
#include "signing-server/engine/TabelaErrosAssinatura.h"

namespace orv::cms {
class SignedDataMessage;
}

namespace orv::signing {

class Signer {
public:
    Signer() = default;
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    // Signs the file `documento` and writes the signature to the output path
    // made from `caminho` (SaidaAssinatura.h). `desanexada` 1 detached, else
    // attached; `opcaoCaminho` 1 adds the certification path and CRLs.
    int assineArquivo(const std::string& documento, const std::string& caminho, const std::string& descricao,
                      const std::string& hashCert, int desanexada, int opcaoCaminho);
    // Signs memory data given as text in the memory data format.
    int assineMem(const std::string& dados, const std::string& descricao, const std::string& hashCert,
                  int desanexada, int opcaoCaminho);
    // Adds a signer to the signature file `assinatura` (with the signed
    // document `documento` when detached). An input that is no signature is
    // signed as a new document instead.
    int coAssineArquivo(const std::string& assinatura, const std::string& documento, const std::string& caminho,
                        const std::string& descricao, const std::string& hashCert, int desanexada, int opcaoCaminho);
    // The same for a signature (and, detached, its document) held as memory data.
    int coAssineMem(const std::string& assinatura, const std::string& documento, const std::string& descricao,
                    const std::string& hashCert, int desanexada, int opcaoCaminho);

    // The signing time of the next signature only, taken as UTC; years 1950
    // to 2049. 1, or -30026 (nothing changes).
    int setDataHora(int dia, int mes, int ano, int hora, int minutos, int segundos, int milisegundos);
    // 1, or -30027 for a value other than 0, 1, 2 (the format stays).
    int setFormatoDadosMemoria(int formato);
    int formatoDadosMemoria() const { return formato_; }

    // SHA-1 of the file as 40 upper-case hexadecimal digits; empty when the
    // file cannot be read or is empty.
    std::string hashDoArquivo(const std::string& caminho) const;
    // SHA-1 of the first `tamanho` bytes of `texto`; empty when `tamanho` is
    // negative or larger than the text (it is never read past its end).
    std::string hashDados(const std::string& texto, int tamanho) const;

    // The last signature produced, as text in the memory data format it was
    // made with; empty before the first.
    std::string textoAssinatura() const { return ultima_.texto(); }

    // The certificates a CMS message carries; empty when it does not decode.
    static std::vector<orv::crypt::CertificateContext> certificadosDaMensagem(orv::cms::ByteView mensagem);
    static std::vector<orv::crypt::CertificateContext> certificadosDaMensagem(const orv::cms::SignedDataMessage& m);
    // Whether `certificados` hold one with the same issuer and serial number.
    static bool certificadoPresente(const std::vector<orv::crypt::CertificateContext>& certificados,
                                    const orv::crypt::CertificateContext& certificado);

private:
    std::chrono::sys_seconds consumirHorario();
    // The certificate whose SHA-1 hash the caller gave, from the stores;
    // `etapa` names the search while it runs, for the error table.
    orv::crypt::CertificateContext localizarCertificado(const std::string& hashCert, EtapaAssinatura& etapa);
    // The signing time (a set time is consumed here), the description
    // attribute joining `atributos` when there is one.
    std::chrono::sys_seconds horarioComDescricao(std::vector<orv::cms::Attribute>& atributos,
                                                 const std::string& descricao);
    // The key of `certificado` for one more signer over a signature.
    std::shared_ptr<const orv::crypt::PrivateKey> chaveCoAssinatura(const orv::crypt::CertificateContext& certificado,
                                                                    EtapaAssinatura& etapa);
    orv::cms::Bytes decodificarDadosAssinar(const std::string& dados) const;
    void gravarEGuardar(const orv::cms::SignedDataMessage& mensagem, const std::string& saida);
    // A new signature of `conteudo` by `certificado`, carrying the certificates
    // and CRLs that the path option asks for; `etapa` follows the steps so a
    // failure is reported with the step's code.
    orv::cms::SignedDataMessage novaMensagem(const orv::crypt::CertificateContext& certificado,
                                             const orv::cms::ContentSource& conteudo, bool separada,
                                             int opcaoCaminho, std::chrono::sys_seconds horario,
                                             std::vector<orv::cms::Attribute> atributos, EtapaAssinatura& etapa);

    CredenciaisAssinatura credenciais_;
    AssinaturaGuardada ultima_;
    // 1 takes the signing time from the clock; 0 uses horario_ once.
    int relogio_ = 1;
    orv::os::FileTime horario_;
    int formato_ = FORMATO_HEXADECIMAL;
};

}  // namespace orv::signing
