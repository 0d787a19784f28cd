#pragma once
// Finding a certificate across the current user's stores, and the CRL of an
// issuer in "CA".
//
// The thumbprint search looks, in this order, stopping at the first hit, in
// "MY" of the current user, "MY" of the local machine, then "AddressBook",
// "CA", "Root" and "TrustedPeople" of the current user ("CA" and "Root" also
// show the local machine's entries). Each store is opened read-only; a store
// that cannot be opened is passed over. The lookup goes through the store's
// index: only the certificate found is parsed.
//
// A found certificate is given as a new context of the same bytes, belonging
// to no store: properties kept in the store (the link to a private key among
// them) are not carried over.

#include <optional>
#include <string_view>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"

namespace orv::certlib {

// Kinds of text buscarCertificado takes.
enum TipoBuscaCertificado : int {
    BUSCA_POR_HASH = 0,    // 40 hexadecimal digits of the SHA-1 thumbprint
    BUSCA_POR_BASE64 = 1,  // Base64 of a DER certificate
};

// Kind 1: the Base64 text decoded into a context. Kind 0: the text must be
// exactly 40 characters; its SHA-1 is searched as above. Any other kind, a
// text that does not convert or decode, or no hit gives nullopt.
std::optional<orv::crypt::CertificateContext> buscarCertificado(std::string_view texto, int tipo);

// The thumbprint search itself.
std::optional<orv::crypt::CertificateContext> buscarCertificadoPorHash(const orv::crypt::Sha1Hash& hash);

// The first CRL in the current user's "CA" store (which also shows the local
// machine's) whose issuer equals `emissor`'s subject and whose signature
// verifies with `emissor`'s key. A CRL that does not verify is never given:
// the caller takes its "no CRL" path. Delta CRLs are passed over: they are
// not the issuer's complete list. nullopt when the store cannot be opened
// or holds no such CRL.
std::optional<orv::crypt::CrlContext> buscarCRLDoEmissor(const orv::crypt::CertificateContext& emissor);

}  // namespace orv::certlib
