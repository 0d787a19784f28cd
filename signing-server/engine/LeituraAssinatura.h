#pragma once
// Reading a signature that is not plain DER: Base64 text, bare or in PEM
// armour, written 8-bit or as UTF-16 text. The armour may be any of the
// forms signatures and CRLs are found in ("-----BEGIN CMS-----",
// "-----BEGIN PKCS7-----", "-----BEGIN PKCS #7 SIGNED DATA-----",
// "-----BEGIN X509 CRL-----"), each closed by its own END line. A text
// armoured otherwise (a certificate, a key) or whose END line is missing is
// refused with -30002 (not decodable as a CMS message), never passed on as an
// exception of another kind.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::signing {

// The bytes of the text: the armour's body or the whole text, Base64-decoded
// (characters outside the alphabet are skipped). UTF-16 text is narrowed
// first. Throws FalhaAssinatura -30002 for armour of another kind or broken
// armour.
std::vector<std::uint8_t> decodificarTextoAssinatura(std::span<const std::uint8_t> arquivo);

// A signature file's bytes; empty when it cannot be opened, is not a regular
// file, is empty, or is larger than a signed 32-bit length (refused, never
// wrapped), or changes while read. Opened without blocking, so a FIFO never
// hangs the caller (platform/os RegularFile.h).
std::vector<std::uint8_t> lerArquivoAssinatura(const std::string& caminho);

// True when the text holds a PEM boundary line ("-----BEGIN ").
bool temArmaduraPem(std::string_view texto);

}  // namespace orv::signing
