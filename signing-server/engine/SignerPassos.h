#pragma once
// Steps shared by Signer's signing and co-signing operations (private to the
// engine). Each throws FalhaAssinatura with the operation's status, or the
// platform's exception for the error table to map.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cms/ContentSource.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/SignerInfo.h"
#include "platform/crypt/Bytes.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/PrivateKey.h"

namespace orv::signing::passos {

// 40 hexadecimal digits (else -30005; a non-digit -801) to the SHA-1 searched for.
orv::crypt::Sha1Hash hashDoCertificado(const std::string& hashCert);
// -30032 without the key link.
void exigirVinculoChave(const orv::crypt::CertificateContext& certificado);
// A regular file of 1 byte up to the signed 32-bit maximum, read in chunks
// when signed: -401 when it cannot be opened, -30003 when empty or too large.
orv::cms::ContentSource abrirDocumento(const std::string& caminho);
// An attribute made by `fazer`; -30023 when it cannot be encoded.
orv::cms::Attribute atributo(orv::cms::Attribute (*fazer)(std::string_view), std::string_view texto);
// The certificates the message carries for its signer: its own alone, or with
// `opcaoCaminho` 1 its whole path (and `crls` the path's CRLs).
std::vector<orv::crypt::CertificateContext> certificadosDoCaminho(const orv::crypt::CertificateContext& certificado,
                                                                  int opcaoCaminho,
                                                                  std::vector<orv::crypt::CrlContext>& crls);
// Appends to the message's CRL set each CRL it does not hold yet (compared by
// encoded bytes); the ones already there stay as they are. A verifier needs
// each list once, and a co-signer's path usually shares its CRLs with the
// signers before it.
void adicionarCrlsAusentes(orv::cms::SignedDataMessage& mensagem, const std::vector<orv::crypt::CrlContext>& crls);
orv::cms::SignerParams parametrosAssinante(const orv::crypt::PrivateKey& chave,
                                   const orv::crypt::CertificateContext& certificado,
                                   std::chrono::sys_seconds horario, std::vector<orv::cms::Attribute> atributos);

}  // namespace orv::signing::passos
