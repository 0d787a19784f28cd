#pragma once
// Error numbers of the network layer. They are the numbers WinInet gives for
// the same failures (public values), so that callers written against WinInet
// keep their tables: 12002 is a time-out wherever it comes from. 0 is success.
//
// Which transport failure becomes which number is decided in one place, the
// table in ErrorTable.h.

#include <cstdint>

namespace orv::net {

using NetError = std::uint32_t;

namespace error {
inline constexpr NetError kSuccess = 0;
// Plain system numbers used where WinInet uses them too.
inline constexpr NetError kInvalidParameter = 87;      // a malformed verb or argument
inline constexpr NetError kCancelled = 1223;           // the error dialog was dismissed
// WinInet numbers.
inline constexpr NetError kTimeout = 12002;
inline constexpr NetError kInternalError = 12004;
inline constexpr NetError kInvalidUrl = 12005;
inline constexpr NetError kUnrecognizedScheme = 12006;
inline constexpr NetError kNameNotResolved = 12007;
inline constexpr NetError kLoginFailure = 12015;
inline constexpr NetError kOperationCancelled = 12017;
inline constexpr NetError kIncorrectHandleState = 12019;
inline constexpr NetError kCannotConnect = 12029;
inline constexpr NetError kConnectionAborted = 12030;
inline constexpr NetError kConnectionReset = 12031;
inline constexpr NetError kForceRetry = 12032;
inline constexpr NetError kCertDateInvalid = 12037;
inline constexpr NetError kCertCommonNameInvalid = 12038;
inline constexpr NetError kHttpsToHttpOnRedirect = 12040;
inline constexpr NetError kClientAuthCertNeeded = 12044;
inline constexpr NetError kInvalidCa = 12045;
inline constexpr NetError kClientAuthNotSetUp = 12046;
inline constexpr NetError kCertRevocationFailed = 12057;
inline constexpr NetError kHeaderNotFound = 12150;
inline constexpr NetError kInvalidServerResponse = 12152;
inline constexpr NetError kInvalidHeader = 12153;
// WinInet calls 12154 ERROR_HTTP_INVALID_QUERY_REQUEST. This layer never
// produces it: a query of a missing header gives kHeaderNotFound and a query
// before any response kIncorrectHandleState.
inline constexpr NetError kInvalidQueryRequest = 12154;
inline constexpr NetError kRedirectFailed = 12156;
inline constexpr NetError kSecurityChannelError = 12157;
inline constexpr NetError kRedirectNeedsConfirmation = 12168;
inline constexpr NetError kInvalidCertificate = 12169;
inline constexpr NetError kCertRevoked = 12170;
inline constexpr NetError kDecodingFailed = 12175;
}  // namespace error

// A short English name of the number ("timeout", "invalid CA"), for logs and
// test messages; "unknown" for numbers this layer does not produce.
const char* errorName(NetError e);

}  // namespace orv::net
