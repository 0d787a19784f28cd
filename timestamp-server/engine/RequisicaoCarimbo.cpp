/*
 * Builds the DER bytes of a TimeStampReq by hand. The digest and policy are checked first, then a
 * nonce is drawn, then the optional extensions are assembled: the thumbprint, a signature over
 * textoAssinado, and the detached-signature marker. Last, the body is wrapped in an outer
 * SEQUENCE. Every length goes through anexarTamanho, so a field too long for its length form fails
 * the whole request with -50117 instead of producing bytes. The request vector is cleared on entry
 * and filled only at the last step, so every failure leaves it empty.
 */
#include "timestamp-server/engine/RequisicaoCarimbo.h"

#include <optional>
#include <string_view>

#include "certificate-library/Codificacao.h"
#include "timestamp-server/engine/AssinadorRequisicao.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/ConstantesTSPK.h"
#include "timestamp-server/engine/ServicoHash.h"

namespace orv::tspk {

namespace {

using Bytes = std::vector<std::uint8_t>;

void anexar(Bytes& destino, std::span<const std::uint8_t> bytes) {
    destino.insert(destino.end(), bytes.begin(), bytes.end());
}

// A hexadecimal constant of the table as bytes.
void anexarHex(Bytes& destino, std::string_view hex) {
    Bytes b;
    orv::certlib::hexParaBinario(hex, b);
    anexar(destino, b);
}

// Lengths as the request has always been written: one byte below 128, then
// 81 and one byte, then 82 and two bytes. A length that does not fit the form
// a field allows is refused, never wrapped.
bool anexarTamanho(Bytes& destino, std::size_t n, int bytesMaximos) {
    // bytesMaximos caps which form is allowed. For example, 200 with 1 gives 81 C8, and 300 with 2
    // gives 82 01 2C. 300 with 1, or 70000 with any cap, returns false.
    if (n < 128) {
        destino.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 256 && bytesMaximos >= 1) {
        destino.push_back(0x81);
        destino.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 65536 && bytesMaximos >= 2) {
        destino.push_back(0x82);
        destino.push_back(static_cast<std::uint8_t>(n >> 8));
        destino.push_back(static_cast<std::uint8_t>(n));
    } else {
        return false;
    }
    return true;
}

// tag + length + content
bool anexarElemento(Bytes& destino, std::uint8_t tag, const Bytes& conteudo, int bytesMaximos) {
    destino.push_back(tag);
    if (!anexarTamanho(destino, conteudo.size(), bytesMaximos)) return false;
    anexar(destino, conteudo);
    return true;
}

}  // namespace

std::string RequisicaoCarimbo::textoAssinado(std::span<const std::uint8_t> hash, const std::string& politica,
                                             std::int32_t nonce) {
    // At most the first 20 digest bytes go in as hex, so a 32-byte SHA-256 digest contributes 40
    // characters. The policy is appended as the caller's hex text, not decoded.
    return '1' + orv::certlib::binarioParaHex(hash.first(std::min<std::size_t>(hash.size(), 20))) + politica +
           std::to_string(nonce) + "1";
}

int RequisicaoCarimbo::montarRequisicaoCarimbo(const ParametrosRequisicao& p, const GeradorNonce& gerador,
                                               std::int32_t& nonce, std::vector<std::uint8_t>& requisicao) {
    requisicao.clear();
    const int algoritmo = ServicoHash::algoritmoEfetivo(p.algoritmo);
    // The digest must match the effective algorithm: code 5 folds to SHA-1, so 20 bytes are
    // required.
    if (p.hash.size() != ServicoHash::tamanhoHash(algoritmo)) return CodigosTSPK::REQUISICAO_NAO_GERADA;

    Bytes politica;
    // All of the policy text must decode, giving half its length in bytes, and the result must fit
    // the single length byte written below.
    if (p.politica.empty() || p.politica.size() % 2 != 0 ||
        orv::certlib::hexParaBinario(p.politica, politica) != static_cast<int>(p.politica.size() / 2) ||
        politica.size() > 127)
        return CodigosTSPK::REQUISICAO_NAO_GERADA;

    const std::optional<std::int32_t> sorteado = gerador.gerar();
    if (!sorteado) return CodigosTSPK::REQUISICAO_NAO_GERADA;
    // The caller's nonce is set here, before later steps that may still fail.
    nonce = *sorteado;
    // The value is made unsigned so the shifts below are defined for negative nonces; 0x01020304
    // is written 01 02 03 04.
    const auto n = static_cast<std::uint32_t>(nonce);

    // Extensions.
    Bytes extensoes;
    if (!p.certificadoAutenticacao.empty()) {
        // Identity: the thumbprint text. Its length byte is a single byte.
        if (p.certificadoAutenticacao.size() > 127) return CodigosTSPK::REQUISICAO_NAO_GERADA;
        Bytes e1;
        anexarHex(e1, DER_EXTENSAO_230);
        e1.push_back(static_cast<std::uint8_t>(p.certificadoAutenticacao.size()));
        e1.insert(e1.end(), p.certificadoAutenticacao.begin(), p.certificadoAutenticacao.end());
        if (!anexarElemento(extensoes, 0x30, e1, 1)) return CodigosTSPK::REQUISICAO_NAO_GERADA;

        Bytes assinatura;
        // The signed text includes the nonce just drawn, binding this request's digest, policy and
        // nonce together. Negative codes from the signer are returned unchanged.
        const int r = AssinadorRequisicao::assinarComChavePrivada(
            assinatura, p.certificadoAutenticacao, textoAssinado(p.hash, p.politica, nonce));
        if (r < 0) return r;

        Bytes e2;
        anexarHex(e2, DER_EXTENSAO_231);
        // The signature's own length may take two bytes, and so may the length of the element that
        // holds it.
        if (!anexarTamanho(e2, assinatura.size(), 2)) return CodigosTSPK::REQUISICAO_NAO_GERADA;
        anexar(e2, assinatura);
        if (!anexarElemento(extensoes, 0x30, e2, 2)) return CodigosTSPK::REQUISICAO_NAO_GERADA;
    }
    // The detached-signature marker is added even without an authentication certificate, so it
    // alone can make the extensions non-empty.
    if (p.tipoSaida == 2) anexarHex(extensoes, DER_EXTENSAO_250);

    Bytes corpo;
    anexarHex(corpo, ServicoHash::prefixoRequisicao(algoritmo));
    anexar(corpo, p.hash);
    corpo.push_back(0x06);
    corpo.push_back(static_cast<std::uint8_t>(politica.size()));
    anexar(corpo, politica);
    anexarHex(corpo, DER_INTEIRO_4);
    corpo.push_back(static_cast<std::uint8_t>(n >> 24));
    corpo.push_back(static_cast<std::uint8_t>(n >> 16));
    corpo.push_back(static_cast<std::uint8_t>(n >> 8));
    corpo.push_back(static_cast<std::uint8_t>(n));
    // Extensions, when there are any, go inside [0] before certReq.
    if (!extensoes.empty() && !anexarElemento(corpo, 0xA0, extensoes, 2)) return CodigosTSPK::REQUISICAO_NAO_GERADA;
    anexarHex(corpo, p.incluirCertificado ? DER_VERDADEIRO : DER_FALSO);

    // A failed outer wrap may already have pushed the tag, hence the clear.
    if (!anexarElemento(requisicao, 0x30, corpo, 2)) {
        requisicao.clear();
        return CodigosTSPK::REQUISICAO_NAO_GERADA;
    }
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
