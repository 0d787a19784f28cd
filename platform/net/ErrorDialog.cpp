#include "platform/net/ErrorDialog.h"

#include <mutex>

#include "platform/net/HttpRequest.h"

namespace orv::net {

namespace {
std::mutex gMutex;
ErrorDialog::Handler gHandler;
}  // namespace

void ErrorDialog::setHandler(Handler handler) {
    std::lock_guard lock(gMutex);
    gHandler = std::move(handler);
}

NetError ErrorDialog::show(HttpRequest* request, NetError error, unsigned flags) {
    Handler handler;
    {
        std::lock_guard lock(gMutex);
        handler = gHandler;
    }
    if (!handler) return error::kCancelled;
    Context ctx{request, error, request ? request->statusCode() : 0, flags};
    return handler(ctx);
}

}  // namespace orv::net
