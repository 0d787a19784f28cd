/*
 * Signs a time-stamp request with a certificate found by its SHA-1 thumbprint, in one of two ways:
 * as a raw RSA PKCS #1 v1.5 signature over a SHA-1 digest, or as an attached CMS SignedData that
 * wraps the whole request. Both methods follow the same path: open the store, find the
 * certificate, acquire its private key through KeyProvider, then sign. Each failing step maps to
 * its own CodigosTSPK code, and statusDoPin sorts out PIN failures first. Nothing is kept between
 * calls, and each output is cleared at the start, so a returned error leaves it empty.
 */
#include "timestamp-server/engine/AssinadorRequisicao.h"

#include <chrono>
#include <memory>
#include <optional>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "platform/cms/CmsError.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/com/Bstr.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/ServicoHash.h"

namespace orv::tspk {

namespace {

using orv::crypt::CertificateStore;
using orv::crypt::CryptErrc;
using orv::crypt::CryptError;

// A wrong PIN or passphrase, and a PIN that nothing can ask, have codes of
// their own, apart from a missing or removed token; 0 for any other failure.
int statusDoPin(CryptErrc codigo) {
    // Both PIN cases are checked before the callers fall back to their generic key codes, so a
    // wrong PIN never reads as a missing key.
    if (codigo == CryptErrc::BadPassphrase) return CodigosTSPK::PIN_INCORRETO;
    if (codigo == CryptErrc::PromptUnavailable) return CodigosTSPK::PIN_SEM_PROMPT;
    return 0;
}

// This deleter lets unique_ptr free the signing context on every early return below.
struct LiberaContexto {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};


}  // namespace

int AssinadorRequisicao::assinarComChavePrivada(std::vector<std::uint8_t>& assinatura, const std::string& thumbprint,
                                                const std::string& texto) {
    // The output is cleared here so that every early return leaves it empty.
    assinatura.clear();
    std::optional<CertificateStore> repositorio;
    try {
        repositorio = CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "MY");
    } catch (const std::exception&) {
        return CodigosTSPK::REPOSITORIO_MY_USUARIO_NAO_ABRE;
    }
    // Any text that sha1FromHex cannot turn into a digest is reported as a missing certificate
    // (-50401), not as bad hexadecimal.
    const auto sha1 = orv::crypt::sha1FromHex(thumbprint);
    if (!sha1) return CodigosTSPK::CERTIFICADO_AUSENTE;
    std::optional<orv::crypt::CertificateContext> certificado;
    try {
        certificado = repositorio->findBySha1(*sha1);
    } catch (const std::exception&) {
        return CodigosTSPK::CERTIFICADO_AUSENTE;
    }
    if (!certificado) return CodigosTSPK::CERTIFICADO_AUSENTE;

    std::optional<orv::crypt::PrivateKey> chave;
    try {
        // A CryptError that statusDoPin maps to no code, and any other exception, both become
        // -50403.
        chave.emplace(orv::crypt::KeyProvider::acquire(*certificado));
    } catch (const CryptError& e) {
        if (const int pin = statusDoPin(e.code())) return pin;
        return CodigosTSPK::SEM_CHAVE_PRIVADA;
    } catch (const std::exception&) {
        return CodigosTSPK::SEM_CHAVE_PRIVADA;
    }

    std::vector<std::uint8_t> hash;
    ServicoHash::criarHashAlgoritmo(
        std::span(reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()), hash, ServicoHash::SHA1);
    // The digest routine's status is not read; a result that is not exactly 20 bytes is what marks
    // a failed digest.
    if (hash.size() != 20) return CodigosTSPK::HASH_ASSINATURA_FALHOU;

    // No digest set on the context: OpenSSL then pads the 20 bytes as given
    // (PKCS #1 v1.5 type 1) without a DigestInfo, as the extension's readers expect.
    if (EVP_PKEY_get_base_id(chave->evp()) != EVP_PKEY_RSA) return CodigosTSPK::ASSINATURA_REQUISICAO_FALHOU;
    // The context is created from the acquired key with no engine given.
    std::unique_ptr<EVP_PKEY_CTX, LiberaContexto> ctx(EVP_PKEY_CTX_new(chave->evp(), nullptr));
    std::size_t tamanho = 0;
    // The first EVP_PKEY_sign call, with a null output, only reports the largest signature size so
    // that the buffer can be sized.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &tamanho, hash.data(), hash.size()) != 1)
        return CodigosTSPK::ASSINATURA_REQUISICAO_FALHOU;
    // The buffer is sized to that maximum and then trimmed to the length the real signing call
    // reports.
    assinatura.resize(tamanho);
    if (EVP_PKEY_sign(ctx.get(), assinatura.data(), &tamanho, hash.data(), hash.size()) != 1) {
        assinatura.clear();
        return CodigosTSPK::ASSINATURA_REQUISICAO_FALHOU;
    }
    assinatura.resize(tamanho);
    // The length is returned as a positive number, which keeps it apart from the negative error
    // codes; a 2048-bit key gives 256.
    return static_cast<int>(tamanho);
}

int AssinadorRequisicao::assinarRequisicao(std::span<const std::uint8_t> requisicao, const std::string& thumbprint,
                                           std::vector<std::uint8_t>& assinada) {
    assinada.clear();
    // An empty thumbprint is checked before the request, so a call with both empty gives -50400
    // and not -50025.
    if (thumbprint.empty()) return CodigosTSPK::CERTIFICADO_AUTENTICACAO_AUSENTE;
    // A request whose first byte is zero counts as empty.
    if (requisicao.empty() || requisicao[0] == 0) return CodigosTSPK::ENTRADA_VAZIA;
    if (thumbprint.size() != 40) return CodigosTSPK::CERTIFICADO_AUTENTICACAO_AUSENTE;
    const auto sha1 = orv::crypt::sha1FromHex(thumbprint);
    if (!sha1) return CodigosTSPK::NAO_HEXADECIMAL;

    std::optional<orv::crypt::CertificateContext> certificado;
    try {
        // The current user's "MY" store is tried first; the local machine's store is opened only
        // when the certificate is not found there.
        certificado = CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "MY").findBySha1(*sha1);
    } catch (const std::exception&) {
        return CodigosTSPK::REPOSITORIO_MY_NAO_ABRE;
    }
    if (!certificado) {
        try {
            orv::crypt::StoreOpenOptions opcoes;
            opcoes.readOnly = true;
            opcoes.openExisting = true;
            certificado = CertificateStore::open(orv::crypt::StoreScope::LocalMachine, "MY", opcoes).findBySha1(*sha1);
        } catch (const CryptError& e) {
            // A machine without a local-machine "MY" simply holds no certificate.
            if (e.code() != CryptErrc::NotFound) return CodigosTSPK::REPOSITORIO_MY_NAO_ABRE;
        } catch (const std::exception&) {
            return CodigosTSPK::REPOSITORIO_MY_NAO_ABRE;
        }
    }
    if (!certificado) return CodigosTSPK::CERTIFICADO_AUTENTICACAO_AUSENTE;
    // This check comes before the key is acquired, so a certificate with no key link gives -50441
    // rather than an acquisition code.
    if (!certificado->properties().keyProviderLink()) return CodigosTSPK::SEM_INFO_CHAVE;

    orv::cms::Attribute descricao;
    try {
        // The attribute value is built by hand as a DER OCTET STRING: tag 0x04, a short-form
        // length byte, then the UTF-16LE bytes. It stays valid only while the text is under 128
        // bytes.
        const auto texto = orv::com::utf16leFromUtf8(DESCRICAO_REQUISICAO);
        orv::cms::Bytes valor;
        valor.push_back(0x04);
        // The text is short: one length byte.
        valor.push_back(static_cast<std::uint8_t>(texto.size()));
        valor.insert(valor.end(), texto.begin(), texto.end());
        descricao = orv::cms::Attribute::make(OID_DESCRICAO_DOCUMENTO, {valor});
    } catch (const std::exception&) {
        return CodigosTSPK::ATRIBUTO_NAO_CODIFICADO;
    }

    std::optional<orv::crypt::PrivateKey> chave;
    try {
        chave.emplace(orv::crypt::KeyProvider::acquire(*certificado));
    } catch (const CryptError& e) {
        if (const int pin = statusDoPin(e.code())) return pin;
        // A key link that leads to no key gives -50442; any other acquisition failure gives
        // -50440.
        return e.code() == CryptErrc::NoKeyProperty || e.code() == CryptErrc::NotFound
                   ? CodigosTSPK::CMS_SEM_PROPRIEDADE_CHAVE
                   : CodigosTSPK::CMS_FALHOU;
    } catch (const std::exception&) {
        return CodigosTSPK::CMS_FALHOU;
    }

    try {
        auto mensagem = orv::cms::SignedDataMessage::createAttached(
            orv::cms::Bytes(requisicao.begin(), requisicao.end()));
        orv::cms::SignerParams assinante;
        assinante.privateKey = chave->evp();
        assinante.certificate = certificado->x509();
        assinante.digest = orv::cms::DigestAlgorithm::Sha1;
        // The signing time is cut down to whole seconds.
        assinante.signingTime = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        assinante.extraSignedAttributes.push_back(descricao);
        mensagem.addSigner(assinante);
        // The signer's certificate is put into the message, so a reader can check the signature
        // without looking up a store.
        mensagem.addCertificate(certificado->x509());
        assinada = mensagem.encode();
    } catch (const std::exception&) {
        assinada.clear();
        return CodigosTSPK::CMS_FALHOU;
    }
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
