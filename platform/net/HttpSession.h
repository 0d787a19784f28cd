#pragma once
// What WinInet keeps on an Internet handle: the user agent, the proxy, plus
// what TLS trusts and how long a receive may stay silent. A small value:
// requests copy it when opened, so later changes affect later requests only.
// The proxy password held here is wiped when replaced and when the session
// is destroyed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/NetOptions.h"
#include "platform/net/ProxySettings.h"
#include "platform/net/TrustSource.h"

namespace orv::net {

class HttpSession {
public:
    explicit HttpSession(std::string agent = {}, ProxySettings proxy = ProxySettings::fromEnvironment())
        : agent_(std::move(agent)), proxy_(std::move(proxy)), receiveTimeout_(NetOptions::receiveTimeout()) {
        wipeSecret(proxy.password);  // what a short password leaves in the moved-from text
    }
    ~HttpSession() { wipeSecret(proxy_.password); }
    HttpSession(const HttpSession&) = default;
    HttpSession(HttpSession&& other) noexcept
        : agent_(std::move(other.agent_)),
          proxy_(std::move(other.proxy_)),
          trust_(std::move(other.trust_)),
          receiveTimeout_(other.receiveTimeout_),
          maxResponseBytes_(other.maxResponseBytes_) {
        wipeSecret(other.proxy_.password);
    }
    HttpSession& operator=(const HttpSession& other) {
        if (this != &other) {
            HttpSession copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    HttpSession& operator=(HttpSession&& other) noexcept {
        if (this != &other) {
            // Wiped before the assignment, which may reuse or free the buffer.
            wipeSecret(proxy_.password);
            agent_ = std::move(other.agent_);
            proxy_ = std::move(other.proxy_);
            trust_ = std::move(other.trust_);
            receiveTimeout_ = other.receiveTimeout_;
            maxResponseBytes_ = other.maxResponseBytes_;
            wipeSecret(other.proxy_.password);
        }
        return *this;
    }

    const std::string& agent() const { return agent_; }
    void setAgent(std::string agent) { agent_ = std::move(agent); }

    const ProxySettings& proxy() const { return proxy_; }
    void setProxy(ProxySettings proxy) {
        wipeSecret(proxy_.password);
        proxy_ = std::move(proxy);
        wipeSecret(proxy.password);
    }

    // Certificate authorities trusted besides the system bundle (null: none).
    const std::shared_ptr<const TrustSource>& trustSource() const { return trust_; }
    void setTrustSource(std::shared_ptr<const TrustSource> trust) { trust_ = std::move(trust); }

    // Longest silence while waiting for response bytes; starts as the
    // process default of NetOptions.
    std::chrono::milliseconds receiveTimeout() const { return receiveTimeout_; }
    void setReceiveTimeout(std::chrono::milliseconds t) { receiveTimeout_ = t; }
    // Longest time a whole transfer may take once connected before it has
    // moved any byte; every NetOptions::kMinimumTransferRate bytes moved add
    // a second (NetOptions::transferDeadline). Besides it, a transfer that
    // stays below that rate for a whole receive time-out ends (libcurl's
    // low-speed limit): a server that sends one byte just inside every
    // receive time-out would otherwise hold the caller for ever. Both follow
    // the receive time-out, so one setting governs them.
    std::chrono::milliseconds transferDeadline() const { return NetOptions::transferDeadline(receiveTimeout_); }
    std::chrono::milliseconds transferDeadline(std::uint64_t bytesMoved) const {
        return NetOptions::transferDeadline(receiveTimeout_, bytesMoved);
    }

    // Bodies are held in memory; a larger one ends the transfer with
    // kInternalError. Default 64 MiB (CRLs and time-stamp responses are far
    // smaller).
    std::size_t maxResponseBytes() const { return maxResponseBytes_; }
    void setMaxResponseBytes(std::size_t n) { maxResponseBytes_ = n; }

private:
    std::string agent_;
    ProxySettings proxy_;
    std::shared_ptr<const TrustSource> trust_;
    std::chrono::milliseconds receiveTimeout_;
    std::size_t maxResponseBytes_ = std::size_t{64} << 20;
};

}  // namespace orv::net
