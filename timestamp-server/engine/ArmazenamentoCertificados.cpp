#include "timestamp-server/engine/ArmazenamentoCertificados.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "certificate-library/Codificacao.h"
#include "certificate-library/RepositorioCertificados.h"
#include "platform/com/Bstr.h"
#include "platform/crypt/CryptError.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "platform/os/RegularFile.h"

namespace orv::tspk::com {

namespace crypt = orv::crypt;
namespace certlib = orv::certlib;

namespace {

using C = CodigosTSPK;
constexpr int OK = 1;

// Reads the whole file at `caminho` into `saida`: 1, or -50018 when it is
// not a regular file of at most `limite` bytes that reads whole
// (platform/os RegularFile.h: a FIFO or a device is refused at once).
int lerArquivo(const std::string& caminho, std::size_t limite, std::vector<std::uint8_t>& saida) {
    auto arquivo = orv::os::readRegularFile(caminho, limite);
    if (!arquivo.ok()) {
        saida.clear();
        return C::ARQUIVO_NAO_ABRE;
    }
    saida = std::move(arquivo.bytes);
    return OK;
}

bool digitoHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Hexadecimal DER to bytes: only an even number of hexadecimal digits is
// accepted (a lone digit, a blank or any other character makes the text no
// certificate), and the bytes are exactly half the digits, so nothing is
// ever read or written beyond the text or the buffer. nullopt for a text
// that is not hexadecimal. May throw std::bad_alloc and std::length_error.
std::optional<std::vector<std::uint8_t>> derDoHex(std::string_view texto) {
    if (texto.size() % 2 != 0) return std::nullopt;
    // No certificate is larger than the store layer accepts: a longer text
    // is refused before anything is allocated for it.
    if (texto.size() / 2 > crypt::CertificateContext::MaxEncodedSize) return std::nullopt;
    for (const char c : texto)
        if (!digitoHex(c)) return std::nullopt;
    std::vector<std::uint8_t> der;
    der.reserve(texto.size() / 2);
    if (certlib::hexParaBinario(texto, der) != static_cast<int>(texto.size() / 2)) return std::nullopt;
    return der;
}

// CertAddEncodedCertificateToStore with "add always": 1, or -50502 when the
// bytes are not exactly one certificate or the store refuses it (read-only,
// file system, or a "Root" add without the user's confirmation).
int adicionarCodificado(crypt::CertificateStore& loja, const std::vector<std::uint8_t>& der) {
    return certlib::adicionarCertificadoDer(loja, der) ? OK : C::CERTIFICADO_NAO_ADICIONADO;
}

}  // namespace

bool ArmazenamentoCertificados::nomeAceito(std::string_view nome) {
    try {
        if (nome.size() > kMaxNomeLargo * 4) return false;  // more UTF-16 units than that, surely
        if (orv::com::utf16FromUtf8(nome).size() > kMaxNomeLargo) return false;
        return crypt::CertificateStore::isValidName(nome);
    } catch (...) {
        return false;
    }
}

ArmazenamentoCertificados::ArmazenamentoCertificados(const std::string& nome, std::uint32_t localizacao)
    : nome_(nome), localizacao_(localizacao) {
    const std::optional<crypt::StoreScope> escopo = certlib::escopoDaLocalizacao(localizacao);
    if (!escopo) return;
    try {
        // Opened (and made, when missing) as CertOpenStore opens a system
        // store; the store layer refuses names that would leave its root.
        armazenamento_ = crypt::CertificateStore::open(*escopo, nome_);
    } catch (...) {
        armazenamento_.reset();
    }
}

ArmazenamentoCertificados::~ArmazenamentoCertificados() = default;

std::vector<std::string> ArmazenamentoCertificados::listarHashes() const {
    std::vector<std::string> hashes;
    if (!armazenamento_) return hashes;
    std::vector<crypt::CertificateContext> certificados;
    try {
        certificados = armazenamento_->certificates();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return hashes;  // a store that cannot be read lists nothing
    }
    hashes.reserve(certificados.size());
    for (const auto& certificado : certificados) {
        try {
            hashes.push_back(certlib::binarioParaHex(certificado.sha1()));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // A certificate whose thumbprint cannot be read is skipped.
        }
    }
    return hashes;
}

int ArmazenamentoCertificados::adicionar(const std::string& certificado, int flag) {
    try {
        if (!armazenamento_) return C::REPOSITORIO_MY_NAO_ABRE;
        std::vector<std::uint8_t> der;
        switch (flag) {
        case ADICIONAR_HEXADECIMAL: {
            auto bytes = derDoHex(certificado);
            if (!bytes) return C::CERTIFICADO_NAO_ADICIONADO;
            der = std::move(*bytes);
            break;
        }
        case ADICIONAR_ARQUIVO: {
            const int lido = lerArquivo(certificado, kLimiteArquivoDer, der);
            if (lido != OK) return lido;
            break;
        }
        default:
            // No other kind of text: it is never taken as a memory block.
            return C::CERTIFICADO_NAO_ADICIONADO;
        }
        return adicionarCodificado(*armazenamento_, der);
    } catch (const std::bad_alloc&) {
        return C::SEM_MEMORIA;
    } catch (...) {
        return C::CERTIFICADO_NAO_ADICIONADO;
    }
}

std::optional<std::string> ArmazenamentoCertificados::armazenamentoDaPalavra(std::string_view palavra) {
    std::string nome = certlib::armazenamentoDaPalavra(palavra, kPalavrasRepositorio);
    if (nome.empty()) return std::nullopt;
    return nome;
}

int ArmazenamentoCertificados::adicionarNoArmazenamentoNomeado(std::string_view certificadoHex,
                                                                std::string_view palavra) {
    try {
        const auto nome = armazenamentoDaPalavra(palavra);
        if (!nome) return C::PALAVRA_REPOSITORIO_INVALIDA;
        std::optional<crypt::CertificateStore> loja;
        try {
            loja = crypt::CertificateStore::open(crypt::StoreScope::CurrentUser, *nome);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return C::CERTIFICADO_NAO_ADICIONADO;
        }
        std::optional<std::vector<std::uint8_t>> der;
        try {
            der = derDoHex(certificadoHex);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return C::NAO_HEXADECIMAL;
        }
        if (!der) return C::CERTIFICADO_NAO_ADICIONADO;
        return adicionarCodificado(*loja, *der);
    } catch (const std::bad_alloc&) {
        return C::SEM_MEMORIA;
    } catch (...) {
        return C::CERTIFICADO_NAO_ADICIONADO;
    }
}

int ArmazenamentoCertificados::adicionarDoArquivo(const std::string& caminho) {
    try {
        std::vector<std::uint8_t> bytes;
        const int lido = lerArquivo(caminho, kLimiteArquivoRegistros, bytes);
        if (lido != OK) return lido;
        // A text file: it ends at its first zero byte.
        std::string_view texto(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        texto = texto.substr(0, texto.find('\0'));

        const certlib::LeituraPacote leitura = certlib::lerPacoteCertificados(texto);
        for (const auto& registro : leitura.registros) {
            const int r = adicionarNoArmazenamentoNomeado(registro.certificadoHex, registro.palavra);
            if (r != OK) return r;
        }
        return leitura.ultimoNaoFechado ? C::REGISTRO_NAO_FECHADO : OK;
    } catch (const std::bad_alloc&) {
        return C::SEM_MEMORIA;
    } catch (...) {
        return C::ARQUIVO_NAO_ABRE;
    }
}

}  // namespace orv::tspk::com
