#include "timestamp-server/engine/Recibo.h"

#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "certificate-library/Codificacao.h"
#include "platform/cms/CmsError.h"
#include "platform/cms/ContentSource.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/TstInfo.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "timestamp-server/engine/CodigosTSPK.h"

namespace orv::tspk {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Vista = std::span<const std::uint8_t>;

orv::cms::ByteView vista(Vista v) { return orv::cms::ByteView(v.data(), v.size()); }

// One DER element found inside a buffer. Only definite lengths of at most four
// length bytes are read, and the element must lie wholly inside the buffer.
struct Elemento {
    std::uint8_t tag = 0;
    std::size_t inicio = 0;     // offset of the tag
    std::size_t conteudo = 0;   // offset of the content
    std::size_t tamanho = 0;    // content length
    std::size_t fim() const { return conteudo + tamanho; }
};

// The element at `pos`, read by the codec's DER reader within `limite`.
std::optional<Elemento> lerElemento(Vista d, std::size_t pos, std::size_t limite) {
    if (limite > d.size() || pos >= limite) return std::nullopt;
    try {
        const orv::cms::Tlv t = orv::cms::DerReader(vista(d.subspan(pos, limite - pos))).peek();
        const std::size_t cabecalho = t.element.size() - t.content.size();
        // One identifier octet and at most four length octets.
        if (t.indefinite || t.identifierLength != 1 || cabecalho > 6) return std::nullopt;
        Elemento e;
        e.tag = t.identifier;
        e.inicio = pos;
        e.conteudo = pos + cabecalho;
        e.tamanho = t.content.size();
        return e;
    } catch (const orv::cms::CmsError&) {
        return std::nullopt;
    }
}

// The failure number of a PKIFailureInfo BIT STRING's content (unused-bits
// byte first). nullopt when it is neither form.
std::optional<std::int32_t> numeroDaFalha(Vista bits) {
    if (bits.empty()) return std::nullopt;
    const std::uint8_t naoUsados = bits[0];
    const Vista dados = bits.subspan(1);

    // The peer's form: the number written as ASCII, read the way atoi reads it.
    auto comoTexto = [&]() -> std::int32_t {
        char texto[3] = {0, 0, 0};
        for (std::size_t i = 0; i < dados.size(); ++i) texto[i] = static_cast<char>(dados[i] ? dados[i] : ' ');
        return std::atoi(texto);
    };
    const bool curto = !dados.empty() && dados.size() <= 2;
    bool soDigitos = curto;
    for (std::uint8_t b : dados) soDigitos = soDigitos && b >= '0' && b <= '9';
    if (soDigitos) return comoTexto();

    // RFC 3161: a DER BIT STRING (no more than 7 unused bits, all of them
    // zero). Assigned failure bits never fall in the range of ASCII digits,
    // so the two forms cannot be mistaken for each other.
    const bool derValido = naoUsados <= 7 && (dados.empty() ? naoUsados == 0
                                                            : (dados.back() & ((1u << naoUsados) - 1u)) == 0);
    if (derValido) {
        std::optional<std::int32_t> primeiro, primeiroConhecido;
        for (std::size_t i = 0; i < dados.size() * 8; ++i) {
            if (!(dados[i / 8] & (0x80u >> (i % 8)))) continue;
            const auto bit = static_cast<std::int32_t>(i);
            if (!primeiro) primeiro = bit;
            if (codigoDaFalha(bit) != CodigosTSPK::RESPOSTA_MALFORMADA) {
                primeiroConhecido = bit;
                break;
            }
        }
        if (primeiroConhecido) return primeiroConhecido;
        return primeiro;  // a bit outside the table, or nothing set: refused below
    }
    // Digits mixed with other bytes in the peer's short form: atoi as it was read.
    if (curto) return comoTexto();
    return std::nullopt;
}

// The SignedData in `bytes`; nothing when it does not decode (running out of
// memory is passed on).
std::optional<orv::cms::SignedDataMessage> decodificarMensagem(orv::cms::ByteView bytes) {
    try {
        return orv::cms::SignedDataMessage::decode(bytes);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

Recibo::Recibo(std::int32_t verificaUsoCarimbo) : verificaUsoCarimbo_(verificaUsoCarimbo) {
    // A Recibo that has checked nothing yet keeps the starting values.
}

Recibo::~Recibo() = default;

int Recibo::verificar(Vista resposta, int tipoSaida, Vista documento, bool respostaCompleta) {
    resposta_.reset();
    certificado_.reset();
    try {
        return verificarInterno(resposta, tipoSaida, documento, respostaCompleta);
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (...) {
        return CodigosTSPK::EXCECAO_RESPOSTA;
    }
}

int Recibo::verificarDestacada(Vista resposta, const orv::cms::ContentSource& documento) {
    fonteDocumento_ = &documento;
    const int r = verificar(resposta, 2, Vista(), false);
    fonteDocumento_ = nullptr;
    return r;
}

int Recibo::verificarInterno(Vista resposta, int tipoSaida, Vista documento, bool respostaCompleta) {
    std::optional<Elemento> token;
    if (!respostaCompleta) {
        if (const int recusa = recusaEmLugarDaAssinatura(resposta); recusa != 0) return recusa;
        token = lerElemento(resposta, 0, resposta.size());
        if (!token) return CodigosTSPK::RESPOSTA_MALFORMADA;
    } else {
        const auto externo = lerElemento(resposta, 0, resposta.size());
        if (!externo || externo->fim() != resposta.size()) {
            // Not one DER element of its own length: the fixed-layout form,
            // which is taken only when all of its bytes are there.
            if (resposta.size() < TAMANHO_FORMATO_FIXO) return CodigosTSPK::RESPOSTA_MALFORMADA;
            int r = verificarRespostaLegada(resposta.first(TAMANHO_FORMATO_FIXO));
            if (r != CodigosTSPK::SUCESSO) return r;
            lerCamposLegados(resposta);
            if (verificaUsoCarimbo_ != 0 && verificarUsoCarimbo(certificado_.get()) != CodigosTSPK::SUCESSO)
                return CodigosTSPK::SEM_USO_CARIMBO;
            const std::int32_t status = resposta_.status.status;
            // A refusal in this form is a refusal, never a success.
            if (status != 0 && status != 1) return codigoDaFalha(resposta_.status.falha);
            return CodigosTSPK::SUCESSO;
        }
        if (externo->tag != 0x30) return CodigosTSPK::RESPOSTA_MALFORMADA;

        const auto status = lerElemento(resposta, externo->conteudo, externo->fim());
        if (!status || status->tag != 0x30) return CodigosTSPK::RESPOSTA_MALFORMADA;
        const int r = lerStatus(resposta.subspan(status->conteudo, status->tamanho));
        if (r != CodigosTSPK::SUCESSO) return r;

        // Granted: the token follows and fills the rest of the response.
        token = lerElemento(resposta, status->fim(), externo->fim());
        if (!token || token->fim() != externo->fim()) return CodigosTSPK::RESPOSTA_MALFORMADA;
    }

    const Vista bytesToken = resposta.subspan(token->inicio, token->fim() - token->inicio);
    resposta_.token.bytes.assign(bytesToken.begin(), bytesToken.end());

    int r = verificarTokenCMS(tipoSaida, documento);
    if (r != CodigosTSPK::SUCESSO) return r;
    if ((r = lerVersaoToken()) != CodigosTSPK::SUCESSO) return r;
    if (verificaUsoCarimbo_ != 0 && verificarUsoCarimbo(certificado_.get()) != CodigosTSPK::SUCESSO)
        return CodigosTSPK::SEM_USO_CARIMBO;
    if (tipoSaida == 2) return CodigosTSPK::SUCESSO;  // a detached signature carries no TSTInfo
    if ((r = decodificar()) != CodigosTSPK::SUCESSO) return r;
    return resposta_.status.status == 1 ? CodigosTSPK::SUCESSO_COM_MODIFICACOES : CodigosTSPK::SUCESSO;
}

// PKIStatusInfo ::= SEQUENCE { status INTEGER, statusString PKIFreeText OPTIONAL,
//                              failInfo PKIFailureInfo OPTIONAL }
int Recibo::lerStatus(Vista c) {
    const auto inteiro = lerElemento(c, 0, c.size());
    if (!inteiro || inteiro->tag != 0x02 || inteiro->tamanho != 1) return CodigosTSPK::RESPOSTA_MALFORMADA;
    const auto status = static_cast<std::int8_t>(c[inteiro->conteudo]);
    resposta_.status.status = status;

    std::size_t pos = inteiro->fim();
    std::optional<Elemento> falha;
    if (pos < c.size() && c[pos] == 0x30) {  // statusString: not kept
        const auto texto = lerElemento(c, pos, c.size());
        if (!texto) return CodigosTSPK::RESPOSTA_MALFORMADA;
        pos = texto->fim();
    }
    if (pos < c.size() && c[pos] == 0x03) {
        falha = lerElemento(c, pos, c.size());
        if (!falha) return CodigosTSPK::RESPOSTA_MALFORMADA;
        pos = falha->fim();
    }
    if (pos != c.size()) return CodigosTSPK::RESPOSTA_MALFORMADA;

    if (status == 0 || status == 1) return CodigosTSPK::SUCESSO;
    // rejection, waiting, revocationWarning, revocationNotification: no token follows.
    if (status < 2 || status > 5 || !falha) return CodigosTSPK::RESPOSTA_MALFORMADA;
    const auto numero = numeroDaFalha(c.subspan(falha->conteudo, falha->tamanho));
    if (!numero) return CodigosTSPK::RESPOSTA_MALFORMADA;
    resposta_.status.falha = *numero;
    return codigoDaFalha(*numero);
}

int Recibo::recusaEmLugarDaAssinatura(Vista resposta) {
    // A ContentInfo begins with its content type (an OID); a TimeStampResp
    // with its PKIStatusInfo (a SEQUENCE).
    const auto externo = lerElemento(resposta, 0, resposta.size());
    if (!externo || externo->tag != 0x30 || externo->fim() != resposta.size()) return 0;
    const auto status = lerElemento(resposta, externo->conteudo, externo->fim());
    if (!status || status->tag != 0x30) return 0;
    const int r = lerStatus(resposta.subspan(status->conteudo, status->tamanho));
    // Granted, yet no detached signature: the answer is not what was asked for.
    return r == CodigosTSPK::SUCESSO ? CodigosTSPK::ASSINATURA_INVALIDA : r;
}

int Recibo::guardarCertificado(const orv::cms::SignedDataMessage& mensagem, std::size_t indice) {
    try {
        auto contexto = orv::crypt::CertificateContext::fromDer(mensagem.certificate(indice));
        certificado_ = std::make_unique<orv::certlib::Certificate>(std::move(contexto));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        certificado_.reset();
    }
    if (!certificado_ || !certificado_->getContexto()) {
        certificado_.reset();
        return CodigosTSPK::CERTIFICADO_AUSENTE;
    }
    return CodigosTSPK::SUCESSO;
}

int Recibo::verificarDestacadaPorHash(Vista resposta, Vista hash) {
    resposta_.reset();
    certificado_.reset();
    try {
        return verificarDestacadaInterno(resposta, hash);
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (...) {
        return CodigosTSPK::EXCECAO_RESPOSTA;
    }
}

int Recibo::verificarDestacadaInterno(Vista resposta, Vista hash) {
    if (const int recusa = recusaEmLugarDaAssinatura(resposta); recusa != 0) return recusa;
    // What does not decode as a signature without content is no answer to keep.
    const auto elemento = lerElemento(resposta, 0, resposta.size());
    if (!elemento || elemento->fim() != resposta.size()) return CodigosTSPK::TOKEN_NAO_DECODIFICA;
    resposta_.token.bytes.assign(resposta.begin(), resposta.end());
    auto mensagem = decodificarMensagem(vista(resposta));
    if (!mensagem) return CodigosTSPK::TOKEN_NAO_DECODIFICA;
    if (mensagem->signerCount() == 0 || mensagem->hasContent()) return CodigosTSPK::TOKEN_NAO_DECODIFICA;
    const auto verificacao = mensagem->verifySignerForDigest(0, vista(hash));
    if (!verificacao.ok() || !verificacao.certificateIndex) return CodigosTSPK::ASSINATURA_INVALIDA;
    resposta_.token.versao = mensagem->version();
    int r = guardarCertificado(*mensagem, *verificacao.certificateIndex);
    if (r != CodigosTSPK::SUCESSO) return r;
    if (verificaUsoCarimbo_ != 0 && verificarUsoCarimbo(certificado_.get()) != CodigosTSPK::SUCESSO)
        return CodigosTSPK::SEM_USO_CARIMBO;
    return CodigosTSPK::SUCESSO;
}

int Recibo::verificarTokenCMS(int tipoSaida, Vista documento) {
    auto mensagem = decodificarMensagem(vista(resposta_.token.bytes));
    if (!mensagem) return CodigosTSPK::ASSINATURA_INVALIDA;
    if (mensagem->signerCount() == 0) return CodigosTSPK::ASSINATURA_INVALIDA;

    orv::cms::SignerVerification verificacao;
    if (tipoSaida == 2) {
        if (mensagem->hasContent()) return CodigosTSPK::ASSINATURA_INVALIDA;
        verificacao = fonteDocumento_ ? mensagem->verifySigner(0, *fonteDocumento_)
                                      : mensagem->verifySigner(0, orv::cms::ContentSource::fromBytes(vista(documento)));
    } else {
        if (!mensagem->hasContent()) return CodigosTSPK::ASSINATURA_INVALIDA;
        verificacao = mensagem->verifySigner(0);
    }
    if (!verificacao.ok() || !verificacao.certificateIndex) return CodigosTSPK::ASSINATURA_INVALIDA;

    if (tipoSaida != 2) {
        auto conteudo = mensagem->content();
        if (conteudo.size() > 0x7FFFFFFF) return CodigosTSPK::RESPOSTA_MALFORMADA;
        resposta_.info.tamanhoTstInfo = static_cast<std::int32_t>(conteudo.size());
        resposta_.info.tstInfo = std::move(conteudo);
    }
    return guardarCertificado(*mensagem, *verificacao.certificateIndex);
}

int Recibo::lerVersaoToken() {
    auto mensagem = decodificarMensagem(vista(resposta_.token.bytes));
    if (!mensagem) return CodigosTSPK::TOKEN_NAO_DECODIFICA;
    resposta_.token.versao = mensagem->version();
    return CodigosTSPK::SUCESSO;
}

int Recibo::verificarUsoCarimbo(const orv::certlib::Certificate* certificado) {
    if (!certificado || !certificado->getContexto()) return CodigosTSPK::CERTIFICADO_AUSENTE;
    try {
        const auto extensao = certificado->getContexto().findExtension("2.5.29.37");
        if (!extensao) return CodigosTSPK::SEM_USO_CARIMBO;
        for (const auto& uso : orv::crypt::ExtensionDecoder::enhancedKeyUsage(extensao->value))
            if (uso == OID_USO_CARIMBO) return CodigosTSPK::SUCESSO;
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (const std::exception&) {
        return CodigosTSPK::SEM_USO_EXTENDIDO;
    }
    return CodigosTSPK::SEM_USO_CARIMBO;
}

// Fixed layout (little-endian): status @0 (2), failure @2 (2), genTime text @4
// (30), version @34 (2), serial @56 (4), imprint @80 (20), nonce @140 (4),
// signature length @196 (4, at most 8000), detached CMS signature @200 over
// the 172 bytes from offset 4.
int Recibo::verificarRespostaLegada(Vista r) {
    if (r.size() < TAMANHO_FORMATO_FIXO) return CodigosTSPK::RESPOSTA_MALFORMADA;
    const std::int32_t tamanhoAssinatura =
        static_cast<std::int32_t>(std::uint32_t{r[196]} | (std::uint32_t{r[197]} << 8) |
                                  (std::uint32_t{r[198]} << 16) | (std::uint32_t{r[199]} << 24));
    if (tamanhoAssinatura <= 0 || static_cast<std::size_t>(tamanhoAssinatura) > TAMANHO_MAXIMO_ASSINATURA_FIXA)
        return CodigosTSPK::ASSINATURA_INVALIDA;

    auto mensagem = decodificarMensagem(vista(r.subspan(200, static_cast<std::size_t>(tamanhoAssinatura))));
    if (!mensagem) return CodigosTSPK::ASSINATURA_INVALIDA;
    if (mensagem->signerCount() == 0 || mensagem->hasContent()) return CodigosTSPK::ASSINATURA_INVALIDA;
    const auto verificacao = mensagem->verifySigner(0, orv::cms::ContentSource::fromBytes(vista(r.subspan(4, 172))));
    if (!verificacao.ok() || !verificacao.certificateIndex) return CodigosTSPK::ASSINATURA_INVALIDA;
    return guardarCertificado(*mensagem, *verificacao.certificateIndex);
}

void Recibo::lerCamposLegados(Vista r) {
    auto i16 = [&](std::size_t o) {
        return static_cast<std::int16_t>(std::uint16_t{r[o]} | (std::uint16_t{r[o + 1]} << 8));
    };
    auto u32 = [&](std::size_t o) {
        return std::uint32_t{r[o]} | (std::uint32_t{r[o + 1]} << 8) | (std::uint32_t{r[o + 2]} << 16) |
               (std::uint32_t{r[o + 3]} << 24);
    };
    resposta_.status.status = i16(0);
    if (resposta_.status.status != 0) resposta_.status.falha = i16(2);
    std::string data;
    for (std::size_t i = 4; i < 34 && r[i] != 'Z' && r[i] != 0; ++i) data.push_back(static_cast<char>(r[i]));
    resposta_.info.dataGeracao = data + "Z";
    resposta_.info.versao = i16(34);
    resposta_.info.numeroSerie = u32(56);
    resposta_.info.serialBytes = {r[59], r[58], r[57], r[56]};
    resposta_.info.imprint.assign(r.begin() + 80, r.begin() + 100);
    resposta_.info.tamanhoImprint = 20;
    resposta_.info.nonce = static_cast<std::int32_t>(u32(140));
    resposta_.info.temNonce = true;
    const auto n = static_cast<std::uint32_t>(resposta_.info.nonce);
    resposta_.info.nonceBytes = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                 static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    resposta_.info.algoritmoImprint = "1.3.14.3.2.26";  // the form carries a 20-byte SHA-1 imprint
}

// The TSTInfo walk (RFC 3161), by the codec's reader: version, policy,
// messageImprint, serialNumber (at most 160 bits), genTime, accuracy,
// ordering, nonce (at most 20 bytes), tsa, extensions. Every read stays
// inside the TSTInfo bytes; running out of them is -50103.
int Recibo::decodificar() { return decodificarTstInfo(resposta_.info.tstInfo, resposta_.info); }

int Recibo::decodificarTstInfo(Vista d, InfoRecibo& info) {
    if (d.empty()) return CodigosTSPK::SEM_TSTINFO;
    constexpr int MALFORMADO = CodigosTSPK::RESPOSTA_MALFORMADA;
    const orv::cms::TstInfo t =
        orv::cms::readTstInfo(vista(d), {.maxSerialBytes = TAMANHO_MAXIMO_SERIAL, .maxNonceBytes = TAMANHO_MAXIMO_NONCE});

    // The fields read before a fault are kept, as the walk found them.
    if (t.version) info.versao = *t.version;
    if (t.policy) info.politica = orv::certlib::oidParaTexto(*t.policy);
    // The algorithm's OID names the digest the document is checked with.
    if (t.imprintAlgorithmOid) info.algoritmoImprint = orv::certlib::oidParaTexto(*t.imprintAlgorithmOid);
    if (t.imprint) {
        info.imprint = *t.imprint;
        info.tamanhoImprint = static_cast<std::int32_t>(t.imprint->size());
    }
    if (t.serial) {
        info.numeroSerie = orv::cms::low32(*t.serial);
        info.serialBytes = *t.serial;
    }
    if (t.genTime) info.dataGeracao = *t.genTime;
    if (t.accuracy)
        info.precisao = PrecisaoRecibo{static_cast<std::int32_t>(t.accuracy->seconds),
                                       static_cast<std::int32_t>(t.accuracy->millis),
                                       static_cast<std::int32_t>(t.accuracy->micros)};
    if (t.ordering) info.ordering = *t.ordering ? 1 : 0;
    // The nonce is optional: a token kept from a request without one, or
    // made by another program, is read as well. An empty one is no INTEGER.
    if (t.nonce) {
        if (t.nonce->empty()) return MALFORMADO;
        info.nonce = static_cast<std::int32_t>(orv::cms::low32(*t.nonce));
        info.temNonce = true;
        info.nonceBytes = *t.nonce;
    }
    switch (t.fault) {
    case orv::cms::TstInfoFault::None: break;
    case orv::cms::TstInfoFault::Version: return CodigosTSPK::VERSAO_TSTINFO;
    case orv::cms::TstInfoFault::SerialTooLong: return CodigosTSPK::SERIAL_LONGO;
    case orv::cms::TstInfoFault::NonceTooLong: return CodigosTSPK::NONCE_LONGO;
    case orv::cms::TstInfoFault::Malformed: return MALFORMADO;
    }
    // Only this arc's private extensions are kept.
    if (t.extension) {
        std::string oid = orv::certlib::oidParaTexto(t.extension->oid);
        if (oid == OID_EXTENSAO_PRIVADA_220 || oid == OID_EXTENSAO_PRIVADA_221)
            info.extensao = ExtensaoRecibo{std::move(oid), t.extension->value};
    }
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
