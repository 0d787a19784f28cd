#pragma once
// Cancellation of the network waits of one thread. A CancelScope installs a
// check on the thread that makes it, until it is destroyed; every HTTP
// transfer and raw TCP wait made on that thread meanwhile asks it at least
// every kPollInterval and, once it says stop, ends with kOperationCancelled
// (12017, WinInet's number for a request whose handle was closed while it
// waited): a send or receive fails, never a success.
//
// The scope is kept in the process-wide shared object (liborvnetprocess.so),
// not in this library: an in-process server keeps its own copy of
// platform/net, and a transfer it makes on the thread of a caller that
// installed a scope sees that scope all the same. A worker thread that calls
// a server for a long exchange makes a scope over its cancellation flag, and
// the exchange ends soon after the flag is set from any thread.
//
// Scopes nest: while an inner scope lives, the outer ones still count. A
// scope must be destroyed on the thread that made it, innermost first.
//
// A step that must not happen once its owner has given the work up (a CRL
// written into a store) runs through runUnlessCancelled. An owner that needs
// to know, when its cancel returns, that no such step is still to come makes
// the scope with a settle lock and sets its flag while holding that lock: the
// step then either ended before the flag was set or never runs.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace orv::net {

class CancelScope {
public:
    // The longest a wait goes on after the check starts saying stop.
    static constexpr std::chrono::milliseconds kPollInterval{100};

    // `cancelled` is asked on this thread only; it must be cheap (an atomic
    // flag). An empty check never says stop.
    explicit CancelScope(std::function<bool()> cancelled);
    // The same, with the lock the owner holds while it says stop.
    CancelScope(std::function<bool()> cancelled, std::mutex& settle);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

    // True when a scope of the calling thread says stop. A check that
    // throws counts as stop: nobody can say the answer is still wanted.
    static bool cancelRequested() noexcept;

    // Runs `step` when no scope of the calling thread says stop, holding the
    // settle locks of those scopes (innermost first) from the checks to the
    // step's end; false when it did not run. `step` must be short and must
    // not wait for the thread of any scope's owner.
    static bool runUnlessCancelled(const std::function<void()>& step);

    struct Link;

private:
    std::unique_ptr<Link> link_;
};

}  // namespace orv::net
