#pragma once
// What a PKCS#11 return value means for a key on a token: the CryptErrc a
// caller sees. A wrong PIN is BadPassphrase (the prompt is asked again); a
// blocked or expired PIN, a removed token and a failing device make the key
// unavailable; a cancelled PIN pad is a cancellation. Return values that are
// not listed leave the key unavailable too: the token refused and there is
// nothing the caller can change. (CKR_USER_ALREADY_LOGGED_IN is not here: at
// login it means the token is already unlocked, which is success.)

#include <array>
#include <cstdint>

#include "platform/crypt/CryptError.h"

namespace orv::crypt {

struct TokenErrorRow {
    std::uint32_t returnValue;  // the PKCS#11 CKR_* number
    CryptErrc code;
    const char* meaning;  // completes "the token ...": for messages
};

inline constexpr std::array<TokenErrorRow, 25> tokenErrorTable = {{
    {0x00000001, CryptErrc::Cancelled, "cancelled the operation"},              // CKR_CANCEL
    {0x00000002, CryptErrc::Internal, "ran out of memory on this computer"},    // CKR_HOST_MEMORY
    {0x00000003, CryptErrc::KeyUnavailable, "is in a slot that no longer exists"},  // CKR_SLOT_ID_INVALID
    {0x00000005, CryptErrc::KeyUnavailable, "reported a general error"},        // CKR_GENERAL_ERROR
    {0x00000006, CryptErrc::KeyUnavailable, "could not carry out the operation"},  // CKR_FUNCTION_FAILED
    {0x00000030, CryptErrc::KeyUnavailable, "reported a device error"},         // CKR_DEVICE_ERROR
    {0x00000031, CryptErrc::KeyUnavailable, "ran out of memory"},               // CKR_DEVICE_MEMORY
    {0x00000032, CryptErrc::KeyUnavailable, "was removed"},                     // CKR_DEVICE_REMOVED
    {0x00000050, CryptErrc::Cancelled, "cancelled the operation"},              // CKR_FUNCTION_CANCELED
    {0x00000060, CryptErrc::KeyUnavailable, "no longer holds the key"},         // CKR_KEY_HANDLE_INVALID
    {0x00000082, CryptErrc::KeyUnavailable, "no longer holds the object"},      // CKR_OBJECT_HANDLE_INVALID
    {0x000000A0, CryptErrc::BadPassphrase, "refused the PIN as incorrect"},     // CKR_PIN_INCORRECT
    {0x000000A1, CryptErrc::BadPassphrase, "refused the PIN as invalid"},       // CKR_PIN_INVALID
    {0x000000A2, CryptErrc::BadPassphrase, "refused the PIN's length"},         // CKR_PIN_LEN_RANGE
    {0x000000A3, CryptErrc::KeyUnavailable, "has an expired PIN that must be changed first"},  // CKR_PIN_EXPIRED
    {0x000000A4, CryptErrc::KeyUnavailable, "has its PIN blocked"},             // CKR_PIN_LOCKED
    {0x000000B0, CryptErrc::KeyUnavailable, "closed the session"},              // CKR_SESSION_CLOSED
    {0x000000B1, CryptErrc::KeyUnavailable, "has too many open sessions"},      // CKR_SESSION_COUNT
    {0x000000B3, CryptErrc::KeyUnavailable, "lost the session"},                // CKR_SESSION_HANDLE_INVALID
    {0x000000E0, CryptErrc::KeyUnavailable, "is not present"},                  // CKR_TOKEN_NOT_PRESENT
    {0x000000E1, CryptErrc::KeyUnavailable, "is not recognized by its driver"},  // CKR_TOKEN_NOT_RECOGNIZED
    {0x00000101, CryptErrc::KeyUnavailable, "is not unlocked"},                 // CKR_USER_NOT_LOGGED_IN
    {0x00000102, CryptErrc::KeyUnavailable, "has no user PIN set"},             // CKR_USER_PIN_NOT_INITIALIZED
    {0x00000104, CryptErrc::KeyUnavailable, "is unlocked by another user"},     // CKR_USER_ANOTHER_ALREADY_LOGGED_IN
    {0x00000190, CryptErrc::KeyUnavailable, "driver is not started"},           // CKR_CRYPTOKI_NOT_INITIALIZED
}};

// The row for `returnValue`, or nullptr when it is not listed (KeyUnavailable).
constexpr const TokenErrorRow* findTokenError(std::uint32_t returnValue) {
    for (const auto& row : tokenErrorTable)
        if (row.returnValue == returnValue) return &row;
    return nullptr;
}

constexpr CryptErrc tokenErrorCode(std::uint32_t returnValue) {
    // A loop over values, not findTokenError: GCC's UBSan null-pointer checks
    // make a pointer test non-constant, which breaks the static_asserts.
    for (const auto& row : tokenErrorTable)
        if (row.returnValue == returnValue) return row.code;
    return CryptErrc::KeyUnavailable;
}

}  // namespace orv::crypt
