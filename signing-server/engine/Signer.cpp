/*
 * Produces CMS SignedData signatures, attached or detached, over a file or over in-memory data,
 * and keeps the result of the last one. Each public signing call follows the same order: find the
 * certificate by its SHA-1 thumbprint, check its key link, open or decode the content, build the
 * signed attributes and the signing time, then call novaMensagem. Throughout, a local `etapa`
 * records the current stage, and statusDaExcecao maps any exception to a status code using that
 * stage. State shared between calls: a time set by setDataHora that serves the next signature
 * only, the memory data format, and `ultima_`, the last signature kept.
 */
#include "signing-server/engine/Signer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <openssl/x509.h>

#include "certificate-library/Arquivo.h"
#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/Hash.h"
#include "platform/cms/CmsError.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/os/RegularFile.h"
#include "signing-server/engine/AtributosAssinados.h"
#include "signing-server/engine/CaminhoCertificacao.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/FalhaAssinatura.h"
#include "signing-server/engine/GravacaoAtomica.h"
#include "signing-server/engine/SaidaAssinatura.h"
#include "signing-server/engine/SignerPassos.h"
#include "signing-server/engine/TabelaErrosAssinatura.h"

namespace orv::signing {

using orv::cms::Attribute;
using orv::cms::Bytes;
using orv::cms::ContentSource;
using orv::cms::SignedDataMessage;
using orv::crypt::CertificateContext;

namespace passos {

orv::crypt::Sha1Hash hashDoCertificado(const std::string& hashCert) {
    // The length is checked before decoding, so a thumbprint of the wrong length reports
    // "certificate not found" rather than a hex error.
    if (hashCert.size() != 40)
        throw FalhaAssinatura(status::ERRO_CERTIFICADO_NAO_ENCONTRADO, "a thumbprint has 40 hexadecimal digits");
    std::vector<std::uint8_t> bytes;
    if (orv::certlib::hexParaBinario(hashCert, bytes) < 0)
        throw FalhaAssinatura(status::ERRO_HEXADECIMAL, "the thumbprint is not hexadecimal");
    // Blanks between digits make fewer than 20 bytes; the rest stays zero and
    // then matches no certificate.
    orv::crypt::Sha1Hash hash{};
    for (std::size_t i = 0; i < hash.size() && i < bytes.size(); ++i) hash[i] = bytes[i];
    return hash;
}

void exigirVinculoChave(const CertificateContext& certificado) {
    if (!certificado.properties().keyProviderLink())
        throw FalhaAssinatura(status::ERRO_SEM_PROVEDOR, "the certificate has no key provider information");
}

// The file is first checked through openRegularFile for its type, for opening at all, and for its
// size. Only after that does ContentSource::fromFile read it by path.
ContentSource abrirDocumento(const std::string& caminho) {
    // Opened without blocking: a FIFO named as the document must not hang the caller.
    const orv::os::OpenedFile documento = orv::os::openRegularFile(caminho, std::numeric_limits<std::uint64_t>::max());
    if (documento.error == orv::os::FileReadError::NotRegular)
        throw FalhaAssinatura(status::ERRO_ARQUIVO, "the document is not a regular file");
    if (documento.error != orv::os::FileReadError::None)
        throw FalhaAssinatura(status::ERRO_ARQUIVO, "the document cannot be opened");
    // The size must fit the signed 32-bit length documents have always had
    // here; a larger one is refused, never wrapped.
    if (documento.size < 1 || documento.size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw FalhaAssinatura(status::ERRO_ARQUIVO_VAZIO, "the document is empty or too large");
    try {
        return ContentSource::fromFile(caminho);
    } catch (const orv::cms::CmsError&) {
        throw FalhaAssinatura(status::ERRO_ARQUIVO, "the document cannot be read");
    }
}

// Wraps any attribute builder so that its CmsError surfaces as ERRO_CODIFICAR_ATRIBUTO, not as a
// generic failure.
Attribute atributo(Attribute (*fazer)(std::string_view), std::string_view texto) {
    try {
        return fazer(texto);
    } catch (const orv::cms::CmsError&) {
        throw FalhaAssinatura(status::ERRO_CODIFICAR_ATRIBUTO, "a signed attribute cannot be encoded");
    }
}

std::vector<CertificateContext> certificadosDoCaminho(const CertificateContext& certificado, int opcaoCaminho,
                                                      std::vector<orv::crypt::CrlContext>& crls) {
    // Any option other than 1 embeds only the signer's certificate and leaves `crls` untouched.
    // Option 1 embeds the whole certification path together with the CRLs gathered for it.
    if (opcaoCaminho != 1) return {certificado};
    CaminhoCertificacao caminho = CaminhoCertificacao::doSignatario(certificado);
    crls = std::move(caminho.crls);
    return std::move(caminho.certificados);
}

// Compares DER bytes against the CRLs already in the message. crlCount grows as CRLs are added, so
// a CRL listed twice in `crls` is embedded once.
void adicionarCrlsAusentes(SignedDataMessage& mensagem, const std::vector<orv::crypt::CrlContext>& crls) {
    for (const orv::crypt::CrlContext& crl : crls) {
        const orv::cms::ByteView der(crl.der());
        bool presente = false;
        for (std::size_t i = 0; i < mensagem.crlCount() && !presente; ++i)
            presente = std::ranges::equal(mensagem.crl(i), der);
        if (!presente) mensagem.addCrl(der);
    }
}

orv::cms::SignerParams parametrosAssinante(const orv::crypt::PrivateKey& chave, const CertificateContext& certificado,
                                   std::chrono::sys_seconds horario, std::vector<Attribute> atributos) {
    orv::cms::SignerParams signerParams;
    signerParams.privateKey = chave.evp();
    signerParams.certificate = certificado.x509();
    // SHA-256: SHA-1 signatures are open to chosen-prefix collisions. The
    // signature algorithm names the digest (sha256WithRSAEncryption,
    // ecdsa-with-SHA256).
    signerParams.digest = orv::cms::DigestAlgorithm::Sha256;
    signerParams.rsaAlgorithmNamesDigest = true;
    // The signer is identified by issuer and serial number. certificadoPresente matches
    // certificates by the same pair.
    signerParams.identifier = orv::cms::SignerIdentifier::Kind::IssuerAndSerialNumber;
    signerParams.signingTime = horario;
    signerParams.extraSignedAttributes = std::move(atributos);
    return signerParams;
}

}  // namespace passos

// relogio_ 1 means the current time, truncated to whole seconds. relogio_ 0 means a time set by
// setDataHora that has not yet been used.
std::chrono::sys_seconds Signer::consumirHorario() {
    if (relogio_ == 1) return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    // A set time serves exactly one signature.
    relogio_ = 1;
    return std::chrono::sys_seconds{std::chrono::seconds{horario_.toUnix()}};
}

// The stage is LocalizarCertificado only around the store lookup. A thumbprint error thrown by
// hashDoCertificado is reported with its own status instead.
CertificateContext Signer::localizarCertificado(const std::string& hashCert, EtapaAssinatura& etapa) {
    const orv::crypt::Sha1Hash hash = passos::hashDoCertificado(hashCert);
    etapa = EtapaAssinatura::LocalizarCertificado;
    CertificateContext certificado = credenciais_.localizar(hash);
    etapa = EtapaAssinatura::Qualquer;
    return certificado;
}

// The time is consumed even when there is no description, so a set time is used up by every
// signature attempt that gets this far.
std::chrono::sys_seconds Signer::horarioComDescricao(std::vector<Attribute>& atributos, const std::string& descricao) {
    const std::chrono::sys_seconds horario = consumirHorario();
    if (!descricao.empty()) atributos.push_back(passos::atributo(&atributoDescricaoDocumento, descricao));
    return horario;
}

// Same staging as localizarCertificado: only a failure from the key fetch is reported as
// ObterChaveCoAssinatura.
std::shared_ptr<const orv::crypt::PrivateKey> Signer::chaveCoAssinatura(const CertificateContext& certificado,
                                                                        EtapaAssinatura& etapa) {
    passos::exigirVinculoChave(certificado);
    etapa = EtapaAssinatura::ObterChaveCoAssinatura;
    std::shared_ptr<const orv::crypt::PrivateKey> chave = credenciais_.chave(certificado);
    etapa = EtapaAssinatura::Qualquer;
    return chave;
}

void Signer::gravarEGuardar(const SignedDataMessage& mensagem, const std::string& saida) {
    // One path for every size: streamed to a temporary file, synced and
    // renamed into place. A small signature's bytes are kept as they pass,
    // so its text never depends on the file staying as written.
    const bool pequena = mensagem.encodedSize() <= AssinaturaGuardada::LIMITE_EM_MEMORIA;
    Bytes bytes;
    if (pequena) {
        bytes.reserve(static_cast<std::size_t>(mensagem.encodedSize()));
        mensagem.encodeToFile(saida,
                              [&bytes](orv::cms::ByteView v) { bytes.insert(bytes.end(), v.begin(), v.end()); });
    } else {
        mensagem.encodeToFile(saida);
    }
    // The file is written: from here on the operation has succeeded, and a
    // failure to keep its text only leaves the text unavailable.
    try {
        if (pequena)
            ultima_.guardarBytes(std::move(bytes), formato_);
        else
            ultima_.guardarArquivo(saida, formato_);
    } catch (...) {
        // Any failure while keeping the text clears `ultima_`, so it never holds the text of an
        // earlier signature.
        ultima_.limpar();
    }
}

Bytes Signer::decodificarDadosAssinar(const std::string& dados) const {
    std::vector<std::uint8_t> bytes;
    if (formato_ == FORMATO_HEXADECIMAL) {
        if (orv::certlib::hexParaBinario(dados, bytes) < 0)
            throw FalhaAssinatura(status::ERRO_HEXADECIMAL, "the data is not hexadecimal");
    } else if (formato_ == FORMATO_BASE64) {
        // Characters the decoder would drop would make the signature cover
        // other bytes than the caller gave: refused.
        if (!base64Integro(dados))
            throw FalhaAssinatura(status::ERRO_BASE64_DOCUMENTO, "the data holds characters outside Base64");
        bytes = orv::certlib::decodificarBase64(dados);
    } else {
        // Any format other than hexadecimal and Base64 goes through bytesAteZero.
        bytes = bytesAteZero(dados);
    }
    // Text that is not empty can still decode to no bytes, for example Base64 made only of
    // padding, and this refuses it.
    if (bytes.empty()) throw FalhaAssinatura(status::ERRO_DADOS_VAZIOS, "the data decodes to nothing");
    return bytes;
}

int Signer::assineArquivo(const std::string& documento, const std::string& caminho, const std::string& descricao,
                          const std::string& hashCert, int desanexada, int opcaoCaminho) {
    EtapaAssinatura etapa = EtapaAssinatura::Qualquer;
    try {
        if (hashCert.empty()) return status::ERRO_CERTIFICADO_NAO_ENCONTRADO;
        if (documento.empty()) return status::ERRO_ARQUIVO;
        const CertificateContext certificado = localizarCertificado(hashCert, etapa);
        passos::exigirVinculoChave(certificado);
        // The document is opened before any path is computed or anything is written. A missing
        // document therefore fails without creating an output file.
        const ContentSource conteudo = passos::abrirDocumento(documento);
        const bool separada = desanexada == 1;

        std::vector<Attribute> atributos;
        atributos.push_back(passos::atributo(
            &atributoNomeDocumento,
            orv::certlib::nomeDoArquivo(documento) + orv::certlib::extensaoDoArquivo(documento)));
        const std::chrono::sys_seconds horario = horarioComDescricao(atributos, descricao);

        SignedDataMessage mensagem =
            novaMensagem(certificado, conteudo, separada, opcaoCaminho, horario, std::move(atributos), etapa);

        const std::string_view extensao = extensaoAssinatura(separada);
        const std::string saida =
            saidaDistintaDasEntradas(caminhoSaidaAssinatura(documento, caminho, extensao), {documento}, extensao);
        etapa = EtapaAssinatura::GravarSaida;
        gravarEGuardar(mensagem, saida);
        return status::SUCESSO;
    } catch (...) {
        return statusDaExcecao(std::current_exception(), etapa);
    }
}

int Signer::assineMem(const std::string& dados, const std::string& descricao, const std::string& hashCert,
                      int desanexada, int opcaoCaminho) {
    EtapaAssinatura etapa = EtapaAssinatura::Qualquer;
    try {
        if (hashCert.empty()) return status::ERRO_CERTIFICADO_NAO_ENCONTRADO;
        if (dados.empty()) return status::ERRO_DADOS_VAZIOS;
        const CertificateContext certificado = localizarCertificado(hashCert, etapa);
        passos::exigirVinculoChave(certificado);
        const ContentSource conteudo = ContentSource::fromOwnedBytes(decodificarDadosAssinar(dados));
        const bool separada = desanexada == 1;

        std::vector<Attribute> atributos;
        const std::chrono::sys_seconds horario = horarioComDescricao(atributos, descricao);

        SignedDataMessage mensagem =
            novaMensagem(certificado, conteudo, separada, opcaoCaminho, horario, std::move(atributos), etapa);
        // Nothing is written to disk here. The encoded message is kept in `ultima_`, tagged with
        // the current data format.
        ultima_.guardarBytes(mensagem.encode(), formato_);
        return status::SUCESSO;
    } catch (...) {
        return statusDaExcecao(std::current_exception(), etapa);
    }
}

int Signer::setDataHora(int dia, int mes, int ano, int hora, int minutos, int segundos, int milisegundos) {
    // A year outside 1950 to 2049 is refused before the calendar check. Invalid dates are refused
    // when FileTime::fromCalendar yields no time.
    if (ano < 1950 || ano > 2049) return status::ERRO_DATA;
    orv::os::CalendarTime t;
    t.year = ano;
    t.month = mes;
    t.day = dia;
    t.hour = hora;
    t.minute = minutos;
    t.second = segundos;
    t.millisecond = milisegundos;
    const std::optional<orv::os::FileTime> horario = orv::os::FileTime::fromCalendar(t);
    if (!horario) return status::ERRO_DATA;
    horario_ = *horario;
    // Arms the set time for exactly one signature, and consumirHorario then resets relogio_.
    relogio_ = 0;
    return status::SUCESSO;
}

int Signer::setFormatoDadosMemoria(int formato) {
    // On refusal the format in use stays as it was.
    if (!formatoAceitoPeloAssinador(formato)) return status::ERRO_FORMATO_MEMORIA;
    formato_ = formato;
    return status::SUCESSO;
}

std::string Signer::hashDoArquivo(const std::string& caminho) const {
    try {
        const orv::certlib::BlocoDados bytes = orv::certlib::lerArquivoBinario(caminho);
        // An empty file and any exception both give an empty string, so the caller cannot tell
        // them apart.
        if (bytes.vazio()) return {};
        return orv::certlib::calcularHash(bytes.bytes(), orv::certlib::HASH_SHA1);
    } catch (...) {
        return {};
    }
}

std::string Signer::hashDados(const std::string& texto, int tamanho) const {
    // Only the first `tamanho` bytes are hashed. For example, texto "abc" with tamanho 2 hashes
    // "ab", and tamanho 5 gives an empty string.
    if (tamanho < 0 || static_cast<std::size_t>(tamanho) > texto.size()) return {};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(texto.data());
    return orv::certlib::calcularHash(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(tamanho)),
                                      orv::certlib::HASH_SHA1);
}

std::vector<CertificateContext> Signer::certificadosDaMensagem(orv::cms::ByteView mensagem) {
    try {
        return certificadosDaMensagem(SignedDataMessage::decode(mensagem));
    } catch (const std::exception&) {
        // A message that does not decode gives the same empty list as a message without
        // certificates.
        return {};
    }
}

std::vector<CertificateContext> Signer::certificadosDaMensagem(const SignedDataMessage& m) {
    std::vector<CertificateContext> certificados;
    for (std::size_t i = 0; i < m.certificateCount(); ++i) {
        // Entries that are not X.509 certificates are skipped, so the list may be shorter than
        // certificateCount.
        if (!m.isX509Certificate(i)) continue;
        try {
            certificados.push_back(CertificateContext::fromDer(m.certificate(i)));
        } catch (const std::exception&) {
            // A certificate that does not parse is no match for anything.
        }
    }
    return certificados;
}

bool Signer::certificadoPresente(const std::vector<CertificateContext>& certificados,
                                 const CertificateContext& certificado) {
    // The match is by issuer and serial number, not by the whole DER encoding.
    for (const CertificateContext& c : certificados)
        if (X509_issuer_and_serial_cmp(c.x509(), certificado.x509()) == 0) return true;
    return false;
}

SignedDataMessage Signer::novaMensagem(const CertificateContext& certificado, const ContentSource& conteudo,
                                       bool separada, int opcaoCaminho, std::chrono::sys_seconds horario,
                                       std::vector<Attribute> atributos, EtapaAssinatura& etapa) {
    // The path is built before the key is fetched. A failure in the path stage therefore never
    // asks the key provider for the key.
    etapa = EtapaAssinatura::CaminhoCertificacao;
    std::vector<orv::crypt::CrlContext> crls;
    const std::vector<CertificateContext> certificados = passos::certificadosDoCaminho(certificado, opcaoCaminho, crls);

    etapa = EtapaAssinatura::ObterChave;
    const auto chave = credenciais_.chave(certificado);

    etapa = EtapaAssinatura::Assinar;
    SignedDataMessage mensagem =
        separada ? SignedDataMessage::createDetached() : SignedDataMessage::createAttached(conteudo);
    // Certificates are added in the order the path gives them, and CRLs after them.
    for (const CertificateContext& c : certificados) mensagem.addCertificate(orv::cms::ByteView(c.der()));
    passos::adicionarCrlsAusentes(mensagem, crls);
    const orv::cms::SignerParams signerParams = passos::parametrosAssinante(*chave, certificado, horario, std::move(atributos));
    if (separada) mensagem.addSigner(signerParams, conteudo);
    else mensagem.addSigner(signerParams);
    return mensagem;
}

}  // namespace orv::signing
