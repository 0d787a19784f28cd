#pragma once
// Protocolador: the time-stamp engine behind the COM class TSPK. It keeps the
// settings of the time-stamping authority and of the outputs, builds and
// sends requests (RFC 3161, over HTTP(S) or raw TCP), checks every response
// with a Recibo, writes the outputs and answers the field readers from the
// response of the last operation.
//
// Results: stamping a document, a memory block or a digest gives the
// response's PKIStatus (0 granted, 1 granted with modifications); the
// verifying operations give 10 to 13; the rest 50001; failures are the
// negative codes of CodigosTSPK.h.
//
// Outputs: the package (.tspk, kind 0, PacoteTspk.h), the response (.tsr,
// kind 1) and the authority's detached signature (.p7d, kind 2), each written
// only under a name that does not exist yet. A package binds the very bytes
// that were digested for the request.
//
// The verifying operations (verificaTSR, verificaProtocolacaoMemoria,
// verificaTSPK, verificaTST) give -50454 for a token whose signer does not
// chain to a "ROOT" store or lacks the time-stamping purpose, whatever the
// usage-check setting: such a token proves no time. They digest the document
// with the algorithm the token's imprint names (SHA-1, SHA-224, SHA-256,
// SHA-512; any other gives -50124). The stamping operations apply the same
// trust rule before writing or embedding anything: -50454, or -50417 for a
// signer without the purpose when the usage check is on; nothing is written.
//
// Stamping a PKCS#7 signature gives every signer without a token its token
// (id-aa-timeStampToken, stored byte for byte as received) over the digest of
// its signature value; the file is rewritten through a temporary file and a
// rename only after every signer succeeded, and left untouched when every
// signer already had one.
//
// Not thread-safe: one engine belongs to one COM object and its thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cms/ContentSource.h"
#include "platform/net/TrustSource.h"
#include "timestamp-server/engine/ConexaoInternet.h"
#include "timestamp-server/engine/ConexaoSocket.h"
#include "timestamp-server/engine/GeradorNonce.h"
#include "timestamp-server/engine/Recibo.h"
#include "timestamp-server/engine/VerificacaoToken.h"

namespace orv::tspk {

class Protocolador {
public:
    static constexpr const char* POLITICA_PADRAO = "2B06010401EA0B020100";  // 1.3.6.1.4.1.13579.2.1.0

    Protocolador();
    ~Protocolador();
    Protocolador(const Protocolador&) = delete;
    Protocolador& operator=(const Protocolador&) = delete;

    // ---- settings (stored as given unless said otherwise) -------------------
    void setServidor(const std::string& servidor) { servidor_ = servidor; }
    const std::string& getServidor() const { return servidor_; }
    // Stored in the form normalizarPasta gives.
    void setCaminhoArqSaida(const std::string& pasta) { pastaSaida_ = normalizarPasta(pasta); }
    const std::string& getCaminhoArqSaida() const { return pastaSaida_; }
    // A dotted OID, kept as its DER content in hexadecimal; empty leaves the policy.
    void setPoliticaRequisicao(const std::string& oid);
    const std::string& getPoliticaRequisicao() const { return politica_; }
    const std::string& getNomeArqSaida() const { return nomeArqSaida_; }
    void setPorta(std::int32_t porta) { porta_ = porta; }
    std::int32_t getPorta() const { return porta_; }
    // 0 package .tspk, 1 response .tsr, 2 detached signature .p7d.
    void setTipoArqSaida(std::int32_t tipo) { tipoSaida_ = tipo; }
    std::int32_t getTipoArqSaida() const { return tipoSaida_; }
    void setOperacao(std::int32_t operacao) { operacao_ = operacao; }
    std::int32_t getOperacao() const { return operacao_; }
    void setExtrairSobreescrevendo(std::int32_t v) { sobrescrever_ = v != 0 ? 1 : 0; }
    std::int32_t getExtrairSobreescrevendo() const { return sobrescrever_; }
    // Only 1 sets it; any other value clears it.
    void setReqAutenticada(std::int32_t v) { reqAutenticada_ = v == 1 ? 1 : 0; }
    std::int32_t getReqAutenticada() const { return reqAutenticada_; }
    // Non-zero: the authority's certificate must carry id-kp-timeStamping.
    void setVerificaOIDTimestamp(std::int32_t v) { verificaUsoCarimbo_ = v; }
    std::int32_t getVerificaOIDTimestamp() const { return verificaUsoCarimbo_; }
    void setCertificadoAutenticacao(const std::string& thumbprint) { certificadoAutenticacao_ = thumbprint; }
    const std::string& getCertificadoAutenticacao() const { return certificadoAutenticacao_; }
    // 1, 224, 256, 512; stored as given, any other value digests with SHA-1.
    void setAlgoritmo(std::int32_t algoritmo) { algoritmo_ = algoritmo; }
    std::int32_t getAlgoritmo() const { return algoritmo_; }
    void incluirCertificado(std::int32_t v) { incluirCertificado_ = v != 0 ? 1 : 0; }
    std::int32_t getIncluirCertificado() const { return incluirCertificado_; }
    // The response of the last successful protocolaMemoria, upper-case hexadecimal.
    const std::string& getMemoriaProtocolada() const { return memoriaProtocolada_; }
    const std::string& getMemCarimbada() const { return memoriaCarimbada_; }

    // ---- operations ---------------------------------------------------------
    int protocolaArquivo(const std::string& documento);
    // Stamps the first `tamanho` bytes of `bloco`; -50113 when the block is
    // empty or holds fewer bytes than `tamanho`.
    int protocolaMemoria(const std::string& bloco, std::int32_t tamanho);
    // Stamps a digest given as hexadecimal. A digest whose length is not the
    // algorithm's gives -50117 and nothing is sent; the output is never
    // written over an existing file (-50014, -50023); an output kind 2 answer
    // is written only when it is a CMS SignedData (-50438 otherwise).
    int protocolaHash(const std::string& hashHex);
    int verificaTSR(const std::string& arquivoResposta, const std::string& documento);
    // `tamanhoHex` characters of `respostaHex` and `tamanhoDocumento` bytes of
    // `documento` (-50113 when the block holds fewer). -50115 when one of
    // those characters is neither a hexadecimal digit nor a blank.
    int verificaProtocolacaoMemoria(const std::string& respostaHex, std::int32_t tamanhoHex,
                                    const std::string& documento, std::int32_t tamanhoDocumento);
    // Extracts the package into a private temporary folder (removed on every
    // way out), verifies its response against its document, and copies
    // either out as the operation asks (1 document, 2 response, 3 both, 0
    // none) to the output folder (the package's folder when none is set).
    int verificaTSPK(const std::string& pacote);
    int carimbarArquivoPkcs7(const std::string& arquivo);
    int carimbarMemoriaPkcs7(const std::string& blocoHex, std::int32_t tamanho);
    int verificaTST(const std::string& tokenHex, const std::string& hashHex);
    int mostrarCertificadoTSA();
    // 50001 when the current response's imprint is exactly these bytes;
    // -50109 when it differs; -50112 without a current response.
    int conferirHashRecibo(std::span<const std::uint8_t> hash) const;
    // 50001 when the token's nonce is `nonce`; -50110; -50112.
    int conferirNonceRecibo(std::int32_t nonce) const;
    std::int32_t getCountAssinaturas() const { return static_cast<std::int32_t>(statusCarimbos_.size()); }
    // The status of stamp result `indice`; -50111 for an index outside the list.
    std::int32_t getStatusCarimbo(std::int32_t indice) const;

    // ---- field readers of the current response ("" without one) -----------
    std::string getVersaoRecibo() const;
    std::string getPoliticaRecibo() const;
    std::string getHashRecibo() const;
    std::string getNumeroSerieRecibo() const;
    std::string getDataRecibo() const;
    std::string getPrecisaoSegundosRecibo() const;
    std::string getPrecisaoMilisegundosRecibo() const;
    std::string getPrecisaoMicrosegundosRecibo() const;
    std::string getOrderingRecibo() const;
    std::string getNonceRecibo() const;
    std::string getStatusRecibo() const;
    std::string getFailureInfoRecibo() const;
    std::string getOIDExtensaoAlvara() const;
    std::string getValorExtensaoAlvara() const;
    std::string getCriticaExtensaoAlvara() const;
    std::string getTSAAssunto() const;
    std::string getTSACN() const;
    std::string getTSAO() const;
    std::string getTSAOU() const;
    std::string getTSAL() const;
    std::string getTSAS() const;
    std::string getTSAC() const;
    std::string getTSAE() const;
    std::string getTSAHash() const;

    // The current response (null before the first operation and after verificaTST).
    const Recibo* getRecibo() const { return recibo_.get(); }

    // ---- seams --------------------------------------------------------------
    // Where nonces come from (tests fix them for golden bytes).
    void setGeradorNonce(GeradorNonce gerador) { geradorNonce_ = std::move(gerador); }
    // The TCP time-out (default 6.06 s) and the HTTP receive time-out
    // (default: platform/net's process default).
    void setTempoLimiteTcp(std::chrono::milliseconds t) { socket_.setTempoLimite(t); }
    void setTempoLimiteHttp(std::chrono::milliseconds t) { internet_.setTempoLimiteRecebimento(t); }
    // TLS trust besides the system bundle (default: the user's ROOT stores).
    void setFonteConfiancaHttp(std::shared_ptr<const orv::net::TrustSource> fonte) {
        internet_.setFonteConfianca(std::move(fonte));
    }

    // Folder text to its stored form: every backslash becomes "/" (one at
    // position 0 is dropped), a separator right after a "/" of the given text
    // is dropped, and a "/" is appended when the given text does not end in
    // one. "C:\saida" gives "C:/saida/".
    static std::string normalizarPasta(std::string_view pasta);

private:
    void novoRecibo();
    // Steps 1 to 3 of an exchange: build (and wrap) the request, send it, take the answer.
    int enviarRequisicao(std::span<const std::uint8_t> hash, std::int32_t& nonce, std::vector<std::uint8_t>& resposta,
                         bool& porTcp);
    // Steps 4 and 5: the check, then the imprint and the nonce.
    int conferirResposta(std::span<const std::uint8_t> resposta, std::span<const std::uint8_t> hash, std::int32_t nonce,
                         std::span<const std::uint8_t> documento);
    int resultadoCarimbo(int verificacao) const;
    // Stamps every signer of the DER message without a token; on 50001 the
    // bytes are the new message (`alterada` false: untouched, nothing was needed).
    int carimbarMensagemPkcs7(std::vector<std::uint8_t>& mensagem, bool& alterada);
    // -50454 unless the current response's signer is a trusted authority.
    int conferirAutoridadeRecibo(std::span<const std::uint8_t> resposta, bool assinaturaDestacada) const;
    // The same before writing or embedding: 50001; -50417 for a signer
    // without the time-stamping purpose when the usage check is on; -50454.
    int conferirConfiancaCarimbo(std::span<const std::uint8_t> resposta, bool assinaturaDestacada) const;
    // A streamed source over a regular file; 50001, -50018, -50101.
    static int fonteDoDocumento(const std::string& documento, std::optional<orv::cms::ContentSource>& fonte);
    int verificarResposta(std::span<const std::uint8_t> resposta, const std::string& documentoArquivo,
                          std::span<const std::uint8_t> documentoMemoria, bool documentoEmMemoria);
    const orv::certlib::Certificate* certificadoTSA() const;
    using CampoNome = std::string (orv::certlib::Certificate::*)(std::size_t) const;
    std::string campoTSA(CampoNome campo) const;

    ConexaoSocket socket_;
    std::unique_ptr<Recibo> recibo_;
    std::vector<std::int32_t> statusCarimbos_;
    ConexaoInternet internet_;
    std::string servidor_;
    std::string pastaSaida_;
    std::string politica_ = POLITICA_PADRAO;
    std::string nomeArqSaida_;
    std::string memoriaProtocolada_;
    std::string certificadoAutenticacao_;
    std::string memoriaCarimbada_;
    std::int32_t porta_ = 0;
    std::int32_t tipoSaida_ = 0;
    std::int32_t operacao_ = 0;
    std::int32_t sobrescrever_ = 0;
    std::int32_t reqAutenticada_ = 0;
    std::int32_t verificaUsoCarimbo_ = 0;
    std::int32_t algoritmo_ = 1;
    std::int32_t incluirCertificado_ = 1;
    GeradorNonce geradorNonce_;
    VerificacaoToken verificador_;
};

}  // namespace orv::tspk
