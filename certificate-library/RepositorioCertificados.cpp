/*
 * Opens one system store when the engine is built and adds certificates to it, or to the current
 * user's store that a bundle record names. Each add first turns its input into DER bytes from
 * hexadecimal, a file or Base64. It then calls adicionarCertificadoDer, which turns any exception
 * other than a memory one into a plain failure. std::bad_alloc passes through the inner catches so
 * that the outer handler of each public add can return -1. adicionarDoArquivo splits the file with
 * lerPacoteCertificados and sends each record through adicionarNoArmazenamento, which opens its
 * own store for every record.
 */
#include "certificate-library/RepositorioCertificados.h"

#include <new>
#include <vector>

#include "certificate-library/Codificacao.h"
#include "certificate-library/LeituraArquivo.h"
#include "certificate-library/PacoteCertificados.h"
#include "platform/crypt/CryptError.h"

namespace orv::certlib {

namespace crypt = orv::crypt;

namespace {

constexpr int OK = 1;
constexpr int ERRO_MEMORIA = -1;
constexpr int ERRO_ABRIR_ARMAZENAMENTO = -201;
constexpr int ERRO_ARQUIVO = -401;
constexpr int ERRO_CAMINHO_OU_REGISTRO = -402;
constexpr int ERRO_HEX = -801;
constexpr int ERRO_BASE64 = -804;
constexpr int ERRO_ADICIONAR = -1001;
constexpr int ERRO_PALAVRA = -1101;

constexpr std::uint32_t MASCARA_LOCALIZACAO = 0x00FF0000;

// Hexadecimal certificate text to the bytes handed to the store: the first
// length / 2 of them, zero-filled when the text converts to fewer (blanks in
// it). nullopt for a conversion of 0 bytes or fewer.
std::optional<std::vector<std::uint8_t>> bytesDoHex(const std::string& texto) {
    std::vector<std::uint8_t> bytes;
    if (hexParaBinario(texto, bytes) <= 0) return std::nullopt;
    // The size comes from the text length, not from the converted count. A 6- or 7-character text
    // gives 3 bytes, and zeros fill any byte the conversion did not produce.
    bytes.resize(texto.size() / 2, 0);
    return bytes;
}

// 1, or -1001 when the bytes are not one certificate or the store refuses
// them (a refused "Root" confirmation included).
int adicionarCodificado(crypt::CertificateStore& loja, const std::vector<std::uint8_t>& der) {
    return adicionarCertificadoDer(loja, der) ? OK : ERRO_ADICIONAR;
}

}  // namespace

std::optional<crypt::StoreScope> escopoDaLocalizacao(std::uint32_t localizacao) {
    // The mask keeps bits 16-23 and drops the open-existing and read-only flags. So 0x00018000
    // gives 0x00010000, the current user's scope.
    switch (localizacao & MASCARA_LOCALIZACAO) {
    case CERT_SYSTEM_STORE_CURRENT_USER: return crypt::StoreScope::CurrentUser;
    case CERT_SYSTEM_STORE_LOCAL_MACHINE: return crypt::StoreScope::LocalMachine;
    default: return std::nullopt;
    }
}

bool adicionarCertificadoDer(crypt::CertificateStore& loja, const std::vector<std::uint8_t>& der) {
    // A bad encoding and a store refusal both arrive as exceptions and become false. Only
    // std::bad_alloc is rethrown, so that callers can report -1.
    try {
        loja.add(crypt::CertificateContext::fromDer(der), crypt::AddDisposition::Always);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

RepositorioCertificados::RepositorioCertificados(const std::string& nome, std::uint32_t localizacao)
    : nome_(nome), localizacao_(localizacao) {
    const std::optional<crypt::StoreScope> escopo = escopoDaLocalizacao(localizacao);
    // armazenamento_ stays empty, so every later add returns -201 and no default scope is opened.
    if (!escopo) return;  // a location we do not keep: no store
    crypt::StoreOpenOptions opcoes;
    // A read-only store still opens, and its adds then fail as store refusals (-1001).
    opcoes.readOnly = (localizacao & CERT_STORE_READONLY_FLAG) != 0;
    opcoes.openExisting = (localizacao & CERT_STORE_OPEN_EXISTING_FLAG) != 0;
    try {
        // The name is validated by the store: "/", "\\" and ".." are refused.
        armazenamento_ = crypt::CertificateStore::open(*escopo, nome, opcoes);
    } catch (const std::exception&) {
        // Any open failure, memory included, is absorbed here; the engine is still built and
        // reports -201 on each add.
        armazenamento_.reset();
    }
}

RepositorioCertificados::~RepositorioCertificados() = default;

const crypt::CertificateStore* RepositorioCertificados::getArmazenamento() const {
    // The pointer is into the optional member, so it is valid only while this engine lives.
    return armazenamento_ ? &*armazenamento_ : nullptr;
}

int RepositorioCertificados::adicionar(const std::string& texto, int tipo) {
    try {
        // The store is checked first, so a missing store gives -201 even for empty text or an
        // unknown tipo.
        if (!armazenamento_) return ERRO_ABRIR_ARMAZENAMENTO;
        if (texto.empty()) return ERRO_ADICIONAR;
        std::vector<std::uint8_t> der;
        switch (tipo) {
        case ADICIONAR_HEXADECIMAL: {
            auto bytes = bytesDoHex(texto);
            if (!bytes) return ERRO_HEX;
            der = std::move(*bytes);
            break;
        }
        case ADICIONAR_ARQUIVO: {
            // A file that cannot be opened or sized gives -401; its bytes are handed on as DER
            // without conversion.
            auto bytes = interno::lerArquivoInteiro(texto);
            if (!bytes) return ERRO_ARQUIVO;
            der = std::move(*bytes);
            break;
        }
        case ADICIONAR_BASE64:
            // Only an empty decode counts as a Base64 error; bytes that are not a certificate show
            // up later as -1001.
            der = decodificarBase64(texto);
            if (der.empty()) return ERRO_BASE64;
            break;
        // An unknown tipo is refused with -1001, not with a code of its own.
        default:
            return ERRO_ADICIONAR;
        }
        return adicionarCodificado(*armazenamento_, der);
    } catch (const std::bad_alloc&) {
        // This also catches a bad_alloc rethrown by adicionarCertificadoDer.
        return ERRO_MEMORIA;
    }
}

int RepositorioCertificados::adicionarNoArmazenamento(const std::string& certificadoHex, const std::string& palavra) {
    try {
        // Both empty checks come before the word lookup, so an empty word gives -1001, not -1101.
        if (certificadoHex.empty() || palavra.empty()) return ERRO_ADICIONAR;
        const std::string nome = armazenamentoDaPalavra(palavra);
        if (nome.empty()) return ERRO_PALAVRA;
        std::optional<crypt::CertificateStore> loja;
        try {
            // The scope is always the current user's, whatever the engine's own location, and the
            // store is opened anew on each call.
            loja = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, nome);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // Only open failures other than memory become -201; std::bad_alloc goes to the outer
            // handler (-1).
            return ERRO_ABRIR_ARMAZENAMENTO;
        }
        // The hexadecimal text is converted only after the store opens, so a bad word or an
        // unopenable store is reported before bad certificate text.
        auto bytes = bytesDoHex(certificadoHex);
        if (!bytes) return ERRO_HEX;
        return adicionarCodificado(*loja, *bytes);
    } catch (const std::bad_alloc&) {
        return ERRO_MEMORIA;
    }
}

int RepositorioCertificados::adicionarDoArquivo(const std::string& caminho) {
    try {
        // An empty path gives -402, not -401.
        if (caminho.empty()) return ERRO_CAMINHO_OU_REGISTRO;
        auto bytes = interno::lerArquivoInteiro(caminho);
        if (!bytes) return ERRO_ARQUIVO;
        // The file is read as text: it ends at its first zero byte.
        std::string_view texto(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        // find gives npos when the text has no zero byte, and substr then keeps the whole text.
        texto = texto.substr(0, texto.find('\0'));
        const LeituraPacote leitura = lerPacoteCertificados(texto);
        for (const auto& registro : leitura.registros) {
            // Each record's word picks its store; this engine's own store and location take no
            // part.
            const int r = adicionarNoArmazenamento(registro.certificadoHex, registro.palavra);
            // Example: records "root", "ca", then an unknown word: the first two stay added and
            // the call returns -1101.
            if (r != OK) return r;
        }
        // An unclosed last record has already been added above; only then does the missing ">"
        // turn success into -402.
        return leitura.ultimoNaoFechado ? ERRO_CAMINHO_OU_REGISTRO : OK;
    } catch (const std::bad_alloc&) {
        return ERRO_MEMORIA;
    }
}

}  // namespace orv::certlib
