/*
 * Runs a loopback time-stamping authority for tests. The HTTP, HTTPS and length-framed TCP front
 * ends each turn what they receive into a TsaRequest and pass it to answer(). answer() unwraps any
 * CMS SignedData, records the request, then asks the test's responder or falls back to `openssl ts
 * -reply` or a detached signature. requests_, responder_ and counter_ are shared between server
 * threads under mutex_. workDir_ must exist before any configuration is written, and the TLS chain
 * file must exist before the HTTPS server starts.
 */
#include "timestamp-server/testing/LoopbackTsa.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/net/testing/LoopbackTcpServer.h"
#include "timestamp-server/demo/RespostaDestacada.h"

// posix_spawnp in runQuiet hands the child this process's environment, so PATH lookup and OpenSSL
// variables behave as in the test.
extern char** environ;

namespace orv::tspk::testing {

namespace fs = std::filesystem;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::LoopbackTcpServer;
using orv::net::testing::RecordedRequest;
using orv::net::testing::Response;

// Reads in binary mode, so an empty file yields empty Bytes rather than an error.
Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A failed open leaves the stream failed, so the single check after write covers both opening and
// writing.
void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

namespace {

// Byte-for-byte conversions, because the loopback HTTP server carries bodies as std::string.
std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The TimeStampReq inside a CMS-wrapped request, and who signed it.
void unwrap(TsaRequest& r) {
    // The query defaults to the raw bytes, so a non-CMS message or one without content is answered
    // as sent.
    r.query = r.raw;
    try {
        auto message = orv::cms::SignedDataMessage::decode(orv::cms::ByteView(r.raw));
        // A SignedData without encapsulated content is answered as received, with authenticated
        // left false.
        if (!message.hasContent()) return;
        r.query = message.content();
        r.authenticated = true;
        if (message.signerCount() > 0) {
            // The first signer's certificate, if the message carries it; when it doesn't,
            // authenticated stays true with an empty signerSubject.
            if (auto index = message.findSignerCertificate(0)) {
                auto der = message.certificate(*index);
                const unsigned char* p = der.data();
                // d2i_X509 advances p; a certificate that fails to parse leaves signerSubject
                // empty.
                if (X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()))) {
                    char line[512];
                    // X509_NAME_oneline truncates subjects longer than the 512-byte buffer.
                    X509_NAME_oneline(X509_get_subject_name(x), line, sizeof line);
                    r.signerSubject = line;
                    X509_free(x);
                }
            }
        }
    } catch (const std::exception&) {
        // Not a CMS message: a plain request.
    }
}

// Content-Type is the time-stamp reply type on every answer, including error statuses and drips.
Response toHttp(const TsaAnswer& a) {
    Response r;
    r.status = a.httpStatus;
    r.body = asString(a.body);
    r.framing = a.httpFraming;
    r.chunkSize = a.chunkSize;
    r.declaredLength = a.declaredLength;
    r.delay = a.delay;
    r.dripInterval = a.dripInterval;
    r.headers.emplace_back("Content-Type", "application/timestamp-reply");
    return r;
}

}  // namespace

int runQuiet(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptors 0, 1 and 2 are reopened on /dev/null, so openssl's output never
    // reaches the test log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for args[0]; any non-zero rc means the child never started,
    // reported as 127 like a shell.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 127;
    int status = 0;
    // Retries the wait when a signal interrupts it, so the exit status is not lost.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, a child killed by SIGKILL (9) reports 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 127;
}

// Keeps LoopbackTcpServer out of the header; the header only forward-declares Tcp.
struct LoopbackTsa::Tcp {
    std::unique_ptr<LoopbackTcpServer> server;
};

LoopbackTsa::LoopbackTsa(TsaOptions options) : options_(std::move(options)) {
    // mkdtemp rewrites the XXXXXX in the string's own buffer, which then names the new directory.
    std::string tmpl = (fs::temp_directory_path() / "orv-tsa-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    workDir_ = tmpl;
    // Writes tsa.serial and tsa.cnf; reply() reuses this file whenever it is given options_
    // itself.
    config_ = writeConfig(options_, "tsa");

    // Builds one route handler per transport label; a missing Content-Type header is recorded as
    // an empty string.
    auto handler = [this](const char* transport) {
        return [this, transport](const RecordedRequest& recorded) {
            TsaRequest r;
            r.transport = transport;
            r.raw = asBytes(recorded.body);
            r.contentType = recorded.header("Content-Type").value_or("");
            r.path = recorded.path;
            return toHttp(answer(std::move(r)));
        };
    };
    http_ = std::make_unique<LoopbackHttpServer>();
    http_->route("/tsa", handler("http"));

    // The server sends its certificate and the intermediate, as a real one
    // does; clients trust only the root.
    orv::net::testing::TlsOptions tls;
    {
        // Concatenates the PEM server certificate and the intermediate into one chain file for the
        // HTTPS server.
        Bytes chain = readFile(options_.pkiDir / "tls-server.pem");
        const Bytes intermediate = readFile(options_.pkiDir / "intermediate-ca.pem");
        chain.insert(chain.end(), intermediate.begin(), intermediate.end());
        writeFile(workDir_ / "tls-chain.pem", chain);
    }
    tls.certificateChain = workDir_ / "tls-chain.pem";
    tls.privateKey = options_.pkiDir / "tls-server.key";
    https_ = std::make_unique<LoopbackHttpServer>(tls);
    https_->route("/tsa", handler("https"));

    tcp_ = std::make_unique<Tcp>();
    // Each connection sends a 4-byte big-endian length and then that many bytes: a flag byte
    // followed by the request. For example, 00 00 00 05 announces the flag plus 4 request bytes.
    tcp_->server = std::make_unique<LoopbackTcpServer>([this](LoopbackTcpServer::Peer& peer) {
        const auto head = peer.readExact(4);
        if (!head) return;
        const auto* h = reinterpret_cast<const unsigned char*>(head->data());
        const std::uint32_t length = (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) |
                                     (std::uint32_t{h[2]} << 8) | std::uint32_t{h[3]};
        // An empty frame or one over 1 MiB (1048576 bytes) closes the connection without any
        // answer or record.
        if (length == 0 || length > (1u << 20)) return;
        const auto body = peer.readExact(length);
        if (!body) return;
        TsaRequest r;
        r.transport = "tcp";
        r.tcpFlag = static_cast<std::uint8_t>((*body)[0]);
        r.raw = Bytes(body->begin() + 1, body->end());
        const TsaAnswer a = answer(std::move(r));
        // The delay applies before every mode, including Close and Silent.
        if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
        switch (a.tcpMode) {
        // Holds the connection open without writing until the server stops.
        case TsaAnswer::TcpMode::Silent: peer.waitForStop(); return;
        case TsaAnswer::TcpMode::Close: return;
        case TsaAnswer::TcpMode::Raw: peer.write(asString(a.body)); return;
        case TsaAnswer::TcpMode::Drip: {
            // Announces 100000 bytes with flag 05, then writes one 0x30 byte per interval until
            // stop or a failed write, so the announced length is never reached.
            const std::uint32_t n = 100000;
            if (!peer.write(std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                        static_cast<char>(n >> 8), static_cast<char>(n), static_cast<char>(0x05)}))
                return;
            while (!peer.waitForStop(a.dripInterval))
                if (!peer.write(std::string(1, '\x30'))) return;
            return;
        }
        case TsaAnswer::TcpMode::Framed: {
            // The length counts the flag byte: a 3000-byte body gives n = 3001, sent as 00 00 0B
            // B9 05 before the body.
            const auto n = static_cast<std::uint32_t>(a.body.size() + 1);
            std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                              static_cast<char>(n), static_cast<char>(0x05)};
            peer.write(frame + asString(a.body));
            return;
        }
        }
    });
}

// Servers stop before the folder is removed so no handler is still writing answer files; the
// error_code form of remove_all does not throw.
LoopbackTsa::~LoopbackTsa() {
    stop();
    std::error_code ec;
    fs::remove_all(workDir_, ec);
}

// Each server is checked for null first; the destructor calls this again after any explicit
// stop().
void LoopbackTsa::stop() {
    if (http_) http_->stop();
    if (https_) https_->stop();
    if (tcp_ && tcp_->server) tcp_->server->stop();
}

std::string LoopbackTsa::httpUrl(const std::string& path, const std::string& host) const { return http_->url(path, host); }
std::string LoopbackTsa::httpsUrl(const std::string& path, const std::string& host) const {
    return https_->url(path, host);
}
std::uint16_t LoopbackTsa::httpPort() const { return http_->port(); }
std::uint16_t LoopbackTsa::httpsPort() const { return https_->port(); }
std::uint16_t LoopbackTsa::tcpPort() const { return tcp_->server->port(); }

// An empty function makes answer() fall back to openssl.
void LoopbackTsa::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

// Returns a copy taken under the lock, so callers can inspect it while servers keep recording.
std::vector<TsaRequest> LoopbackTsa::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::size_t LoopbackTsa::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

// The unwrapped request is recorded before answering, so requests() also lists those a responder
// handled. The responder is copied under the lock and called outside it, so it may call requests()
// or setResponder() without deadlocking on the non-recursive mutex.
TsaAnswer LoopbackTsa::answer(TsaRequest request) {
    unwrap(request);
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        responder = responder_;
    }
    if (responder) return responder(request);
    try {
        // Output kind 2: the authority's detached signature, as the private arc answers it.
        if (orv::tspk::demo::pedidoDestacado(request.query.data(), request.query.size()))
            return TsaAnswer::reply(detachedReply(request.query));
        // Any failure becomes HTTP 500, and on TCP a close without an answer.
        return TsaAnswer::reply(reply(toRfcQuery(request.query)));
    } catch (const std::exception&) {
        TsaAnswer a = TsaAnswer::status(500);
        a.tcpMode = TsaAnswer::TcpMode::Close;
        return a;
    }
}

// The serial file is created only if absent, so repeated calls under one name keep counting, while
// each new name starts again at firstSerial.
fs::path LoopbackTsa::writeConfig(const TsaOptions& o, const std::string& name) const {
    const fs::path serial = workDir_ / (name + ".serial");
    if (!fs::exists(serial)) std::ofstream(serial) << o.firstSerial << "\n";
    std::ostringstream c;
    c << "[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\n"
      << "serial = " << serial.string() << "\n"
      << "crypto_device = builtin\n"
      << "signer_cert = " << (o.pkiDir / (o.signer + ".pem")).string() << "\n"
      << "signer_key = " << (o.pkiDir / (o.signer + ".key")).string() << "\n";
    // The certs line is written only when includeChain is set; the optional policy and accuracy
    // lines are omitted when empty.
    if (o.includeChain) c << "certs = " << (o.pkiDir / "chain.pem").string() << "\n";
    c << "signer_digest = " << o.signerDigest << "\n"
      << "default_policy = " << o.policy << "\n";
    if (!o.otherPolicies.empty()) c << "other_policies = " << o.otherPolicies << "\n";
    c << "digests = " << o.digests << "\n";
    if (!o.accuracy.empty()) c << "accuracy = " << o.accuracy << "\n";
    c << "ordering = " << (o.ordering ? "yes" : "no") << "\n"
      << "tsa_name = " << (o.tsaName ? "yes" : "no") << "\n"
      << "ess_cert_id_chain = no\n"
      << "ess_cert_id_alg = sha256\n";
    const fs::path file = workDir_ / (name + ".cnf");
    std::ofstream(file) << c.str();
    return file;
}

Bytes LoopbackTsa::reply(const Bytes& query) const { return reply(query, options_); }

Bytes LoopbackTsa::reply(const Bytes& query, const TsaOptions& options) const {
    // One openssl at a time: they share the serial file.
    static std::mutex opensslMutex;
    std::lock_guard<std::mutex> lock(opensslMutex);
    unsigned n;
    {
        std::lock_guard<std::mutex> l(mutex_);
        // n is unique per call, so concurrent or repeated replies never share files; the third
        // call uses answer-3.tsq and answer-3.tsr.
        n = ++counter_;
    }
    const std::string stem = "answer-" + std::to_string(n);
    // Only options_ itself, compared by address, reuses config_; a copy with equal values still
    // gets its own configuration and serial file.
    const fs::path config = (&options == &options_) ? config_ : writeConfig(options, stem);
    const fs::path in = workDir_ / (stem + ".tsq");
    const fs::path out = workDir_ / (stem + ".tsr");
    writeFile(in, query);
    const int rc = runQuiet({"openssl", "ts", "-reply", "-config", config.string(), "-queryfile", in.string(), "-out",
                             out.string()});
    // A zero exit status without an output file is also treated as failure.
    if (rc != 0 || !fs::exists(out)) throw std::runtime_error("openssl ts -reply failed: " + std::to_string(rc));
    return readFile(out);
}

Bytes LoopbackTsa::detachedReply(const Bytes& query) const {
    const auto pedido = orv::tspk::demo::pedidoDestacado(query.data(), query.size());
    if (!pedido) throw std::runtime_error("the query asks for no detached signature");
    // Returns an owning BIO so each file is closed even when parsing throws.
    auto load = [](const fs::path& p) {
        BIO* b = BIO_new_file(p.c_str(), "r");
        if (!b) throw std::runtime_error("cannot read " + p.string());
        return std::unique_ptr<BIO, decltype(&BIO_free)>(b, BIO_free);
    };
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        PEM_read_bio_X509(load(options_.pkiDir / (options_.signer + ".pem")).get(), nullptr, nullptr, nullptr),
        X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(load(options_.pkiDir / (options_.signer + ".key")).get(), nullptr, nullptr, nullptr),
        EVP_PKEY_free);
    // The PEM readers return null on a missing or unparsable certificate or key, which this check
    // catches.
    if (!cert || !key) throw std::runtime_error("cannot load the authority's certificate and key");
    auto chainFree = [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); };
    std::unique_ptr<STACK_OF(X509), decltype(chainFree)> chain(sk_X509_new_null(), chainFree);
    if (options_.includeChain) {
        auto bio = load(options_.pkiDir / "chain.pem");
        while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) sk_X509_push(chain.get(), x);
        ERR_clear_error();
    }
    std::string error;
    Bytes der = orv::tspk::demo::assinarDestacado(*pedido, cert.get(), key.get(), chain.get(), error);
    // assinarDestacado signals failure with empty output and its reason in error.
    if (der.empty()) throw std::runtime_error("detached signature failed: " + error);
    return der;
}

// Keeps every child of the top-level SEQUENCE byte-for-byte except [0] (0xA0) elements and a
// one-byte BOOLEAN FALSE. certReq TRUE is kept. SEQUENCE{version, imprint, FALSE, [0]ext} becomes
// SEQUENCE{version, imprint}.
Bytes LoopbackTsa::toRfcQuery(const Bytes& request) {
    try {
        const auto outer = orv::cms::DerReader::single(orv::cms::ByteView(request), "TimeStampReq");
        if (!outer.is(0x30)) return request;
        orv::cms::DerReader reader(outer.content);
        Bytes content;
        bool changed = false;
        while (!reader.atEnd()) {
            const auto e = reader.next();
            const bool extensions = e.is(0xA0);
            const bool certReqFalse = e.is(0x01) && e.content.size() == 1 && e.content[0] == 0;
            if (extensions || certReqFalse) {
                changed = true;
                continue;
            }
            content.insert(content.end(), e.element.begin(), e.element.end());
        }
        // Re-encodes only when something was dropped, so untouched input comes back identical; a
        // non-SEQUENCE or unparsable input is returned as is.
        return changed ? orv::cms::der::tlv(0x30, orv::cms::ByteView(content)) : request;
    } catch (const std::exception&) {
        return request;
    }
}

}  // namespace orv::tspk::testing
