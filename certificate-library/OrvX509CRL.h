#pragma once
// OrvX509CRL: one X.509 certificate revocation list with the fields the
// system shows or tests: issuer name fields, this and next update, CRL
// number, authority key identifier, signature algorithm name and version.
//
// Built from encoded bytes, from a CRL context (a new context of the same
// bytes is made) or from a file (DER, PEM between the CRL marker lines, or
// bare Base64; see ArquivoCRL.h). No bytes make an empty object: it has no
// context and no fields; its text getters give empty texts, its pointer
// getters null and getVersao() -1.
//
// A CRL is trusted only once its signature verifies with its issuer's key:
// instalar() refuses a CRL whose issuer is not in the "CA" or "Root" stores
// or whose signature does not verify with it.
//
// Lookups may run on several threads at once (the serial index is built once,
// on the first lookup, under a once-flag); loading, moving and destroying an
// object are not to overlap with its use.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "certificate-library/DataCRL.h"
#include "certificate-library/EmissorCRL.h"
#include "certificate-library/ExtensoesCRL.h"
#include "certificate-library/OrvX509AlgoritmoAssinatura.h"
#include "certificate-library/OrvX509CRLCreateException.h"
#include "certificate-library/OrvX509CRLInstalarException.h"
#include "certificate-library/OrvX509FileTimeToSystemTimeException.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/ExtensionValues.h"

namespace orv::certlib {

class OrvX509CRL {
public:
    // One entry of the revoked list.
    struct EntradaRevogada {
        std::vector<std::uint8_t> numeroSerial;   // content bytes, most significant first
        DataCRL dataRevogacao;                     // UTC
        std::optional<int> motivo;                 // CRLReason code, nullopt when absent
        std::vector<orv::crypt::Extension> extensoes;  // entry extensions as encoded
    };

    // An empty object.
    OrvX509CRL();
    // From encoded (DER) bytes; no bytes make an empty object. Throws
    // OrvX509CRLCreateException when they are not one CRL whose every entry
    // reads (a list is read whole or refused; the same for every
    // constructor), and
    // OrvX509FileTimeToSystemTimeException for a date out of range.
    OrvX509CRL(const std::uint8_t* codificada, std::int32_t tamanho);
    explicit OrvX509CRL(std::span<const std::uint8_t> codificada);
    // From a context (not taken over: a new context of the same bytes is
    // made); an empty context makes an empty object. Same exceptions.
    explicit OrvX509CRL(const orv::crypt::CrlContext& contexto);
    // From a file: DER first, then Base64 text (armoured or bare). A missing
    // or empty file makes an empty object. Throws OrvX509CRLCreateException,
    // OrvX509FileTimeToSystemTimeException, and std::runtime_error
    // "Erro ao extraindo cabeçalho da lcr" for text holding "BEGIN" without
    // both CRL marker lines.
    explicit OrvX509CRL(const std::string& arquivo);

    ~OrvX509CRL();
    OrvX509CRL(const OrvX509CRL&) = delete;
    OrvX509CRL& operator=(const OrvX509CRL&) = delete;
    OrvX509CRL(OrvX509CRL&&) noexcept;
    OrvX509CRL& operator=(OrvX509CRL&&) noexcept;

    bool vazia() const;
    // The context (empty for an empty object).
    const orv::crypt::CrlContext& getContexto() const;
    // The encoded CRL (empty for an empty object).
    std::span<const std::uint8_t> getCodificada() const;

    // 0 for a version 1 CRL, 1 for version 2; -1 for an empty object.
    int getVersao() const;
    const EmissorCRL* getEmissor() const;
    std::string getEmissorCN() const;
    std::string getEmissorOU() const;
    std::string getEmissorO() const;
    std::string getEmissorL() const;
    std::string getEmissorS() const;
    std::string getEmissorC() const;
    std::string getEmissorE() const;
    // The name text: one "CN = value" style line per attribute.
    std::string getEmissorNome() const;
    std::string getAlgoritmoAssinatura() const;
    const OrvX509AlgoritmoAssinatura* getAlgoritmo() const;
    // thisUpdate; null for an empty object.
    const DataCRL* getDataInicio() const;
    // nextUpdate (a CRL without one gives 01/01/1601 00:00:00); null when empty.
    const DataCRL* getDataTermino() const;
    // The CRL number extension, or null when the CRL has none.
    const OrvX509CrlNumber* getNumeroLista() const;
    const OrvX509AuthorityKeyIdentifier* getAuthorityKeyIdentifier() const;
    const ExtensoesCRL* getExtensoes() const;

    // "dd/mm/yyyy HH:MM:SS" in UTC (DataCRL::formatar).
    static std::string formatarData(const DataCRL& data);

    // The CRL's signature verifies with `emissor`'s key and its issuer name
    // equals `emissor`'s subject. False for an empty object.
    bool isAssinadaPor(const orv::crypt::CertificateContext& emissor) const;

    // The entry for a serial number (content bytes, most significant first;
    // leading zero bytes are ignored), nullopt when not listed. The serials
    // are sorted once, on the first call, so every lookup is a binary search.
    // Every entry was read when the object was made (a list with one that
    // does not read makes no object), so a lookup never fails; should one
    // fail all the same, it throws orv::crypt::CryptError rather than
    // answering "not listed".
    std::optional<EntradaRevogada> buscarRevogacao(std::span<const std::uint8_t> numeroSerial) const;
    // The same for a certificate's serial number (the issuer is not compared).
    std::optional<EntradaRevogada> buscarRevogacao(const orv::crypt::CertificateContext& certificado) const;
    std::size_t getQuantidadeRevogados() const;

    // Adds the CRL to the current user's "CA" store, replacing an older CRL of
    // the same issuer. An empty object does nothing. The issuer certificate
    // is looked up in "CA" and "Root" and the signature checked first. Throws
    // OrvX509CRLInstalarException: "CRL já existe no repositório"
    // (CRYPT_E_EXISTS) when the store holds a CRL of that issuer as new or
    // newer; "Codificação da LCR com problemas" (E_INVALIDARG) for a refused
    // encoding; "Erro ao instalar LCR" for any other failure, a missing
    // issuer or a signature that does not verify included.
    void instalar() const;

    // Writes the CRL into the private temporary folder as "<issuer CN>.crl"
    // (the O when the CN is empty; only a safe last component of it) and opens
    // it with the desktop's handler. The file is created anew, exclusively,
    // never through a link. An empty object writes and opens nothing; the
    // outcome is not reported.
    void visualizar() const;
    // The same with the opener given (tests); gives the path written, or an
    // empty text when nothing was written.
    std::string visualizar(const std::function<bool(const std::string&)>& abrir) const;

    struct Dados;

private:
    void carregar(orv::crypt::CrlContext contexto);
    std::unique_ptr<Dados> d_;
};

}  // namespace orv::certlib
