#pragma once
// Builds the RFC 3161 TimeStampReq that every stamping operation sends:
//
//   SEQUENCE {
//     version 1, messageImprint { algorithm, digest }, reqPolicy, nonce,
//     [0] extensions (only with authentication or a detached-signature request),
//     certReq (TRUE, or FALSE written out)
//   }
//
// Without extensions this is RFC 3161's own order. With them the extensions
// stand before certReq, as the authorities that read the private arc
// 1.3.6.1.4.1.13579 expect:
//   1.3.6.1.4.1.13579.2.3.0  the authentication certificate's thumbprint (40 ASCII digits)
//   1.3.6.1.4.1.13579.2.3.1  a raw RSA signature (PKCS #1 v1.5 over the bare SHA-1,
//                            no DigestInfo) of "1" + the first 20 digest bytes in hex
//                            + the policy hex + the nonce in decimal + "1"
//   1.3.6.1.4.1.13579.2.5.0  one byte 01: answer with a detached signature of the
//                            document instead of a token (output kind 2)

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "timestamp-server/engine/GeradorNonce.h"

namespace orv::tspk {

struct ParametrosRequisicao {
    std::span<const std::uint8_t> hash;  // exactly the algorithm's digest length
    std::string politica;                // DER content of the policy OID, hexadecimal
    std::string certificadoAutenticacao; // SHA-1 thumbprint; empty: no private extensions
    int tipoSaida = 0;                   // 2 adds the detached-signature extension
    int algoritmo = 1;                   // 1, 224, 256, 512 (any other: 1)
    bool incluirCertificado = true;      // certReq
};

class RequisicaoCarimbo {
public:
    // 50001 with the request bytes and the nonce it carries; -50117 when the
    // digest length is not the algorithm's, the policy is not hexadecimal or
    // longer than 127 bytes, a length does not fit its field or the random
    // generator fails; the codes of AssinadorRequisicao::assinarComChavePrivada.
    static int montarRequisicaoCarimbo(const ParametrosRequisicao& parametros, const GeradorNonce& gerador,
                                       std::int32_t& nonce, std::vector<std::uint8_t>& requisicao);

    // The text the signature extension signs (71 characters with the default
    // policy and a nine-digit nonce).
    static std::string textoAssinado(std::span<const std::uint8_t> hash, const std::string& politica,
                                     std::int32_t nonce);
};

}  // namespace orv::tspk
