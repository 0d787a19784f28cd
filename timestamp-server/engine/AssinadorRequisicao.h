#pragma once
// Signing on behalf of the requester, with a certificate of the user's "MY"
// store (named by its SHA-1 thumbprint) and its private key:
//   - the raw signature carried by the request's private signature extension;
//   - the authenticated request: the whole TimeStampReq sent inside a CMS
//     SignedData (attached, SHA-1, the signer's certificate included, signed
//     attributes signingTime and documentDescription).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orv::tspk {

class AssinadorRequisicao {
public:
    // The text shown as the authenticated request's document description.
    static constexpr const char* DESCRICAO_REQUISICAO = "Assinatura de requisição de carimbo de tempo";
    static constexpr const char* OID_DESCRICAO_DOCUMENTO = "1.3.6.1.4.1.311.88.2.2";

    // Signs the SHA-1 of `texto` (its bytes, no terminator) with the RSA key of
    // the current user's certificate `thumbprint`: PKCS #1 v1.5 over the bare
    // 20-byte digest, no DigestInfo, most significant byte first (256 bytes
    // for a 2048-bit key). Gives the signature's length, or -50505 (store
    // cannot be opened), -50401 (certificate not found), -50403 (no usable
    // private key), -50460 (the key's PIN or passphrase refused as wrong),
    // -50461 (the PIN is needed and nothing can ask it), -50118 (digest
    // failed), -50120 (signing failed; also a key that is not RSA).
    static int assinarComChavePrivada(std::vector<std::uint8_t>& assinatura, const std::string& thumbprint,
                                      const std::string& texto);

    // Wraps `requisicao` in a CMS SignedData made with the certificate
    // `thumbprint` (current user's "MY", then the local machine's). 50001, or
    // -50400 (thumbprint empty, not 40 characters, or not found), -50025
    // (request empty or starting with 0), -50115 (thumbprint not hexadecimal),
    // -50501 (store cannot be opened), -50441 (no key link), -50701 (attribute
    // cannot be encoded), -50442 (the key link leads nowhere), -50460 (the
    // key's PIN or passphrase refused as wrong), -50461 (the PIN is needed and
    // nothing can ask it), -50440 (any other signing failure).
    static int assinarRequisicao(std::span<const std::uint8_t> requisicao, const std::string& thumbprint,
                                 std::vector<std::uint8_t>& assinada);
};

}  // namespace orv::tspk
