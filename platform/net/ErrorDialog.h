#pragma once
// The stand-in for WinInet's InternetErrorDlg: a request failed or the server
// asked for authentication (401, 407) and the program may let the user
// answer. The answer comes from a handler the program installs (the desktop
// installs one that shows a dialog); without a handler no window is shown
// and the call returns kCancelled at once, so a process without a display
// (a server, a test, the CRL updater at log-on) never blocks here.
//
// The handler is kept once per process (liborvnetprocess.so): the one the
// host program installs also answers for the in-process servers.
//
// A handler may change the request before answering kForceRetry, for
// instance setting credentials with setCredentials or setProxyCredentials;
// sending again is the caller's decision.

#include <functional>

#include "platform/net/NetError.h"

namespace orv::net {

class HttpRequest;

class ErrorDialog {
public:
    // WinInet's flag values, passed through to the handler.
    static constexpr unsigned kFilterForErrors = 0x01;
    static constexpr unsigned kChangeOptions = 0x02;
    static constexpr unsigned kGenerateData = 0x04;

    struct Context {
        HttpRequest* request;  // may be null
        NetError error;        // the failure, or 0 to let the status decide
        int httpStatus;        // the request's status code, 0 when none
        unsigned flags;
    };
    // Returns 0 (done), kCancelled or kForceRetry.
    using Handler = std::function<NetError(const Context&)>;

    // Installs the process-wide handler; an empty one restores the default.
    static void setHandler(Handler handler);
    static NetError show(HttpRequest* request, NetError error, unsigned flags);
};

}  // namespace orv::net
