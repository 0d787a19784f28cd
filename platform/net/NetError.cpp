/*
 * Maps each error number of NetError.h to a short English name through one switch; the numbers are
 * plain integers, so any value without a case falls through to the closing return.
 */
#include "platform/net/NetError.h"

namespace orv::net {

// The case values must stay distinct, since two constants with the same number as case labels
// would not compile. kCancelled (1223) and kOperationCancelled (12017) are separate numbers with
// separate names, and kInvalidQueryRequest is named even though this layer never produces it.
const char* errorName(NetError e) {
    switch (e) {
    case error::kSuccess: return "success";
    case error::kInvalidParameter: return "invalid parameter";
    case error::kCancelled: return "cancelled";
    case error::kTimeout: return "timeout";
    case error::kInternalError: return "internal error";
    case error::kInvalidUrl: return "invalid URL";
    case error::kUnrecognizedScheme: return "unrecognized scheme";
    case error::kNameNotResolved: return "name not resolved";
    case error::kLoginFailure: return "login failure";
    case error::kOperationCancelled: return "operation cancelled";
    case error::kIncorrectHandleState: return "incorrect handle state";
    case error::kCannotConnect: return "cannot connect";
    case error::kConnectionAborted: return "connection aborted";
    case error::kConnectionReset: return "connection reset";
    case error::kForceRetry: return "force retry";
    case error::kCertDateInvalid: return "certificate date invalid";
    case error::kCertCommonNameInvalid: return "certificate name invalid";
    case error::kHttpsToHttpOnRedirect: return "https to http on redirect";
    case error::kClientAuthCertNeeded: return "client certificate needed";
    case error::kInvalidCa: return "invalid CA";
    case error::kClientAuthNotSetUp: return "client authentication not set up";
    case error::kCertRevocationFailed: return "certificate revocation check failed";
    case error::kHeaderNotFound: return "header not found";
    case error::kInvalidServerResponse: return "invalid server response";
    case error::kInvalidHeader: return "invalid header";
    case error::kInvalidQueryRequest: return "invalid query request";
    case error::kRedirectFailed: return "redirect failed";
    case error::kSecurityChannelError: return "security channel error";
    case error::kRedirectNeedsConfirmation: return "redirect needs confirmation";
    case error::kInvalidCertificate: return "invalid certificate";
    case error::kCertRevoked: return "certificate revoked";
    case error::kDecodingFailed: return "decoding failed";
    }
    // The switch has no default, so every number without a case ends here, for example 12001 or 5.
    return "unknown";
}

}  // namespace orv::net
