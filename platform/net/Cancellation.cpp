/*
 * Each CancelScope puts a Link at the head of the calling thread's chain, which the process
 * library keeps, and records the previous head as `outer`. Its destructor restores that head, so
 * scopes must end innermost first. Both static checks walk the chain from the innermost link
 * outward, asking each through its `ask` pointer.
 */
#include "platform/net/Cancellation.h"

#include <utility>
#include <vector>

#include "process/ProcessSettings.h"

namespace orv::net {

struct CancelScope::Link : process::CancelLink {
    std::function<bool()> cancelled;

    static bool askCheck(const process::CancelLink* self) noexcept {
        const auto* link = static_cast<const Link*>(self);
        // An empty check never says stop, and a check that throws counts as stop.
        if (!link->cancelled) return false;
        try {
            return link->cancelled();
        } catch (...) {
            return true;
        }
    }
};

CancelScope::CancelScope(std::function<bool()> cancelled) : link_(std::make_unique<Link>()) {
    link_->ask = &Link::askCheck;
    link_->outer = process::threadCancelLink();
    link_->settle = nullptr;
    link_->cancelled = std::move(cancelled);
    // Installed last, once every field is set, because checks on this thread start from this link.
    process::setThreadCancelLink(link_.get());
}

CancelScope::CancelScope(std::function<bool()> cancelled, std::mutex& settle) : CancelScope(std::move(cancelled)) {
    link_->settle = &settle;
}

CancelScope::~CancelScope() { process::setThreadCancelLink(link_->outer); }

bool CancelScope::cancelRequested() noexcept {
    for (const process::CancelLink* l = process::threadCancelLink(); l != nullptr; l = l->outer)
        if (l->ask(l)) return true;
    return false;
}

bool CancelScope::runUnlessCancelled(const std::function<void()>& step) {
    std::vector<std::unique_lock<std::mutex>> held;
    for (const process::CancelLink* l = process::threadCancelLink(); l != nullptr; l = l->outer) {
        // Each link's lock is taken before it is asked and held until `step` ends. An owner that
        // sets its flag under that lock therefore cannot slip in between the check and the step.
        if (l->settle != nullptr) held.emplace_back(*l->settle);
        if (l->ask(l)) return false;
    }
    if (step) step();
    return true;
}

}  // namespace orv::net
