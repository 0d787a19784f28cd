#pragma once
// OpenSSL's verification errors (X509_V_ERR_*) mapped onto the CryptoAPI
// trust bits: the one table the chain engine reads and a test walks.
// Errors not in the table give UnmappedErrorBits so that an unknown verdict is
// never reported as success.

#include <array>
#include <cstdint>

#include <openssl/x509_vfy.h>

#include "platform/crypt/TrustStatus.h"

namespace orv::crypt {

struct VerifyErrorMapping {
    int verifyError;            // X509_V_ERR_*
    std::uint32_t elementBits;  // set on the element at the error's depth
    std::uint32_t chainBits;    // set on the chain only
};

inline constexpr std::uint32_t UnmappedErrorBits = trust::NotValidForUsage;

// Revocation that could not be decided (no CRL, CRL out of its time, CRL not
// usable) reads as Windows reports a missing or stale CRL: status unknown and
// offline.
inline constexpr std::uint32_t RevocationUndecided =
    trust::RevocationStatusUnknown | trust::OfflineRevocation;

inline constexpr std::array<VerifyErrorMapping, 46> verifyErrorTable{{
    {X509_V_OK, 0, 0},
    // time
    {X509_V_ERR_CERT_NOT_YET_VALID, trust::NotTimeValid, 0},
    {X509_V_ERR_CERT_HAS_EXPIRED, trust::NotTimeValid, 0},
    {X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, trust::NotTimeValid, 0},
    {X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, trust::NotTimeValid, 0},
    // signatures and keys
    {X509_V_ERR_CERT_SIGNATURE_FAILURE, trust::SignatureInvalid, 0},
    {X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE, trust::SignatureInvalid, 0},
    {X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY, trust::SignatureInvalid, 0},
    {X509_V_ERR_CA_KEY_TOO_SMALL, trust::SignatureInvalid, 0},
    {X509_V_ERR_CA_MD_TOO_WEAK, trust::SignatureInvalid, 0},
    {X509_V_ERR_EE_KEY_TOO_SMALL, trust::SignatureInvalid, 0},
    // path
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, trust::UntrustedRoot, 0},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, trust::UntrustedRoot, 0},
    {X509_V_ERR_CERT_UNTRUSTED, trust::UntrustedRoot, 0},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, 0, trust::PartialChain},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0, trust::PartialChain},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, 0, trust::PartialChain},
    {X509_V_ERR_CERT_CHAIN_TOO_LONG, 0, trust::PartialChain},
    {X509_V_ERR_PATH_LOOP, trust::Cyclic, 0},
    // usage and constraints
    {X509_V_ERR_INVALID_PURPOSE, trust::NotValidForUsage, 0},
    {X509_V_ERR_CERT_REJECTED, trust::NotValidForUsage, 0},
    {X509_V_ERR_KEYUSAGE_NO_CERTSIGN, trust::NotValidForUsage, 0},
    {X509_V_ERR_INVALID_CA, trust::InvalidBasicConstraints, 0},
    {X509_V_ERR_INVALID_NON_CA, trust::InvalidBasicConstraints, 0},
    {X509_V_ERR_PATH_LENGTH_EXCEEDED, trust::InvalidBasicConstraints, 0},
    {X509_V_ERR_PROXY_PATH_LENGTH_EXCEEDED, trust::InvalidBasicConstraints, 0},
    {X509_V_ERR_INVALID_EXTENSION, trust::InvalidExtension, 0},
    {X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION, trust::InvalidExtension, 0},
    {X509_V_ERR_INVALID_POLICY_EXTENSION, trust::InvalidPolicyConstraints, 0},
    {X509_V_ERR_NO_EXPLICIT_POLICY, trust::NoIssuanceChainPolicy, 0},
    {X509_V_ERR_PERMITTED_VIOLATION, trust::NotPermittedNameConstraint, 0},
    {X509_V_ERR_EXCLUDED_VIOLATION, trust::ExcludedNameConstraint, 0},
    {X509_V_ERR_SUBTREE_MINMAX, trust::NotSupportedNameConstraint, 0},
    {X509_V_ERR_UNSUPPORTED_CONSTRAINT_TYPE, trust::NotSupportedNameConstraint, 0},
    {X509_V_ERR_UNSUPPORTED_CONSTRAINT_SYNTAX, trust::NotSupportedNameConstraint, 0},
    {X509_V_ERR_UNSUPPORTED_NAME_SYNTAX, trust::NotSupportedNameConstraint, 0},
    // revocation
    {X509_V_ERR_CERT_REVOKED, trust::Revoked, 0},
    {X509_V_ERR_UNABLE_TO_GET_CRL, RevocationUndecided, 0},
    {X509_V_ERR_CRL_HAS_EXPIRED, RevocationUndecided, 0},
    {X509_V_ERR_CRL_NOT_YET_VALID, RevocationUndecided, 0},
    {X509_V_ERR_CRL_SIGNATURE_FAILURE, RevocationUndecided, 0},
    {X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE, RevocationUndecided, 0},
    {X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER, RevocationUndecided, 0},
    {X509_V_ERR_KEYUSAGE_NO_CRL_SIGN, RevocationUndecided, 0},
    {X509_V_ERR_DIFFERENT_CRL_SCOPE, RevocationUndecided, 0},
    {X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION, RevocationUndecided, 0},
}};

// The mapping of one error; UnmappedErrorBits on the element when absent.
constexpr VerifyErrorMapping mapVerifyError(int verifyError) {
    for (const auto& m : verifyErrorTable)
        if (m.verifyError == verifyError) return m;
    return {verifyError, UnmappedErrorBits, 0};
}

}  // namespace orv::crypt
