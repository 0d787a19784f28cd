#pragma once
// Test support: a time-stamping authority on 127.0.0.1 with ephemeral ports,
// with an HTTP, an HTTPS and a raw TCP front end (RFC 3161 sections 3.4 and
// 3.3). By default every request is answered by `openssl ts -reply`, run as a
// process per request with a TSA configuration over the test PKI's "tsa"
// certificate and key; a responder installed by the test may answer anything
// instead (refusals, wrong imprints, replays, HTTP errors, chunked bodies,
// early closes, silence).
//
// A request wrapped in a CMS SignedData (an authenticated request) is
// unwrapped before it is answered; a request carrying the private-arc
// extensions is answered as the RFC 3161 request it contains (the extensions
// dropped and certReq FALSE left out), as an authority of that arc would;
// one that asks for a detached signature (1.3.6.1.4.1.13579.2.5.0, output
// kind 2) is answered with the authority's CMS SignedData without content
// whose message-digest attribute is the request's imprint.
//
//   LoopbackTsa tsa(TsaOptions::defaults(ORV_TEST_PKI_DIR));
//   engine.setServidor(tsa.httpUrl());          // or httpsUrl(), or "127.0.0.1" + tcpPort()
//   ...
//   EXPECT_EQ(tsa.requests().size(), 1u);

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/testing/LoopbackHttpServer.h"

namespace orv::tspk::testing {

using Bytes = std::vector<std::uint8_t>;

// A whole file's bytes, and a file written over with some; both throw when
// the file cannot be read or written.
Bytes readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const Bytes& b);

struct TsaOptions {
    std::filesystem::path pkiDir;        // the test PKI (ORV_TEST_PKI_DIR)
    std::string signer = "tsa";          // stem of the signer's .pem and .key in pkiDir
    std::string policy = "1.3.6.1.4.1.13579.2.1.0";
    std::string otherPolicies = "2.16.76.1.6.2";
    std::string digests = "sha1, sha224, sha256, sha512";
    std::string signerDigest = "sha256";
    std::string accuracy;                // e.g. "secs:1, millisecs:500, microsecs:100"; empty: none
    bool ordering = false;
    bool tsaName = false;
    bool includeChain = true;            // the intermediate and root go into the token too
    // The serial file's first value (hexadecimal); openssl ts adds one before
    // each token, so the first token's serial number is this plus one.
    std::string firstSerial = "01";

    static TsaOptions defaults(const std::filesystem::path& pkiDir) {
        TsaOptions o;
        o.pkiDir = pkiDir;
        return o;
    }
};

struct TsaRequest {
    std::string transport;   // "http", "https" or "tcp"
    Bytes raw;               // the bytes as received (after the TCP framing)
    Bytes query;             // the TimeStampReq inside (unwrapped when signed)
    bool authenticated = false;
    std::string signerSubject;   // one-line subject of the CMS signer, when authenticated
    std::string contentType;     // HTTP only
    std::string path;            // HTTP only
    std::uint8_t tcpFlag = 0;    // TCP only: the flag byte
};

struct TsaAnswer {
    enum class TcpMode {
        Framed,   // length (body + 1), flag 05, body
        Raw,      // the body bytes exactly as given, no framing
        Silent,   // never answer (until the authority stops)
        Close,    // close without answering
        Drip,     // announce a 100000-byte answer, then one byte every dripInterval until stopped
    };
    Bytes body;
    int httpStatus = 200;
    orv::net::testing::Response::Framing httpFraming = orv::net::testing::Response::Framing::ContentLength;
    std::size_t chunkSize = 0;
    std::uint64_t declaredLength = 0;  // Framing::DeclaredLength
    TcpMode tcpMode = TcpMode::Framed;
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds dripInterval{0};  // Framing::Drip and TcpMode::Drip

    static TsaAnswer reply(Bytes body) {
        TsaAnswer a;
        a.body = std::move(body);
        return a;
    }
    static TsaAnswer status(int code) {
        TsaAnswer a;
        a.httpStatus = code;
        return a;
    }
    static TsaAnswer silent() {
        TsaAnswer a;
        a.httpFraming = orv::net::testing::Response::Framing::Silent;
        a.tcpMode = TcpMode::Silent;
        return a;
    }
    static TsaAnswer close() {
        TsaAnswer a;
        a.httpFraming = orv::net::testing::Response::Framing::Close;
        a.tcpMode = TcpMode::Close;
        return a;
    }
    // Never ends in time, yet never stays silent for a whole interval.
    static TsaAnswer drip(std::chrono::milliseconds interval) {
        TsaAnswer a;
        a.httpFraming = orv::net::testing::Response::Framing::Drip;
        a.declaredLength = 100000;
        a.body = Bytes{0x30};
        a.tcpMode = TcpMode::Drip;
        a.dripInterval = interval;
        return a;
    }
    static TsaAnswer raw(Bytes bytes) {
        TsaAnswer a;
        a.body = std::move(bytes);
        a.tcpMode = TcpMode::Raw;
        return a;
    }
};

class LoopbackTsa {
public:
    using Responder = std::function<TsaAnswer(const TsaRequest&)>;

    explicit LoopbackTsa(TsaOptions options);
    ~LoopbackTsa();
    LoopbackTsa(const LoopbackTsa&) = delete;
    LoopbackTsa& operator=(const LoopbackTsa&) = delete;

    // "http://127.0.0.1:PORT/tsa" and the HTTPS one (certificate tls-server:
    // names localhost and 127.0.0.1, issued under the test root).
    std::string httpUrl(const std::string& path = "/tsa", const std::string& host = "127.0.0.1") const;
    std::string httpsUrl(const std::string& path = "/tsa", const std::string& host = "127.0.0.1") const;
    std::uint16_t httpPort() const;
    std::uint16_t httpsPort() const;
    std::uint16_t tcpPort() const;

    // Replaces the answering (null: back to `openssl ts -reply`).
    void setResponder(Responder responder);

    // `openssl ts -reply` over `query` with this authority's configuration;
    // the DER TimeStampResp. Throws std::runtime_error when openssl fails.
    Bytes reply(const Bytes& query) const;
    // The same with another configuration (a variant of this one's options).
    Bytes reply(const Bytes& query, const TsaOptions& options) const;

    // The detached signature answering a kind 2 query (throws when the query
    // asks for none or signing fails).
    Bytes detachedReply(const Bytes& query) const;

    std::vector<TsaRequest> requests() const;
    std::size_t requestCount() const;
    // The folder holding the configuration and the files of each answer.
    const std::filesystem::path& workDir() const { return workDir_; }

    void stop();

    // The RFC 3161 request inside a request of the private-arc form: the
    // [0] extensions and an explicit certReq FALSE taken out. Other bytes are
    // given back unchanged.
    static Bytes toRfcQuery(const Bytes& request);

private:
    TsaAnswer answer(TsaRequest request);
    std::filesystem::path writeConfig(const TsaOptions& options, const std::string& name) const;

    TsaOptions options_;
    std::filesystem::path workDir_;
    std::filesystem::path config_;
    mutable std::mutex mutex_;
    mutable unsigned counter_ = 0;
    Responder responder_;
    std::vector<TsaRequest> requests_;
    std::unique_ptr<orv::net::testing::LoopbackHttpServer> http_;
    std::unique_ptr<orv::net::testing::LoopbackHttpServer> https_;
    struct Tcp;
    std::unique_ptr<Tcp> tcp_;
};

// Runs a program with an argument vector (no shell), standard streams on
// /dev/null; its exit code, 128 + signal when killed, 127 when it cannot start.
int runQuiet(const std::vector<std::string>& argv);

}  // namespace orv::tspk::testing
