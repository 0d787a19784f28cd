#pragma once
// The CryptoAPI trust-status bits that callers of the chain engine read
// (CERT_TRUST_STATUS dwErrorStatus / dwInfoStatus). The values are
// CryptoAPI's; the names are ours. No OpenSSL here: the desktop may include it.

#include <cstdint>

namespace orv::crypt::trust {

// Element and chain error bits.
inline constexpr std::uint32_t NoError = 0x0;
inline constexpr std::uint32_t NotTimeValid = 0x1;
inline constexpr std::uint32_t NotTimeNested = 0x2;
inline constexpr std::uint32_t Revoked = 0x4;
inline constexpr std::uint32_t SignatureInvalid = 0x8;
inline constexpr std::uint32_t NotValidForUsage = 0x10;
inline constexpr std::uint32_t UntrustedRoot = 0x20;
inline constexpr std::uint32_t RevocationStatusUnknown = 0x40;
inline constexpr std::uint32_t Cyclic = 0x80;
inline constexpr std::uint32_t InvalidExtension = 0x100;
inline constexpr std::uint32_t InvalidPolicyConstraints = 0x200;
inline constexpr std::uint32_t InvalidBasicConstraints = 0x400;
inline constexpr std::uint32_t InvalidNameConstraints = 0x800;
inline constexpr std::uint32_t NotSupportedNameConstraint = 0x1000;
inline constexpr std::uint32_t NotDefinedNameConstraint = 0x2000;
inline constexpr std::uint32_t NotPermittedNameConstraint = 0x4000;
inline constexpr std::uint32_t ExcludedNameConstraint = 0x8000;
inline constexpr std::uint32_t OfflineRevocation = 0x1000000;
inline constexpr std::uint32_t NoIssuanceChainPolicy = 0x2000000;
// Chain-level error bits.
inline constexpr std::uint32_t PartialChain = 0x10000;
inline constexpr std::uint32_t CtlNotTimeValid = 0x20000;
inline constexpr std::uint32_t CtlSignatureInvalid = 0x40000;
inline constexpr std::uint32_t CtlNotValidForUsage = 0x80000;

// Element info bits.
inline constexpr std::uint32_t HasExactMatchIssuer = 0x1;
inline constexpr std::uint32_t HasKeyMatchIssuer = 0x2;
inline constexpr std::uint32_t HasNameMatchIssuer = 0x4;
inline constexpr std::uint32_t IsSelfSigned = 0x8;
inline constexpr std::uint32_t HasPreferredIssuer = 0x100;
inline constexpr std::uint32_t HasValidNameConstraints = 0x800;
// Chain-level info bit.
inline constexpr std::uint32_t IsComplexChain = 0x10000;

}  // namespace orv::crypt::trust
