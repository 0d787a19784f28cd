#pragma once
// Shared pieces of the network tests: the fixture giving each test its own
// state tree and a clean network environment, the test PKI's files, and a
// one-call request helper.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/net/HttpRequest.h"
#include "platform/net/NetOptions.h"
#include "platform/net/PemTrustSource.h"
#include "platform/net/Url.h"
#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::net::test {

inline std::filesystem::path pki(const std::string& name) {
    return std::filesystem::path(ORV_NET_TEST_PKI_DIR) / name;
}

inline orv::net::testing::TlsOptions serverTls(const std::string& base = "server") {
    orv::net::testing::TlsOptions o;
    o.certificateChain = pki(base + ".pem");
    o.privateKey = pki(base + ".key");
    return o;
}

inline std::shared_ptr<const TrustSource> testRoot() { return PemTrustSource::fromFile(pki("root-ca.pem")); }

class NetTest : public ::testing::Test {
protected:
    NetTest() {
        // Nothing from the caller's environment reaches the transfers.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                              "ORVSIGNER_NET_CONNECT_TO", "ORVSIGNER_NET_CONNECTED"})
            tree.set(v, "");
        savedConnect = NetOptions::connectTimeout();
        savedReceive = NetOptions::receiveTimeout();
        NetOptions::setConnectTimeout(std::chrono::seconds(30));
        NetOptions::setReceiveTimeout(std::chrono::seconds(30));
    }
    ~NetTest() override {
        NetOptions::setConnectTimeout(savedConnect);
        NetOptions::setReceiveTimeout(savedReceive);
    }

    // A session trusting the test root.
    static HttpSession trustingSession(std::string agent = "OrvTests") {
        HttpSession s(std::move(agent), ProxySettings::direct());
        s.setTrustSource(testRoot());
        return s;
    }

    orv::testing::TempStateTree tree;
    std::chrono::milliseconds savedConnect{}, savedReceive{};
};

struct Outcome {
    NetError error = 0;
    int status = 0;
    std::string body;
};

// Opens `url`, sends `body` with `method`, reads the whole body.
inline Outcome fetch(const HttpSession& session, const std::string& url, const std::string& method = "GET",
                     const std::string& body = {}) {
    Outcome o;
    auto parts = crackUrl(url);
    if (!parts) {
        o.error = error::kInvalidUrl;
        return o;
    }
    HttpRequest req(session, HttpConnection::fromUrl(*parts));
    if ((o.error = req.open(method, parts->objectName()))) return o;
    if ((o.error = req.send(body))) return o;
    o.status = req.statusCode();
    o.body = std::string(req.body());
    return o;
}

}  // namespace orv::net::test
