#pragma once
// Helpers of the verification tests: signatures and time-stamp tokens made by
// the openssl command line (the independent implementation the verdicts are
// compared with), byte-level damage to a signature file, and tokens attached
// to a signer as its id-aa-timeStampToken unsigned attribute.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SigningTestSupport.h"

namespace orv::signing::testing {

// `openssl cms -sign -binary -outform DER` with each stem of the test PKI as
// a signer (its .pem and .key), the digest `md` (sha1, sha256), `-nodetach`
// unless `desanexada`, plus `extras` (e.g. -nocerts, -certfile ...).
void opensslAssina(const fs::path& documento, const fs::path& saida, const std::vector<std::string>& signatarios,
                   const std::string& md, bool desanexada, const std::vector<std::string>& extras = {});

struct VeredictoOpenssl {
    bool valido = false;
    std::string saida;
};
// `openssl cms -verify -binary -inform DER -purpose any` trusting chain.pem
// (root-ca and intermediate-ca: openssl 3.0's cms takes no untrusted
// chain certificates on verification); `conteudo` for a detached
// signature; `crl` adds -crl_check (CRLs carried in the message); `saidaConteudo`
// receives -out.
VeredictoOpenssl opensslVerifica(const fs::path& assinatura, const std::optional<fs::path>& conteudo, bool crl,
                                 const std::optional<fs::path>& saidaConteudo);

// Flips one byte in the middle of the first occurrence of `trecho` in the file.
void corromper(const fs::path& arquivo, const Bytes& trecho);

// The signature value (encrypted digest) and content of signer/message as
// the CMS codec reads them.
Bytes valorAssinatura(const fs::path& assinatura, std::size_t signatario);

// Adds `token` as the first id-aa-timeStampToken value of signer i and rewrites the file.
void anexarCarimbo(const fs::path& assinatura, std::size_t signatario, const Bytes& token);

// A token from `openssl ts -reply` over `digestHex` (the digest of the
// signer's signature value) with algorithm `md` (sha1, sha256, sha512),
// signed by `autoridade` (a stem of the test PKI); `serialHex` goes into the
// serial file; `nonce` false asks with -no_nonce. `pasta` holds the work files.
Bytes opensslCarimbo(const fs::path& pasta, const std::string& digestHex, const std::string& md,
                     const std::string& autoridade, const std::string& serialHex, bool nonce);

// A token whose TSTInfo is made by `openssl asn1parse -genconf` from
// `tstinfoConf` (an asn1parse configuration whose top item is named tstinfo)
// and signed with `openssl cms -sign` by `autoridade` (any key: this is how a
// back-dated or otherwise crafted token is made).
Bytes tokenArtesanal(const fs::path& pasta, const std::string& tstinfoConf, const std::string& autoridade);

// What `openssl ts -reply -token_in -text` prints for the token.
std::string opensslTextoToken(const fs::path& pasta, const Bytes& token);

}  // namespace orv::signing::testing
