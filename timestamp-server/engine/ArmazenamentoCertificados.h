#pragma once
// ArmazenamentoCertificados: the store engine behind OrvTSPKCom's class
// Repositorio. It opens one system store, lists the thumbprints of its
// certificates and adds certificates to it (DER as hexadecimal text or as a
// file); and it adds the certificates of a record file, each to the current
// user's store its record names.
//
// Record file (text): records begin at "<"; after it the next three texts
// between "<" and ">" are the store word ("root" -> "Root", "ca" -> "CA",
// "normal" -> "MY", compared exactly), a text that is not used and the DER as
// hexadecimal digits; CR and LF inside a field are dropped. The record ends
// at the next ">". Text between fields and between records is ignored. The
// file is read up to its first zero byte.
//
// Safety rules the engine keeps whatever it is given:
// - store names are checked by the store layer (no "/", "\\" or ".."), so a
//   store can never lie outside the store root;
// - hexadecimal text must be an even number of hexadecimal digits and is
//   decoded into a buffer of exactly its size;
// - only regular files are read, opened without blocking, and never beyond
//   a size cap (kLimiteArquivoDer, kLimiteArquivoRegistros);
// - adding a certificate to "Root" asks the trust gate of the store layer; a
//   record file or a caller can never make a root trusted silently.
//
// Results: 1 success, else a code of CodigosTSPK (-50018, -50101, -50115,
// -50501, -50502, -50503, -50504). No method throws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "certificate-library/PacoteCertificados.h"
#include "platform/crypt/CertificateStore.h"

namespace orv::tspk::com {

class ArmazenamentoCertificados {
public:
    // Kinds of text adicionar takes (its __FLAG).
    static constexpr int ADICIONAR_ARQUIVO = 0;      // path of a DER file
    static constexpr int ADICIONAR_HEXADECIMAL = 1;  // DER as hexadecimal text

    // Store names are kept in 100 wide characters; a longer name is refused.
    static constexpr std::size_t kMaxNomeLargo = 100;
    // A certificate file larger than a certificate can be is not read.
    static constexpr std::size_t kLimiteArquivoDer = orv::crypt::CertificateContext::MaxEncodedSize;
    // Record files: generous for any set of certificates, bounded so that a
    // wrong path (a disk image, a log) is refused instead of read whole.
    static constexpr std::size_t kLimiteArquivoRegistros = 64u << 20;

    // True when `nome` (UTF-8) can name a store here: at most kMaxNomeLargo
    // UTF-16 units and accepted by the store layer (not empty, no "/", "\\",
    // "..", NUL or control character).
    static bool nomeAceito(std::string_view nome);

    // Opens the system store `nome` at `localizacao`
    // (certlib::CERT_SYSTEM_STORE_CURRENT_USER or _LOCAL_MACHINE). A store
    // that cannot be opened, or any other location, leaves the engine without
    // one: adicionar then gives -50501.
    ArmazenamentoCertificados(const std::string& nome, std::uint32_t localizacao);
    ~ArmazenamentoCertificados();
    ArmazenamentoCertificados(const ArmazenamentoCertificados&) = delete;
    ArmazenamentoCertificados& operator=(const ArmazenamentoCertificados&) = delete;

    const std::string& getNome() const { return nome_; }
    std::uint32_t getLocalizacao() const { return localizacao_; }
    bool isAberto() const { return armazenamento_.has_value(); }

    // The SHA-1 thumbprint of every certificate of the store, 40 upper-case
    // hexadecimal digits each, in the store's order. Empty without a store.
    // Throws only std::bad_alloc.
    std::vector<std::string> listarHashes() const;

    // Adds one certificate to this engine's store ("add always"): __FLAG 1
    // hexadecimal DER, __FLAG 0 the path of a DER file. 1; -50501 no store;
    // -50018 the file cannot be opened, is not a regular file, or is larger
    // than kLimiteArquivoDer; -50502 any other __FLAG, text that is not
    // hexadecimal, bytes that are not one certificate, or a store refusal
    // (a "Root" add the trust gate did not confirm among them); -50101 memory.
    int adicionar(const std::string& certificado, int flag);

    // Adds the certificate of every record of the file at `caminho`, in
    // order, each to the current user's store of its record; the first
    // failure ends the reading with its code, the records before it staying
    // added. A file without "<" gives 1. -50018, -50101, -50115, -50502,
    // -50503, -50504.
    static int adicionarDoArquivo(const std::string& caminho);

    // Adds the certificate in hexadecimal DER to the current user's store the
    // word names. 1, -50504 (word), -50502, -50115, -50101.
    static int adicionarNoArmazenamentoNomeado(std::string_view certificadoHex, std::string_view palavra);

    // This server's store words: "normal" certificates go to "MY" here (the
    // certificate library puts them in "AddressBook").
    static constexpr orv::certlib::PalavraArmazenamento kPalavrasRepositorio[] = {
        {"root", "Root"}, {"ca", "CA"}, {"normal", "MY"}};

    // The store name of a record's store word; nullopt for any other word.
    static std::optional<std::string> armazenamentoDaPalavra(std::string_view palavra);

private:
    std::string nome_;
    std::uint32_t localizacao_;
    std::optional<orv::crypt::CertificateStore> armazenamento_;
};

}  // namespace orv::tspk::com
