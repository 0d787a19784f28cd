#pragma once
// Private. The settings of platform/net that hold for the whole process,
// built as their own shared object (orv_platform_net_process, never
// unloaded): the time-outs of NetOptions, the handler of ErrorDialog and the
// override of Connectivity, and the cancellation scope of each thread. Every in-process server keeps its own hidden copy
// of platform/net, so a setting kept in that copy would never see the one the
// host program makes; here there is one per process, whichever copy asks.
//
// Safe to use from any thread. Nothing here throws.

#include <mutex>

#include "platform/net/ErrorDialog.h"

namespace orv::net::process {

// Milliseconds, already clamped by NetOptions.
void setConnectTimeoutMs(long long ms) noexcept;
long long connectTimeoutMs() noexcept;
void setReceiveTimeoutMs(long long ms) noexcept;
long long receiveTimeoutMs() noexcept;

// Installs `handler` (empty: none) and gives back the one it replaces, so
// that the caller destroys that outside the lock.
ErrorDialog::Handler exchangeErrorDialogHandler(ErrorDialog::Handler handler);
// A copy of the current handler, to be called without holding any lock.
ErrorDialog::Handler errorDialogHandler();

// -1 no override, 0 not connected, 1 connected.
void setConnectivityOverride(int value) noexcept;
int connectivityOverride() noexcept;

// One cancellation check of a thread (CancelScope of Cancellation.h). `ask`
// is the code of the copy of platform/net that installed it, so another copy
// calls it without knowing how that copy keeps its check; `outer` is the
// scope it nests in (null: none); `settle` is the lock under which the
// scope's owner says stop (null: none).
struct CancelLink {
    bool (*ask)(const CancelLink* self) noexcept;
    const CancelLink* outer;
    std::mutex* settle;
};
// The innermost check of the calling thread (null: none), and its change.
const CancelLink* threadCancelLink() noexcept;
void setThreadCancelLink(const CancelLink* link) noexcept;

}  // namespace orv::net::process
