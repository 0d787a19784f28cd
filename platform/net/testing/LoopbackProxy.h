#pragma once
// Test support: a forward HTTP proxy on 127.0.0.1 with an ephemeral port. It
// relays absolute-form requests ("GET http://127.0.0.1:PORT/x") and opens
// CONNECT tunnels, only ever to 127.0.0.1 or localhost (other targets get
// 502). Every request it receives is recorded, Proxy-Authorization included,
// so a test can check that proxy credentials reached the proxy; relayed
// requests lose Proxy-Authorization and Proxy-Connection on the way, as a
// real proxy drops them, so the origin's own record shows what the client
// sent to the origin.
//
// With required credentials, requests without the matching basic
// Proxy-Authorization get 407 and a basic challenge.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/testing/LoopbackHttpServer.h"

namespace orv::net::testing {

class LoopbackProxy {
public:
    struct Credentials {
        std::string user, password;
    };
    explicit LoopbackProxy(std::optional<Credentials> required = std::nullopt);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    std::uint16_t port() const;
    std::string url() const;  // "http://127.0.0.1:PORT"
    std::vector<RecordedRequest> requests() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orv::net::testing
