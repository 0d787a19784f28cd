#include "ProcessSettings.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace orv::net::process {

namespace {
std::atomic<long long> connectMs{60000};
std::atomic<long long> receiveMs{60000};
std::atomic<int> connectedOverride{-1};
// Each thread's own: a scope is made and destroyed on the thread it serves.
thread_local const CancelLink* cancelLink = nullptr;

std::mutex handlerMutex;
// Never destroyed: a server's copy may still fail a request while the
// process's static objects are being destroyed at exit.
ErrorDialog::Handler& handlerSlot() {
    static auto* handler = new ErrorDialog::Handler;
    return *handler;
}
}  // namespace

void setConnectTimeoutMs(long long ms) noexcept { connectMs = ms; }
long long connectTimeoutMs() noexcept { return connectMs.load(); }
void setReceiveTimeoutMs(long long ms) noexcept { receiveMs = ms; }
long long receiveTimeoutMs() noexcept { return receiveMs.load(); }

ErrorDialog::Handler exchangeErrorDialogHandler(ErrorDialog::Handler handler) {
    std::lock_guard lock(handlerMutex);
    std::swap(handlerSlot(), handler);
    return handler;
}

ErrorDialog::Handler errorDialogHandler() {
    std::lock_guard lock(handlerMutex);
    return handlerSlot();
}

void setConnectivityOverride(int value) noexcept { connectedOverride = value; }
int connectivityOverride() noexcept { return connectedOverride.load(); }

const CancelLink* threadCancelLink() noexcept { return cancelLink; }
void setThreadCancelLink(const CancelLink* link) noexcept { cancelLink = link; }

}  // namespace orv::net::process
