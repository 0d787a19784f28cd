#pragma once
// Recibo: one response of a time-stamping authority, taken apart and checked.
//
// A TimeStampResp (output kinds 0 and 1) is read as DER, every length bounded
// by the bytes held: the PKIStatusInfo gives the status; a refusal becomes
// the code of its failure information, which is understood both in RFC 3161
// form (a BIT STRING with the failure's bit set, with or without a status
// text) and in the form some authorities of the private arc write (the failure
// number as one or two ASCII digits after the unused-bits byte). A granted
// response must carry a token: a CMS SignedData whose first signer verifies
// with a certificate carried inside it; its content, the TSTInfo, is walked
// field by field. When the engine asks for it, the signer certificate must
// carry the time-stamping extended key usage.
//
// Bytes that are not one DER element of their own length are the fixed-layout
// form (8200 bytes, a detached CMS signature over the fields); anything
// shorter is malformed, and a refusal in that form is a refusal code.
//
// For output kind 2 the bytes are the authority's detached CMS signature of
// the document, which is checked against the document's bytes; an authority
// that refuses answers a TimeStampResp instead, and its refusal is reported
// as that refusal.
//
// The nonce of a TSTInfo is optional and may be up to 20 bytes long: a
// stored token has no request to compare with. The engine requires, for a
// response to a request of its own, that the nonce be there and equal its own.
//
// No chain, validity or revocation check of the signer is made here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "certificate-library/Certificate.h"
#include "platform/cms/ContentSource.h"
#include "platform/cms/SignedDataMessage.h"
#include "timestamp-server/engine/RespostaRecibo.h"

namespace orv::tspk {

class Recibo {
public:
    // Size of the fixed-layout response.
    static constexpr std::size_t TAMANHO_FORMATO_FIXO = 8200;
    static constexpr std::size_t TAMANHO_MAXIMO_ASSINATURA_FIXA = 8000;
    static constexpr const char* OID_USO_CARIMBO = "1.3.6.1.5.5.7.3.8";
    // The longest nonce taken (openssl ts -query writes 8 random bytes, 9
    // with a sign byte; RFC 3161 sets no bound, 160 bits is ample).
    static constexpr std::size_t TAMANHO_MAXIMO_NONCE = 20;
    // The longest serial number taken, in significant bytes (a leading zero
    // sign byte is not counted): 160 bits, what RFC 3161 authorities write.
    // It is kept and shown whole.
    static constexpr std::size_t TAMANHO_MAXIMO_SERIAL = 20;
    static constexpr const char* OID_EXTENSAO_PRIVADA_220 = "1.3.6.1.4.1.13579.2.2.0";
    static constexpr const char* OID_EXTENSAO_PRIVADA_221 = "1.3.6.1.4.1.13579.2.2.1";

    // `verificaUsoCarimbo` non-zero: the signer must carry id-kp-timeStamping.
    explicit Recibo(std::int32_t verificaUsoCarimbo);
    ~Recibo();
    Recibo(const Recibo&) = delete;
    Recibo& operator=(const Recibo&) = delete;

    // Checks `resposta`. With `respostaCompleta` (kinds 0 and 1) a whole
    // TimeStampResp or the fixed-layout form; without it (kind 2) a detached
    // CMS signature of `documento`. Gives 50001, 50002 (granted with
    // modifications), a refusal code (-50305 .. -50312), or -50101 .. -50108,
    // -50401, -50416 .. -50417, -50437 .. -50439. Never reads outside
    // `resposta`; never throws.
    int verificar(std::span<const std::uint8_t> resposta, int tipoSaida, std::span<const std::uint8_t> documento,
                  bool respostaCompleta);
    // The detached form (kind 2) against a document streamed from `documento`
    // (a file, read in small chunks whatever its size).
    int verificarDestacada(std::span<const std::uint8_t> resposta, const orv::cms::ContentSource& documento);

    // The authority's answer to a request for a detached signature, checked
    // against the digest that was sent (there is no document at hand): a
    // CMS SignedData without content whose first signer verifies with a
    // certificate carried inside it and whose message-digest attribute is
    // `hash`. A refusal in TimeStampResp form gives its refusal code.
    // 50001, -50101, -50103, -50106 (the signature fails), -50401, -50417
    // (usage check on), -50438 (not such a signature), -50305 .. -50312.
    // Never throws.
    int verificarDestacadaPorHash(std::span<const std::uint8_t> resposta, std::span<const std::uint8_t> hash);

    // The TSTInfo walk over the kept TSTInfo bytes: 50001, -50102, -50103,
    // -50104, -50107, -50108.
    int decodificar();
    // The same walk over any bytes, into `info` (its other fields untouched).
    static int decodificarTstInfo(std::span<const std::uint8_t> tstInfo, InfoRecibo& info);

    // 50001 when `certificado` carries the time-stamping usage; -50401 without
    // a certificate; -50416 when its extended key usage cannot be read; -50417
    // when it has none or lacks time-stamping.
    static int verificarUsoCarimbo(const orv::certlib::Certificate* certificado);

    std::int32_t verificaUsoCarimbo() const { return verificaUsoCarimbo_; }
    const RespostaRecibo& resposta() const { return resposta_; }
    // The authority's certificate, when a signature was verified.
    const orv::certlib::Certificate* certificado() const { return certificado_.get(); }
    std::int32_t getStatus() const { return resposta_.status.status; }
    std::int32_t getFalha() const { return resposta_.status.falha; }

private:
    int verificarInterno(std::span<const std::uint8_t> resposta, int tipoSaida,
                         std::span<const std::uint8_t> documento, bool respostaCompleta);
    int lerStatus(std::span<const std::uint8_t> conteudoStatus);
    // When the bytes are a TimeStampResp where a detached signature was
    // expected: its refusal code, or -50106 for a granted one; 0 otherwise.
    int recusaEmLugarDaAssinatura(std::span<const std::uint8_t> resposta);
    int verificarDestacadaInterno(std::span<const std::uint8_t> resposta, std::span<const std::uint8_t> hash);
    int guardarCertificado(const orv::cms::SignedDataMessage& mensagem, std::size_t indice);
    int verificarTokenCMS(int tipoSaida, std::span<const std::uint8_t> documento);
    int lerVersaoToken();
    int verificarRespostaLegada(std::span<const std::uint8_t> resposta);
    void lerCamposLegados(std::span<const std::uint8_t> resposta);

    std::int32_t verificaUsoCarimbo_;
    const orv::cms::ContentSource* fonteDocumento_ = nullptr;  // set only during verificarDestacada
    std::unique_ptr<orv::certlib::Certificate> certificado_;
    RespostaRecibo resposta_;
};

}  // namespace orv::tspk
