#pragma once
// What WinInet keeps on an Internet handle: the user agent, the proxy, plus
// what TLS trusts and how long a receive may stay silent. A small value:
// requests copy it when opened, so later changes affect later requests only.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/NetOptions.h"
#include "platform/net/ProxySettings.h"
#include "platform/net/TrustSource.h"

namespace orv::net {

class HttpSession {
public:
    explicit HttpSession(std::string agent = {}, ProxySettings proxy = ProxySettings::fromEnvironment())
        : agent_(std::move(agent)), proxy_(std::move(proxy)), receiveTimeout_(NetOptions::receiveTimeout()) {}

    const std::string& agent() const { return agent_; }
    void setAgent(std::string agent) { agent_ = std::move(agent); }

    const ProxySettings& proxy() const { return proxy_; }
    void setProxy(ProxySettings proxy) { proxy_ = std::move(proxy); }

    // Certificate authorities trusted besides the system bundle (null: none).
    const std::shared_ptr<const TrustSource>& trustSource() const { return trust_; }
    void setTrustSource(std::shared_ptr<const TrustSource> trust) { trust_ = std::move(trust); }

    // Longest silence while waiting for response bytes; starts as the
    // process default of NetOptions.
    std::chrono::milliseconds receiveTimeout() const { return receiveTimeout_; }
    void setReceiveTimeout(std::chrono::milliseconds t) { receiveTimeout_ = t; }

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
