#include "platform/net/ErrorDialog.h"

#include <utility>

#include "platform/net/HttpRequest.h"
#include "process/ProcessSettings.h"

// The handler lives in the process library (process/ProcessSettings.h): the
// desktop installs it once, and a request made by an in-process server's own
// copy of this code must find it.

namespace orv::net {

void ErrorDialog::setHandler(Handler handler) {
    // The replaced handler is destroyed here, outside the process library's lock.
    Handler previous = process::exchangeErrorDialogHandler(std::move(handler));
}

NetError ErrorDialog::show(HttpRequest* request, NetError error, unsigned flags) {
    const Handler handler = process::errorDialogHandler();
    if (!handler) return error::kCancelled;
    Context ctx{request, error, request ? request->statusCode() : 0, flags};
    return handler(ctx);
}

}  // namespace orv::net
