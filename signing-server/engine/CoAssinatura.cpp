// Co-signing: one more signer over the content of an existing signature,
// keeping every byte of the signers, certificates and CRLs already there.

#include <algorithm>
#include <cctype>
#include <optional>

#include "certificate-library/Arquivo.h"
#include "certificate-library/ArquivoCRL.h"
#include "certificate-library/Codificacao.h"
#include "platform/cms/SignedDataMessage.h"
#include "signing-server/engine/AtributosAssinados.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/FalhaAssinatura.h"
#include "signing-server/engine/LeituraAssinatura.h"
#include "signing-server/engine/SaidaAssinatura.h"
#include "signing-server/engine/Signer.h"
#include "signing-server/engine/SignerPassos.h"
#include "signing-server/engine/TabelaErrosAssinatura.h"

namespace orv::signing {

using orv::cms::Bytes;
using orv::cms::ContentSource;
using orv::cms::SignedDataMessage;
using orv::crypt::CertificateContext;

namespace {

// The message, or nothing when the bytes are no CMS SignedData.
std::optional<SignedDataMessage> comoMensagem(Bytes bytes) {
    if (bytes.empty()) return std::nullopt;
    try {
        return SignedDataMessage::decode(std::move(bytes));
    } catch (const orv::cms::CmsError&) {
        return std::nullopt;
    }
}

// The document name a co-signature of a file carries: the signature file's
// name without a signature extension (contrato.pdf.p7s -> contrato.pdf,
// relatorio.sig -> relatorio); any other extension stays.
std::string nomeDocumentoCoAssinado(const std::string& assinatura) {
    std::string extensao = orv::certlib::extensaoDoArquivo(assinatura);
    std::string maiuscula = extensao;
    std::transform(maiuscula.begin(), maiuscula.end(), maiuscula.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (maiuscula == ".P7S" || maiuscula == ".SIG" || maiuscula == ".ORVSIG") extensao.clear();
    return orv::certlib::nomeDoArquivo(assinatura) + extensao;
}

// Adds the signer and, when the message lacks them, its certificate and (with
// the path option) the certificates and CRLs of its path.
void adicionarSignatario(SignedDataMessage& mensagem, const orv::cms::SignerParams& signerParams,
                         const ContentSource* conteudoSeparado, const CertificateContext& certificado,
                         const std::vector<CertificateContext>& caminho,
                         const std::vector<orv::crypt::CrlContext>& crls) {
    std::vector<CertificateContext> presentes = Signer::certificadosDaMensagem(mensagem);
    if (conteudoSeparado) mensagem.addSigner(signerParams, *conteudoSeparado);
    else mensagem.addSigner(signerParams);
    std::vector<CertificateContext> aAdicionar{certificado};
    aAdicionar.insert(aAdicionar.end(), caminho.begin(), caminho.end());
    for (const CertificateContext& c : aAdicionar) {
        if (Signer::certificadoPresente(presentes, c)) continue;
        mensagem.addCertificate(orv::cms::ByteView(c.der()));
        presentes.push_back(c);
    }
    passos::adicionarCrlsAusentes(mensagem, crls);
}

// A detached co-signature needs a signature without content, an attached
// one a signature that carries it: a new signer over no content would sign
// nothing.
void exigirConteudoConforme(const SignedDataMessage& mensagem, bool separada) {
    if (separada) {
        if (mensagem.hasContent()) throw FalhaAssinatura(status::ERRO_MENSAGEM, "the signature carries its content");
    } else if (!mensagem.hasContent()) {
        throw FalhaAssinatura(status::ERRO_DADOS_VAZIOS, "the signature holds no content");
    }
}

// The new signer, its certification path gathered first when asked for
// (opcaoCaminho 1); `etapa` follows the steps for the error table.
void assinarComCaminho(SignedDataMessage& mensagem, const orv::crypt::PrivateKey& chave,
                       const CertificateContext& certificado, std::chrono::sys_seconds horario,
                       std::vector<orv::cms::Attribute> atributos, const ContentSource* conteudoSeparado,
                       int opcaoCaminho, EtapaAssinatura& etapa) {
    etapa = EtapaAssinatura::CaminhoCertificacao;
    std::vector<orv::crypt::CrlContext> crls;
    std::vector<CertificateContext> doCaminho;
    if (opcaoCaminho == 1) doCaminho = passos::certificadosDoCaminho(certificado, opcaoCaminho, crls);

    etapa = EtapaAssinatura::Assinar;
    adicionarSignatario(mensagem, passos::parametrosAssinante(chave, certificado, horario, std::move(atributos)),
                        conteudoSeparado, certificado, doCaminho, crls);
}

}  // namespace

int Signer::coAssineArquivo(const std::string& assinatura, const std::string& documento, const std::string& caminho,
                            const std::string& descricao, const std::string& hashCert, int desanexada,
                            int opcaoCaminho) {
    EtapaAssinatura etapa = EtapaAssinatura::Qualquer;
    try {
        if (hashCert.empty()) return status::ERRO_CERTIFICADO_NAO_ENCONTRADO;
        if (assinatura.empty()) return status::ERRO_ARQUIVO;
        const CertificateContext certificado = localizarCertificado(hashCert, etapa);

        Bytes entrada = lerArquivoAssinatura(assinatura);
        if (entrada.empty()) return status::ERRO_ARQUIVO_VAZIO;
        const auto chave = chaveCoAssinatura(certificado, etapa);

        // DER is decoded in place (the buffer is taken over, not copied); when
        // it does not decode, the file is read again for the text reading.
        std::optional<SignedDataMessage> mensagem;
        if (entrada.front() == 0x30) {
            mensagem = comoMensagem(std::move(entrada));
            if (!mensagem) entrada = lerArquivoAssinatura(assinatura);
        }
        if (!mensagem) {
            // Read once more as text: Base64, bare or armoured, 8-bit or UTF-16.
            mensagem = comoMensagem(decodificarTextoAssinatura(entrada));
            // Not a signature at all: sign it as a new document.
            if (!mensagem)
                return assineArquivo(assinatura, caminho, descricao, hashCert, desanexada, opcaoCaminho);
        }

        const bool separada = desanexada == 1;
        exigirConteudoConforme(*mensagem, separada);
        std::optional<ContentSource> conteudoSeparado;
        if (separada) conteudoSeparado = passos::abrirDocumento(documento);

        std::vector<orv::cms::Attribute> atributos;
        atributos.push_back(passos::atributo(&atributoNomeDocumento, nomeDocumentoCoAssinado(assinatura)));
        const std::chrono::sys_seconds horario = horarioComDescricao(atributos, descricao);

        assinarComCaminho(*mensagem, *chave, certificado, horario, std::move(atributos),
                          conteudoSeparado ? &*conteudoSeparado : nullptr, opcaoCaminho, etapa);

        // An empty output path rewrites the signature file itself (through a
        // temporary file); the signed document is never written over.
        const std::string_view extensao = extensaoAssinatura(separada);
        const std::string saida =
            saidaDistintaDasEntradas(caminhoSaidaAssinatura(assinatura, caminho, extensao), {documento}, extensao);
        etapa = EtapaAssinatura::GravarSaida;
        gravarEGuardar(*mensagem, saida);
        return status::SUCESSO;
    } catch (...) {
        return statusDaExcecao(std::current_exception(), etapa);
    }
}

namespace {

// The signed document of a detached memory co-signature, decoded by the
// object's format (hexadecimal, or Base64 for both other formats).
Bytes documentoMemoria(const std::string& texto, int formato) {
    std::vector<std::uint8_t> bytes;
    if (formato == FORMATO_HEXADECIMAL) {
        if (texto.size() < 2) throw FalhaAssinatura(status::ERRO_HEX_DOCUMENTO_CURTO, "under one byte of hexadecimal");
        if (orv::certlib::hexParaBinario(texto, bytes) < 0)
            throw FalhaAssinatura(status::ERRO_HEX_DOCUMENTO, "the document text is not hexadecimal");
    } else {
        if (!base64Integro(texto))
            throw FalhaAssinatura(status::ERRO_BASE64_DOCUMENTO, "the document text holds characters outside Base64");
        bytes = orv::certlib::decodificarBase64(texto);
    }
    if (bytes.empty()) throw FalhaAssinatura(status::ERRO_DADOS_VAZIOS, "the document decodes to nothing");
    return bytes;
}

// The bytes of a memory signature: decoded by the format, or, when the text
// is not valid in it, the text's own bytes (which then may still be DER).
Bytes assinaturaMemoria(const std::string& texto, int formato) {
    if (formato == FORMATO_HEXADECIMAL) {
        std::vector<std::uint8_t> bytes;
        if (orv::certlib::hexParaBinario(texto, bytes) >= 0) return bytes;
        return bytesAteZero(texto);
    }
    const auto* dados = reinterpret_cast<const std::uint8_t*>(texto.data());
    if (temArmaduraPem(texto)) return decodificarTextoAssinatura(std::span<const std::uint8_t>(dados, texto.size()));
    if (base64Integro(texto)) return orv::certlib::decodificarBase64(texto);
    return bytesAteZero(texto);
}

}  // namespace

int Signer::coAssineMem(const std::string& assinatura, const std::string& documento, const std::string& descricao,
                        const std::string& hashCert, int desanexada, int opcaoCaminho) {
    EtapaAssinatura etapa = EtapaAssinatura::Qualquer;
    try {
        if (hashCert.empty()) return status::ERRO_CERTIFICADO_NAO_ENCONTRADO;
        if (assinatura.empty()) return status::ERRO_DADOS_VAZIOS;
        const CertificateContext certificado = localizarCertificado(hashCert, etapa);

        Bytes entrada = assinaturaMemoria(assinatura, formato_);
        const auto chave = chaveCoAssinatura(certificado, etapa);

        std::optional<SignedDataMessage> mensagem = comoMensagem(std::move(entrada));
        if (!mensagem) return assineMem(assinatura, descricao, hashCert, desanexada, opcaoCaminho);

        const bool separada = desanexada == 1;
        exigirConteudoConforme(*mensagem, separada);
        std::optional<ContentSource> conteudoSeparado;
        if (separada) conteudoSeparado = ContentSource::fromOwnedBytes(documentoMemoria(documento, formato_));

        std::vector<orv::cms::Attribute> atributos;
        const std::chrono::sys_seconds horario = horarioComDescricao(atributos, descricao);

        assinarComCaminho(*mensagem, *chave, certificado, horario, std::move(atributos),
                          conteudoSeparado ? &*conteudoSeparado : nullptr, opcaoCaminho, etapa);
        ultima_.guardarBytes(mensagem->encode(), formato_);
        return status::SUCESSO;
    } catch (...) {
        return statusDaExcecao(std::current_exception(), etapa);
    }
}

}  // namespace orv::signing
