#pragma once
// The answer of an authority of the private arc to a request that carries
// the extension 1.3.6.1.4.1.13579.2.5.0 (output kind 2): instead of a
// TimeStampResp, a CMS SignedData without content, signed by the authority,
// whose message-digest attribute is the request's imprint and whose digest
// algorithm is the imprint's, so that it verifies as a detached signature of
// the stamped document (`openssl cms -verify -content document`).
//
// Shared by the demo authority (orv-demo-tsa) and the tests' loopback
// authority. Depends on OpenSSL only; every read of the request stays
// within its bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace orv::tspk::demo {

struct PedidoDestacado {
    std::string algoritmo;               // the imprint's digest algorithm, dotted OID
    std::vector<std::uint8_t> imprint;   // the hashed message
};

// The imprint of a request (RFC 3161 order or the private arc's, plain DER)
// that asks for a detached signature; nullopt for any other request.
std::optional<PedidoDestacado> pedidoDestacado(const std::uint8_t* requisicao, std::size_t tamanho);

// The DER detached signature over `pedido`, signed with `certificado` and
// `chave`; `cadeia` (may be null) goes into the certificates too. Empty with
// `erro` set when the algorithm is unknown or OpenSSL fails.
std::vector<std::uint8_t> assinarDestacado(const PedidoDestacado& pedido, X509* certificado, EVP_PKEY* chave,
                                           STACK_OF(X509) * cadeia, std::string& erro);

}  // namespace orv::tspk::demo
