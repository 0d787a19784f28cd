#pragma once
// RepositorioCertificados: the store engine behind the Repositorio COM class.
// It opens one system store and adds certificates to it, from a file, from
// hexadecimal or Base64 text, or from a bundle file whose records each name
// the store their certificate goes to.
//
// Store names are checked so that a store can never lie outside the store
// root: a name with "/", "\\" or ".." cannot be opened (-201). Adding to a
// "Root" store goes through the trust gate and is refused without a
// registered confirmation (-1001). Every add is whole or nothing: the store
// writes each certificate to a temporary file and renames it into place.
//
// Status codes: 1 success; -1 memory; -201 the store cannot be opened (or the
// engine holds none); -401 a file cannot be opened or sized; -402 no bundle
// path, or a bundle record not closed by ">"; -801 invalid hexadecimal text;
// -804 Base64 text that gives no bytes; -1001 no certificate text, or the
// store refuses the certificate; -1101 a bundle store word other than "root",
// "ca" and "normal".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypt/CertificateStore.h"

namespace orv::certlib {

// System-store location flags, numbered as CryptoAPI numbers them. The
// location sits in bits 16-23; the two flags below may be combined with it.
inline constexpr std::uint32_t CERT_SYSTEM_STORE_CURRENT_USER = 0x00010000;
inline constexpr std::uint32_t CERT_SYSTEM_STORE_LOCAL_MACHINE = 0x00020000;
inline constexpr std::uint32_t CERT_STORE_OPEN_EXISTING_FLAG = 0x00004000;
inline constexpr std::uint32_t CERT_STORE_READONLY_FLAG = 0x00008000;

// The store scope of a location word (its bits 16-23): the current user's or
// the local machine's stores; nullopt for any other location, which opens
// no store.
std::optional<orv::crypt::StoreScope> escopoDaLocalizacao(std::uint32_t localizacao);

// CertAddEncodedCertificateToStore with "add always": whether `der` was
// added; false when the bytes are not exactly one certificate or the store
// refuses it (read-only, file system, or a "Root" add without the user's
// confirmation). Throws std::bad_alloc only.
bool adicionarCertificadoDer(orv::crypt::CertificateStore& loja, const std::vector<std::uint8_t>& der);

// Kinds of text RepositorioCertificados::adicionar takes.
enum TipoAdicao : int {
    ADICIONAR_ARQUIVO = 0,      // path of a certificate file (DER)
    ADICIONAR_HEXADECIMAL = 1,  // DER as hexadecimal text
    ADICIONAR_BASE64 = 2,       // DER as Base64 text
};

class RepositorioCertificados {
public:
    // Opens the store `nome` at the location in `localizacao` (current user or
    // local machine; any other location opens nothing). A store that cannot
    // be opened leaves the engine without one; every add then gives -201.
    RepositorioCertificados(const std::string& nome, std::uint32_t localizacao);
    ~RepositorioCertificados();
    RepositorioCertificados(const RepositorioCertificados&) = delete;
    RepositorioCertificados& operator=(const RepositorioCertificados&) = delete;

    const std::string& getNome() const { return nome_; }
    std::uint32_t getLocalizacao() const { return localizacao_; }
    bool isAberto() const { return armazenamento_.has_value(); }
    // The open store, for the class that enumerates it; null when none.
    const orv::crypt::CertificateStore* getArmazenamento() const;

    // Adds one certificate given as a file path, hexadecimal or Base64 text
    // (TipoAdicao); the same certificate added twice is kept once and both
    // adds succeed. 1, -1, -201, -401, -801, -804, -1001.
    int adicionar(const std::string& texto, int tipo);

    // Adds every record of a bundle file, in order; the first record that
    // fails ends the reading with its code, the records before it staying
    // added. A file without records gives 1. 1, -1, -201, -401, -402, -801,
    // -1001, -1101.
    int adicionarDoArquivo(const std::string& caminho);

    // Adds the certificate in hexadecimal text to the current user's store
    // named by `palavra` ("root", "ca", "normal"). 1, -1, -201, -801, -1001,
    // -1101.
    static int adicionarNoArmazenamento(const std::string& certificadoHex, const std::string& palavra);

private:
    std::string nome_;
    std::uint32_t localizacao_;
    std::optional<orv::crypt::CertificateStore> armazenamento_;
};

}  // namespace orv::certlib
