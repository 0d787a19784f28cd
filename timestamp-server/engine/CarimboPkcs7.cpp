/*
 * Reads and adds RFC 3161 time-stamp tokens on the signers of a CMS SignedData, each token kept as
 * the signer's unsigned id-aa-timeStampToken attribute. hashAssinaturaAssinante gives the digest
 * that a caller sends to be stamped, and anexarCarimboAssinatura then stores the returned token on
 * the same signer index.
 */
#include "timestamp-server/engine/CarimboPkcs7.h"

#include <new>

#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/ServicoHash.h"

namespace orv::tspk {

bool CarimboPkcs7::assinanteCarimbado(const orv::cms::SignedDataMessage& mensagem, std::size_t indice) {
    // The index is checked before signer() is called, so an index out of range gives false.
    return indice < mensagem.signerCount() && mensagem.signer(indice).findUnsignedAttribute(OID_CARIMBO_TEMPO);
}

bool CarimboPkcs7::assinaturasCarimbadas(const orv::cms::SignedDataMessage& mensagem) {
    // Without this check, a message with no signers would pass the loop and count as stamped.
    if (mensagem.signerCount() == 0) return false;
    for (std::size_t i = 0; i < mensagem.signerCount(); ++i)
        if (!assinanteCarimbado(mensagem, i)) return false;
    return true;
}

int CarimboPkcs7::hashAssinaturaAssinante(const orv::cms::SignedDataMessage& mensagem, std::size_t indice,
                                          int algoritmo, std::vector<std::uint8_t>& hash) {
    hash.clear();
    if (indice >= mensagem.signerCount()) return CodigosTSPK::CMS_FALHOU;
    const auto& assinatura = mensagem.signer(indice).signature();
    // An empty signature value is refused, since it has nothing for a timestamp to cover.
    if (assinatura.empty()) return CodigosTSPK::CMS_FALHOU;
    return ServicoHash::criarHashAlgoritmo(assinatura, hash, algoritmo);
}

int CarimboPkcs7::anexarCarimboAssinatura(orv::cms::SignedDataMessage& mensagem, std::size_t indice,
                                          std::span<const std::uint8_t> token) {
    if (token.empty()) return CodigosTSPK::CMS_FALHOU;
    try {
        // The whole token becomes the attribute's single value.
        mensagem.addUnsignedAttribute(
            indice, orv::cms::Attribute::make(OID_CARIMBO_TEMPO, {orv::cms::Bytes(token.begin(), token.end())}));
        return CodigosTSPK::SUCESSO;
    } catch (const std::bad_alloc&) {
        return CodigosTSPK::SEM_MEMORIA;
    } catch (...) {
        return CodigosTSPK::CMS_FALHOU;
    }
}

}  // namespace orv::tspk
