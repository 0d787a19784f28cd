#pragma once
// CarimboPkcs7: the PKCS#7/CMS side of stamping signatures. Each signer of a
// SignedData may carry its time-stamp token as the unsigned attribute
// id-aa-timeStampToken (1.2.840.113549.1.9.16.2.14); the digest that a
// signature time stamp covers is that of the signer's signature value (RFC
// 3161 appendix A). Adding the attribute keeps every other byte of the
// message: platform/cms re-encodes only the signer that changes.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/cms/CmsOids.h"
#include "platform/cms/SignedDataMessage.h"

namespace orv::tspk {

class CarimboPkcs7 {
public:
    static constexpr const char* OID_CARIMBO_TEMPO = orv::cms::oids::kTimeStampToken;

    // True when signer `indice` carries the token attribute.
    static bool assinanteCarimbado(const orv::cms::SignedDataMessage& mensagem, std::size_t indice);
    // True when there are signers and every one carries the attribute.
    static bool assinaturasCarimbadas(const orv::cms::SignedDataMessage& mensagem);
    // The digest (engine's algorithm code) of signer `indice`'s signature
    // value: 50001; -50440 when the signature value is empty.
    static int hashAssinaturaAssinante(const orv::cms::SignedDataMessage& mensagem, std::size_t indice,
                                       int algoritmo, std::vector<std::uint8_t>& hash);
    // Adds `token` (a whole ContentInfo, stored byte for byte) to signer
    // `indice`: 50001; -50440.
    static int anexarCarimboAssinatura(orv::cms::SignedDataMessage& mensagem, std::size_t indice,
                                       std::span<const std::uint8_t> token);
};

}  // namespace orv::tspk
