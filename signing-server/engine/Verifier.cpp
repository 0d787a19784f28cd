/*
 * Verifies CMS SignedData read from a file or from memory text and fills one VerifierStatus record
 * per signer, plus the CRLs and certificates that the message carries. A file is decoded directly
 * when it is large DER; otherwise it is read whole as DER, then as Base64 text. verificarMensagem
 * checks each signer's signature against the attached or detached content and falls back to the
 * user's stores when the message lacks the signer's certificate. parteCertificado then judges that
 * certificate, its chain and its revocation, at the time-stamp's time when a valid token is
 * present. limpar empties the records at the start of each verification, and the getters return
 * null for an index out of range.
 */
#include "signing-server/engine/Verifier.h"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <new>
#include <set>

#include "certificate-library/Arquivo.h"
#include "certificate-library/Codificacao.h"
#include "certificate-library/Hash.h"
#include "platform/cms/CmsError.h"
#include "platform/cms/DerReader.h"
#include "platform/com/Bstr.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/os/FileTime.h"
#include "platform/os/RegularFile.h"
#include "signing-server/engine/CodigosStatus.h"
#include "signing-server/engine/CodigosVerificacao.h"
#include "signing-server/engine/FalhaAssinatura.h"
#include "signing-server/engine/LeituraAssinatura.h"

namespace orv::signing {

using orv::certlib::Certificate;
using orv::cms::SignedDataMessage;
using orv::cms::SignerVerification;
using orv::cms::VerifyStatus;
using orv::crypt::CertificateContext;

namespace {

// Only this value of desanexada means detached; every other value is treated as attached.
constexpr int kDesanexada = 1;

// CryptoAPI's verdicts as the verification reports them: NTE_BAD_SIGNATURE
// -30029, CRYPT_E_HASH_VALUE -30011, anything else (a signer certificate
// that is not in the message or the stores included) -30007; the rules of
// RFC 5652 that CryptoAPI does not apply each have their own code.
int statusVerificacao(const SignerVerification& v) {
    switch (v.status) {
        case VerifyStatus::Ok: return status::SUCESSO;
        case VerifyStatus::BadSignature: return status::ERRO_ASSINATURA_INVALIDA;
        case VerifyStatus::DigestMismatch: return status::ERRO_HASH_DIFERENTE;
        case VerifyStatus::UnsupportedAlgorithm: return status::ERRO_ALGORITMO_NAO_ACEITO;
        case VerifyStatus::ContentTypeAttributeInvalid: return status::ERRO_ATRIBUTO_TIPO_CONTEUDO;
        case VerifyStatus::MessageDigestAttributeInvalid: return status::ERRO_ATRIBUTO_RESUMO;
        case VerifyStatus::SigningCertificateMismatch: return status::ERRO_CERTIFICADO_ASSINANTE;
        case VerifyStatus::SignerCertificateNotFound:
        case VerifyStatus::OtherFailure: break;
    }
    // SignerCertificateNotFound and OtherFailure fall through to here.
    return status::ERRO_MENSAGEM;
}

// UTF-16LE code units up to the first zero unit, as UTF-8 (unpaired
// surrogates become U+FFFD).
std::string utf8DeUtf16le(std::span<const std::uint8_t> bytes) {
    // n advances by whole code units and stops at the first zero unit or when fewer than two bytes
    // remain, so an odd trailing byte is dropped. For example, 41 00 42 00 00 00 stops at n = 4
    // and gives "AB".
    std::size_t n = 0;
    while (n + 1 < bytes.size() && (bytes[n] | bytes[n + 1]) != 0) n += 2;
    return orv::com::utf8FromUtf16le(bytes.first(n));
}

// The content of a DER OCTET STRING (primitive, at most four length octets)
// filling `valor` exactly; nullopt otherwise.
std::optional<std::span<const std::uint8_t>> octetString(std::span<const std::uint8_t> valor) {
    try {
        const orv::cms::Tlv t = orv::cms::DerReader::single(valor, "text attribute");
        // The header length (element minus content) is one tag byte plus one initial length byte
        // and at most four more, so at most 6. Tag 0x04 is the primitive OCTET STRING. A 300-byte
        // value has the header 04 82 01 2C, which is 4 bytes and is accepted.
        if (!t.is(0x04) || t.element.size() - t.content.size() > 6) return std::nullopt;
        return t.content;
    } catch (const orv::cms::CmsError&) {
        return std::nullopt;
    }
}

// The document of a detached signature: the bytes given (`memoria`), or the
// file, which must be a regular one (read again for every signer); nothing
// when the file cannot be opened or is not a regular file.
std::optional<orv::cms::ContentSource> documentoSeparado(bool memoria, const std::string& documento) {
    // From memory, the document is a copy of the string's bytes as given, with no text decoding.
    if (memoria) return orv::cms::ContentSource::fromOwnedBytes(orv::cms::Bytes(documento.begin(), documento.end()));
    // A detached document file has no upper size limit here.
    const orv::os::OpenedFile f = orv::os::openRegularFile(documento, std::numeric_limits<std::uint64_t>::max());
    if (f.error != orv::os::FileReadError::None) return std::nullopt;
    // An empty file becomes empty owned content rather than a file source.
    return f.size == 0 ? orv::cms::ContentSource::fromOwnedBytes({}) : orv::cms::ContentSource::fromFile(documento);
}

// Reader of a UTF-16 text attribute (document name or description).
int lerAtributoTexto(const SignedDataMessage* mensagem, std::string& texto, std::size_t i, std::string_view oid,
                     int codigo, bool vazioFalha) {
    // Cleared first, so every failing return leaves the text empty.
    texto.clear();
    if (!mensagem || i >= mensagem->signerCount()) return codigo;
    const orv::cms::Attribute* atributo = mensagem->signer(i).findSignedAttribute(oid);
    // Only the attribute's first value is read.
    if (!atributo || atributo->values.empty()) return codigo;
    const auto conteudo = octetString(orv::cms::view(atributo->values.front()));
    if (!conteudo) return codigo;
    // vazioFalha makes an empty value a failure: the description uses it, while the document name
    // accepts an empty value as success with empty text.
    if (vazioFalha && conteudo->empty()) return codigo;
    texto = utf8DeUtf16le(*conteudo);
    return status::SUCESSO;
}

// The signing time as a FileTime (UTC); nullopt when absent or unreadable.
std::optional<orv::os::FileTime> horaAssinatura(const SignedDataMessage* mensagem, std::size_t i) {
    if (!mensagem || i >= mensagem->signerCount()) return std::nullopt;
    try {
        const auto t = mensagem->signer(i).signingTime();
        if (!t) return std::nullopt;
        // The signing time is taken in Unix seconds. Any exception while reading it counts as
        // absent.
        return orv::os::FileTime::fromUnix(t->time_since_epoch().count());
    } catch (...) {
        return std::nullopt;
    }
}

// A signer whose certificate the message does not carry: among the
// certificates of the user's stores that match its identifier, the one whose
// key verifies the signature (else the first match's verdict).
SignerVerification verificarComLojas(const SignedDataMessage& mensagem, std::size_t i,
                                     const orv::cms::ContentSource* fonte, CertificateContext* achado) {
    // Starts as not-found, so when no store certificate matches, that verdict is returned and
    // *achado is left untouched.
    SignerVerification primeiro;
    primeiro.status = VerifyStatus::SignerCertificateNotFound;
    bool algum = false;
    const auto& sid = mensagem.signer(i).signerIdentifier();
    // Stores are searched in this order, and the first certificate whose key verifies returns at
    // once, even if later stores hold other matches.
    for (const char* nome : {"MY", "AddressBook", "TrustedPeople", "CA"}) {
        std::vector<CertificateContext> candidatos;
        try {
            orv::crypt::StoreOpenOptions opcoes;
            opcoes.readOnly = true;
            opcoes.openExisting = true;
            candidatos = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, nome, opcoes)
                             .certificates();
        } catch (...) {
            // A store that cannot be opened is skipped.
            continue;
        }
        for (const auto& c : candidatos) {
            // Only certificates that match the signer's identifier are tried.
            if (!SignedDataMessage::certificateMatches(sid, orv::cms::view(c.der()))) continue;
            SignerVerification v = mensagem.verifySignerWithCertificate(i, c.x509(), fonte);
            if (v.ok()) {
                *achado = c;
                return v;
            }
            // The first failing match keeps its verdict and certificate, so the caller still has a
            // certificate to judge and show.
            if (!algum) {
                primeiro = v;
                *achado = c;
                algum = true;
            }
        }
    }
    return primeiro;
}

std::vector<CertificateContext> certificadosDaMensagem(const SignedDataMessage& mensagem) {
    std::vector<CertificateContext> contextos;
    for (std::size_t k = 0; k < mensagem.certificateCount(); ++k) {
        // Entries that are not X.509 certificates are skipped, as are certificates that fail to
        // decode.
        if (!mensagem.isX509Certificate(k)) continue;
        try {
            contextos.push_back(CertificateContext::fromDer(mensagem.certificate(k)));
        } catch (...) {
            // a certificate that cannot be decoded is skipped
        }
    }
    return contextos;
}

// The path element's status, mapped onto the one trust bit that replaces
// the path status; nullopt leaves it as it is.
std::optional<int> bitDoElemento(int statusElemento) {
    // Only these element statuses replace statusCadeia; any other status leaves the path's own
    // result.
    switch (statusElemento) {
        case status::ERRO_DATA:
        case status::LCR_NAO_INSTALADA: return 64;  // revocation status unknown
        case status::CERTIFICADO_AINDA_NAO_VALIDO:
        case status::CERTIFICADO_EXPIRADO: return 1;  // not time valid
        case status::CERTIFICADO_REVOGADO: return 4;  // revoked
        default: return std::nullopt;
    }
}

}  // namespace

std::vector<std::uint8_t> VerifierStatus::arquivo() const {
    // conteudo is set only for the first signer of an attached signature that verified. A read
    // failure gives no bytes.
    if (!conteudo) return {};
    try {
        return conteudo->toBytes();
    } catch (const orv::cms::CmsError&) {
        return {};
    }
}

std::string VerifierStatus::arquivoTexto() const {
    std::string texto;
    if (!conteudo) return texto;
    // Thrown from the callback to stop reading at the first NUL, with the text up to that byte
    // kept. A CmsError instead discards even the part already read.
    struct FimDoTexto {};
    try {
        conteudo->forEachChunk([&](orv::cms::ByteView trecho) {
            const auto* inicio = reinterpret_cast<const char*>(trecho.data());
            const auto* fim = std::find(inicio, inicio + trecho.size(), '\0');
            texto.append(inicio, fim);
            if (fim != inicio + trecho.size()) throw FimDoTexto{};
        });
    } catch (const FimDoTexto&) {
    } catch (const orv::cms::CmsError&) {
        texto.clear();
    }
    return texto;
}

// The destructor empties the records the same way a new verification does.
Verifier::~Verifier() { limpar(); }

void Verifier::limpar() {
    assinaturas_.clear();
    crls_.clear();
    certificados_.clear();
}

int Verifier::setFormatoDadosMemoria(int formato) {
    // Verification accepts only 0 (hexadecimal) and 1 (Base64); any other value keeps the current
    // format.
    if (formato != 0 && formato != 1) return status::ERRO_FORMATO_MEMORIA;
    formatoDadosMemoria_ = formato;
    return status::SUCESSO;
}

const VerifierStatus* Verifier::getAssinatura(int indice) const {
    if (indice < 0 || indice >= getCountAssinaturas()) return nullptr;
    return assinaturas_[static_cast<std::size_t>(indice)].get();
}

const orv::certlib::OrvX509CRL* Verifier::getCRL(int indice) const {
    if (indice < 0 || indice >= getCountCRLs()) return nullptr;
    return crls_[static_cast<std::size_t>(indice)].get();
}

const Certificate* Verifier::getCertificadoCadeia(int indice) const {
    if (indice < 0 || indice >= getCountCertificados()) return nullptr;
    return certificados_[static_cast<std::size_t>(indice)].get();
}

// ---- attributes --------------------------------------------------------------

int Verifier::lerNomeDocumento(const SignedDataMessage* mensagem, std::string& texto, std::size_t i) {
    // The document name may be empty; an empty value returns success with empty text.
    return lerAtributoTexto(mensagem, texto, i, "1.3.6.1.4.1.311.88.2.1", status::ERRO_SEM_NOME_DOCUMENTO, false);
}

int Verifier::lerDescricao(const SignedDataMessage* mensagem, std::string& texto, std::size_t i) {
    return lerAtributoTexto(mensagem, texto, i, "1.3.6.1.4.1.311.88.2.2", status::ERRO_SEM_DESCRICAO, true);
}

int Verifier::lerDataAssinatura(const SignedDataMessage* mensagem, std::string& texto, std::size_t i) {
    texto.clear();
    const auto hora = horaAssinatura(mensagem, i);
    if (!hora) return status::ERRO_DATA_ASSINATURA;
    // The UTC signing time as text.
    texto = hora->toText();
    return status::SUCESSO;
}

int Verifier::lerDataAssinaturaLocal(const SignedDataMessage* mensagem, std::string& texto, std::size_t i) {
    texto.clear();
    const auto hora = horaAssinatura(mensagem, i);
    if (!hora) return status::ERRO_DATA_ASSINATURA;
    try {
        // The offset in force on the signing date, not today's.
        texto = hora->utcToLocal().toText();
    } catch (const std::out_of_range&) {
        // A time that cannot be converted to local time is reported like an absent one.
        return status::ERRO_DATA_ASSINATURA;
    }
    return status::SUCESSO;
}

int Verifier::hashConteudo(const SignedDataMessage* mensagem, std::string& texto) {
    texto.clear();
    if (!mensagem) return status::ERRO_CONTEUDO_HASH;
    orv::cms::Bytes digest;
    try {
        // Digested together with the signers' own digests: one read of the content.
        digest = mensagem->contentDigest(orv::cms::DigestAlgorithm::Sha1);
    } catch (...) {
        // Any failure of the digest, such as an unreadable content file, gives the content-hash
        // error.
        return status::ERRO_CONTEUDO_HASH;
    }
    texto = orv::certlib::binarioParaHex(std::span<const std::uint8_t>(digest));
    // An empty hex result, for example from an empty digest, is also reported as an error.
    return texto.empty() ? status::ERRO_CONTEUDO_HASH : status::SUCESSO;
}

// ---- stores ------------------------------------------------------------------

bool Verifier::buscarCertificado(const std::string& hash) {
    // The hash must be exactly 40 hexadecimal digits to name a SHA-1 thumbprint.
    if (hash.size() != 40) return false;
    const auto sha1 = orv::crypt::sha1FromHex(hash);
    if (!sha1) return false;
    // Only MY and AddressBook are searched here, unlike verificarComLojas, which searches four
    // stores.
    for (const char* nome : {"MY", "AddressBook"}) {
        try {
            orv::crypt::StoreOpenOptions opcoes;
            opcoes.readOnly = true;
            opcoes.openExisting = true;
            auto store = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, nome, opcoes);
            if (store.findBySha1(*sha1)) return true;
        } catch (...) {
            // a store that cannot be opened holds nothing here
        }
    }
    return false;
}

// ---- time-stamp token --------------------------------------------------------

std::shared_ptr<CarimboTempo> Verifier::lerCarimboTempo(const SignedDataMessage& mensagem, std::size_t i) {
    // No token gives nullptr, whether the index is out of range, the attribute is absent or it has
    // no value.
    if (i >= mensagem.signerCount()) return nullptr;
    const orv::cms::SignerInfo& signatario = mensagem.signer(i);
    const orv::cms::Attribute* atributo = signatario.findUnsignedAttribute(OID_CARIMBO_TEMPO);
    if (!atributo || atributo->values.empty()) return nullptr;
    const orv::cms::Bytes& token = atributo->values.front();
    // The token's length must fit the 32-bit size that CarimboTempo takes.
    if (token.size() > UINT32_MAX) return nullptr;
    auto carimbo = std::make_shared<CarimboTempo>(token.data(), static_cast<std::uint32_t>(token.size()));
    // The imprint is checked only for a token that parsed with success and carries its info.
    if (carimbo->getStatus() == status::SUCESSO && carimbo->getInfo()) {
        // The token stamps the signer's signature value, digested with the
        // token's own algorithm.
        const std::string esperado =
            orv::certlib::calcularHash(orv::cms::view(signatario.signature()), carimbo->getInfo()->getAlgoritmo());
        carimbo->verificarImprint(esperado);
    }
    return carimbo;
}

// ---- opening -----------------------------------------------------------------

std::optional<SignedDataMessage> Verifier::abrirArquivo(const std::string& caminho, int* codigo) {
    // A large DER signature is decoded from its file, its content left there
    // and read in chunks when digested or written.
    if (auto direta = abrirArquivoDireto(caminho)) return direta;
    // The path for smaller or non-DER files: the whole file is read.
    std::vector<std::uint8_t> bytes = lerArquivoAssinatura(caminho);
    if (bytes.empty()) {
        struct stat st{};
        // Tells an empty regular file (ERRO_ARQUIVO_VAZIO) apart from one that could not be read
        // at all (ERRO_ARQUIVO).
        const bool vazio = ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
        *codigo = vazio ? status::ERRO_ARQUIVO_VAZIO : status::ERRO_ARQUIVO;
        return std::nullopt;
    }
    try {
        // The bytes are moved into decode, so the text attempt below has to read the file again.
        return SignedDataMessage::decode(std::move(bytes));
    } catch (const orv::cms::CmsError&) {
    }
    // Read again as text: Base64, bare or armoured, 8-bit or UTF-16 (with
    // or without a byte-order mark).
    bytes = lerArquivoAssinatura(caminho);
    std::vector<std::uint8_t> decodificados;
    try {
        // A text that fails to decode, or that decodes to nothing, gives ERRO_DECODIFICAR_CMS.
        decodificados = decodificarTextoAssinatura(bytes);
    } catch (const FalhaAssinatura&) {
        *codigo = status::ERRO_DECODIFICAR_CMS;
        return std::nullopt;
    }
    if (decodificados.empty()) {
        *codigo = status::ERRO_DECODIFICAR_CMS;
        return std::nullopt;
    }
    try {
        return SignedDataMessage::decode(std::move(decodificados));
    } catch (const orv::cms::CmsError&) {
        *codigo = status::ERRO_DECODIFICAR_CMS;
        return std::nullopt;
    }
}

std::optional<SignedDataMessage> Verifier::abrirArquivoDireto(const std::string& caminho) {
    // An empty path goes to the whole-file reading, which reports the error.
    if (caminho.empty()) return std::nullopt;
    // The same files the whole reading accepts: regular, within a signed
    // 32-bit length, opened without blocking so that a FIFO never hangs.
    const orv::os::OpenedFile f =
        orv::os::openRegularFile(caminho, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
    if (f.error != orv::os::FileReadError::None) return std::nullopt;
    std::uint8_t primeiro = 0;
    // Only a file of at least kLeituraDiretaDesde bytes whose first byte is 0x30 (a DER SEQUENCE)
    // is decoded in place. pread reads at offset 0 without moving the file position.
    if (f.size < static_cast<std::uint64_t>(kLeituraDiretaDesde) || ::pread(f.fd.get(), &primeiro, 1, 0) != 1 ||
        primeiro != 0x30)
        return std::nullopt;
    try {
        // A failed direct decode returns nothing, so abrirArquivo tries the other readings.
        return SignedDataMessage::decodeFile(caminho);
    } catch (const orv::cms::CmsError&) {
        return std::nullopt;
    }
}

int Verifier::isArquivoAssinadoDetached(const std::string& assinatura) {
    if (assinatura.empty()) return status::ERRO_ARQUIVO;
    int codigo = 0;
    // Does not call limpar, so the records of an earlier verification stay.
    auto mensagem = abrirArquivo(assinatura, &codigo);
    if (!mensagem) return codigo;
    // Any message with zero content bytes counts as detached, including an attached one whose
    // content is empty.
    return mensagem->contentSize() == 0 ? status::SUCESSO : status::ERRO_NAO_DESANEXADA;
}

// ---- verification ------------------------------------------------------------

int Verifier::verifiqueAssinaturaArquivo(const std::string& assinatura, const std::string& documento,
                                         int desanexada) {
    if (assinatura.empty()) return status::ERRO_ARQUIVO;
    // A detached verification needs the document's path.
    if (desanexada == kDesanexada && documento.empty()) return status::ERRO_ARQUIVO;
    return verifiqueArquivo(assinatura, documento, desanexada);
}

int Verifier::verifiqueArquivo(const std::string& assinatura, const std::string& documento, int desanexada) {
    limpar();
    int codigo = 0;
    auto mensagem = abrirArquivo(assinatura, &codigo);
    if (!mensagem) return codigo;
    return verificarMensagem(*mensagem, Origem::Arquivo, desanexada, documento);
}

int Verifier::verifiqueAssinaturaMem(const std::string& memoria, const std::string& documento, int desanexada) {
    // Empty input returns before limpar, so the earlier records stay.
    if (memoria.empty()) return status::ERRO_DADOS_VAZIOS;
    if (desanexada == kDesanexada && documento.empty()) return status::ERRO_DADOS_VAZIOS;
    limpar();

    std::vector<std::uint8_t> bytes;
    if (formatoDadosMemoria_ == 0) {
        if (orv::certlib::hexParaBinario(memoria, bytes) < 0) return status::ERRO_HEXADECIMAL;
    } else {
        bool invalido = false;
        bytes = orv::certlib::decodificarBase64(memoria, &invalido);
        if (invalido) return status::ERRO_BASE64;
    }
    std::optional<SignedDataMessage> mensagem;
    try {
        // A decode failure from memory gives ERRO_DECODIFICAR_MEMORIA, not the file path's
        // ERRO_DECODIFICAR_CMS.
        mensagem.emplace(SignedDataMessage::decode(std::move(bytes)));
    } catch (const orv::cms::CmsError&) {
        return status::ERRO_DECODIFICAR_MEMORIA;
    }
    return verificarMensagem(*mensagem, Origem::Memoria, desanexada, documento);
}

void Verifier::lerCamposAssinante(const SignedDataMessage& mensagem, std::size_t i, VerifierStatus& registro) {
    // The readers' statuses are ignored; a missing attribute just leaves its field empty.
    lerNomeDocumento(&mensagem, registro.nomeArquivo, i);
    lerDescricao(&mensagem, registro.descricao, i);
    lerDataAssinatura(&mensagem, registro.dataUTC, i);
    lerDataAssinaturaLocal(&mensagem, registro.dataCalculada, i);
    try {
        // Any exception while reading the token leaves the signer with no token, so temCarimbo is
        // 0.
        registro.carimbo = lerCarimboTempo(mensagem, i);
    } catch (...) {
        registro.carimbo.reset();
    }
    registro.temCarimbo = registro.carimbo ? 1 : 0;
}

int Verifier::verificarMensagem(const SignedDataMessage& mensagem, Origem origem, int desanexada,
                                const std::string& documento) {
    const bool separado = desanexada == kDesanexada;
    // An unsigned message is no verified one: a caller that loops over the
    // signers would otherwise read it as such.
    if (mensagem.signerCount() == 0) return status::ERRO_SEM_ASSINATURA;
    // A record is pushed for each signer before it is checked. The early returns (memory, document
    // file) leave only the records pushed so far.
    for (std::size_t i = 0; i < mensagem.signerCount(); ++i) {
        std::unique_ptr<VerifierStatus> novo;
        try {
            novo = std::make_unique<VerifierStatus>();
            assinaturas_.push_back(std::move(novo));
        } catch (const std::bad_alloc&) {
            return status::ERRO_MEMORIA;
        }
        VerifierStatus& registro = *assinaturas_.back();
        // Starts as success; each later step may overwrite it with a failure.
        registro.statusAssinatura = status::SUCESSO;

        lerCamposAssinante(mensagem, i, registro);

        try {
            SignerVerification v;
            CertificateContext daLoja;
            if (!separado) {
                // Each attached signer's record gets the same SHA-1 of the content; that call's
                // status is ignored.
                hashConteudo(&mensagem, registro.hashDocumentoOriginal);
                v = mensagem.verifySigner(i);
                if (v.status == VerifyStatus::SignerCertificateNotFound)
                    v = verificarComLojas(mensagem, i, nullptr, &daLoja);
                registro.statusAssinatura = statusVerificacao(v);
                // From memory, any failed verdict skips the certificate part. From a file, only a
                // bad signature skips it, and a file with empty content is marked
                // ERRO_DADOS_VAZIOS and skipped.
                if (origem == Origem::Memoria) {
                    if (!v.ok()) continue;
                } else {
                    if (registro.statusAssinatura == status::ERRO_ASSINATURA_INVALIDA) continue;
                    if (mensagem.contentSize() == 0) {
                        registro.statusAssinatura = status::ERRO_DADOS_VAZIOS;
                        continue;
                    }
                }
            } else {
                // The source is made anew for each signer, and a document that cannot be opened
                // ends the whole verification with ERRO_ARQUIVO.
                std::optional<orv::cms::ContentSource> fonte = documentoSeparado(origem == Origem::Memoria, documento);
                if (!fonte) return status::ERRO_ARQUIVO;
                try {
                    v = mensagem.verifySigner(i, *fonte);
                    if (v.status == VerifyStatus::SignerCertificateNotFound)
                        v = verificarComLojas(mensagem, i, &*fonte, &daLoja);
                    registro.statusAssinatura = statusVerificacao(v);
                } catch (const orv::cms::CmsError& e) {
                    // A read error or a content change while digesting ends the whole
                    // verification, for memory as well as for a file.
                    if (e.code() == orv::cms::CmsErrc::Io || e.code() == orv::cms::CmsErrc::ContentChanged)
                        return status::ERRO_ARQUIVO;
                    registro.statusAssinatura = status::ERRO_MENSAGEM;
                }
                if (registro.statusAssinatura == status::ERRO_ASSINATURA_INVALIDA) continue;
            }
            // Reached even when the verdict is a failure other than a bad signature, so the
            // certificate is still judged.
            parteCertificado(mensagem, i, v, registro, daLoja);
            // Only the first signer of an attached signature that verified with non-empty content
            // exposes that content to arquivo and arquivoTexto.
            if (i == 0 && !separado && v.ok() && mensagem.contentSize() > 0) registro.conteudo = mensagem.contentSource();
        } catch (const std::bad_alloc&) {
            registro.statusAssinatura = status::ERRO_MEMORIA;
        } catch (const orv::cms::CmsError& e) {
            // A CmsError outside the inner handler keeps an earlier failure status and overwrites
            // only success. For a detached file, an I/O or content-change error ends the whole
            // call.
            if (separado && origem == Origem::Arquivo &&
                (e.code() == orv::cms::CmsErrc::Io || e.code() == orv::cms::CmsErrc::ContentChanged))
                return status::ERRO_ARQUIVO;
            if (registro.statusAssinatura == status::SUCESSO) registro.statusAssinatura = status::ERRO_MENSAGEM;
        } catch (...) {
            // A fault in the certificate part leaves its statuses not evaluated (-2).
            if (registro.statusAssinatura == status::SUCESSO && registro.statusCertificado == -2)
                registro.statusAssinatura = status::ERRO_MENSAGEM;
        }
    }
    // Success means every signer was processed; each signer's outcome is in its own record.
    return status::SUCESSO;
}

void Verifier::parteCertificado(const SignedDataMessage& mensagem, std::size_t i, const SignerVerification& v,
                                VerifierStatus& registro, const CertificateContext& daLoja) {
    // The certificate shown and judged is the one whose key verified.
    CertificateContext contexto = daLoja;
    // The verdict's certificate index is used, and the message is searched only when the stores
    // gave no certificate either.
    std::optional<std::size_t> indice = v.certificateIndex;
    if (!indice && !contexto) indice = mensagem.findSignerCertificate(i);
    if (indice) {
        try {
            // A certificate that fails to decode leaves contexto as the store's certificate or
            // empty. bad_alloc goes on to verificarMensagem, which records ERRO_MEMORIA.
            contexto = CertificateContext::fromDer(mensagem.certificate(*indice));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
        }
    }
    // With no certificate, the certificate and chain statuses stay as they were.
    if (!contexto) return;

    std::unique_ptr<Certificate> certificado;
    try {
        certificado = std::make_unique<Certificate>(contexto);
    } catch (...) {
        registro.statusAssinatura = status::ERRO_MEMORIA;
        return;
    }

    const CarimboTempo* carimbo = registro.carimbo.get();
    // Only a valid token from a trusted authority moves the moment of judgement.
    const bool carimboValido = carimbo && carimbo->getStatus() == status::SUCESSO && !carimbo->getDataUTC().empty();
    // Certificate and chain are judged at the token's UTC time instead of now.
    if (carimboValido) certificado->setDataVerifica(carimbo->getDataUTC());

    // Every certificate in the message is offered as a possible CRL issuer.
    const std::vector<CertificateContext> emissores = certificadosDaMensagem(mensagem);
    // crls_ and certificados_ gain the message's lists and certificates again for each signer that
    // reaches this point.
    for (std::size_t j = 0; j < mensagem.crlCount(); ++j) {
        try {
            auto crl = std::make_unique<orv::certlib::OrvX509CRL>(mensagem.crl(j));
            certificado->setCRL(*crl, emissores);
            crls_.push_back(std::move(crl));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // a CRL that cannot be decoded is skipped
        }
    }
    for (const CertificateContext& c : emissores) certificados_.push_back(std::make_unique<Certificate>(c));

    registro.statusCertificado = certificado->status();
    // The path's elements are judged one by one only when the path verified (0).
    const int cadeia = certificado->verificarCadeiaCertificacao();
    registro.statusCadeia = cadeia;
    if (cadeia == 0) {
        for (int j = 0; j < certificado->getCountCadeiaCertificacao(); ++j) {
            // Each element is rebuilt from its hash, and elements that cannot be found are
            // skipped.
            Certificate elemento(certificado->getHashCadeiaCertificacao(static_cast<std::size_t>(j)),
                                 Certificate::TEXTO_HASH);
            if (!elemento.getContexto()) continue;
            if (carimboValido) elemento.setDataVerifica(carimbo->getDataUTC());
            // Every list carried is offered: the newest one that fits, of
            // these and of the store, decides.
            std::set<orv::crypt::Sha1Hash> oferecidas;
            // Lists are offered once each, by SHA-1, because crls_ can hold the same list more
            // than once.
            for (const auto& crl : crls_)
                if (oferecidas.insert(crl->getContexto().sha1()).second) elemento.setCRL(*crl, emissores);
            // A later element overwrites an earlier one's bit. For example, a revoked intermediate
            // (4) followed by an expired root (1) leaves 1.
            if (const auto bit = bitDoElemento(elemento.status())) registro.statusCadeia = *bit;
        }
    }

    registro.hash = Certificate::getHashContexto(contexto);
    // A certificate found in neither MY nor AddressBook is added to the user's AddressBook, so
    // later lookups find it there.
    if (!buscarCertificado(registro.hash)) {
        try {
            auto store = orv::crypt::CertificateStore::open(orv::crypt::StoreScope::CurrentUser, "AddressBook");
            store.add(contexto, orv::crypt::AddDisposition::New);
        } catch (...) {
            // nothing is reported when the certificate cannot be stored
        }
    }
}

}  // namespace orv::signing
