// CRL download (Certificate::baixarCRL) against loopback HTTP and HTTPS
// servers started by each test: the CRLs of the test PKI in DER and PEM, every
// HTTP answer with a code of its own, broken and silent transfers, TLS with a
// trusted, an untrusted and a misnamed server and one that wants a client
// certificate, proxies with and without credentials, and what lands in the
// user's "CA" store (compared byte for byte with the CRLs openssl made).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include "FabricaCrlTeste.h"
#include "certificate-library/Certificate.h"
#include "certificate-library/StatusCertificado.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/testing/PontosDeDistribuicao.h"
#include "platform/net/Cancellation.h"
#include "platform/net/ErrorDialog.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetError.h"
#include "platform/net/NetOptions.h"
#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/net/testing/LoopbackProxy.h"
#include "platform/net/testing/LoopbackTcpServer.h"
#include "platform/os/LastError.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::certlib {
namespace {

namespace fs = std::filesystem;
using orv::crypt::AddDisposition;
using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::CrlContext;
using orv::crypt::StoreScope;
using orv::net::ErrorDialog;
using orv::net::NetOptions;
using orv::net::testing::basicAuthorization;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::LoopbackProxy;
using orv::net::testing::LoopbackTcpServer;
using orv::net::testing::RecordedRequest;
using orv::net::testing::Response;
using orv::net::testing::TlsOptions;

fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

// Reads the whole file in binary mode, so DER bytes and PEM line endings come back unchanged. A
// fixture that cannot be opened throws rather than being served as an empty body, which would
// otherwise look like the EmptyBody case.
std::string lerTexto(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The test PKI's CRLs as the server sends them.
std::string crl(const std::string& nome) { return lerTexto(pki(nome)); }

// Deleter that lets unique_ptr release an X509 with X509_free. LiberaChave does the same for
// EVP_PKEY.
struct LiberaX509 {
    void operator()(X509* p) const { X509_free(p); }
};
struct LiberaChave {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

// Reads the first PEM private key in the file, with no password callback. The file is closed
// before the result is checked, so it is closed on both paths. Failure to open or to parse throws,
// naming the file.
std::unique_ptr<EVP_PKEY, LiberaChave> chavePem(const fs::path& arquivo) {
    FILE* f = std::fopen(arquivo.c_str(), "r");
    if (!f) throw std::runtime_error("cannot open " + arquivo.string());
    EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!k) throw std::runtime_error("cannot read key " + arquivo.string());
    return std::unique_ptr<EVP_PKEY, LiberaChave>(k);
}

// Same pattern as chavePem, for the first PEM certificate in the file.
std::unique_ptr<X509, LiberaX509> certificadoPem(const fs::path& arquivo) {
    FILE* f = std::fopen(arquivo.c_str(), "r");
    if (!f) throw std::runtime_error("cannot open " + arquivo.string());
    X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    if (!c) throw std::runtime_error("cannot read certificate " + arquivo.string());
    return std::unique_ptr<X509, LiberaX509>(c);
}

// An end entity of the test PKI's intermediate CA whose distribution points
// are `urls`, in order (one point each), valid 2000..2099. The points are
// made by openssl's own extension writer.
CertificateContext certificadoComPontos(const std::vector<std::string>& urls) {
    // Shared by every call in the process and incremented before use, so the first certificate
    // gets serial 0x7101, the next 0x7102, and so on. No two built certificates share an issuer
    // and serial.
    static long serial = 0x7100;
    // The intermediate CA is both the issuer name source and the signing key. The subject's public
    // key is taken from the person fixture's key.
    auto emissor = certificadoPem(pki("intermediate-ca.pem"));
    auto chaveEmissor = chavePem(pki("intermediate-ca.key"));
    auto chaveTitular = chavePem(pki("ee-person.key"));
    std::unique_ptr<X509, LiberaX509> c(X509_new());
    // Version value 2 is X.509 v3, the version that may carry the distribution point extension.
    X509_set_version(c.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()), ++serial);
    // The name is built separately and handed to X509_set_subject_name, then freed here.
    X509_NAME* nome = X509_NAME_new();
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Titular LCR"),
                               -1, -1, 0);
    X509_set_subject_name(c.get(), nome);
    X509_NAME_free(nome);
    // The issuer name is the intermediate CA's subject, so the CRL check can find that CA in the
    // "CA" store by name.
    X509_set_issuer_name(c.get(), X509_get_subject_name(emissor.get()));
    ASN1_TIME_set_string_X509(X509_getm_notBefore(c.get()), "20000101000000Z");
    ASN1_TIME_set_string_X509(X509_getm_notAfter(c.get()), "20991231000000Z");
    X509_set_pubkey(c.get(), chaveTitular.get());
    // An empty list leaves the extension out entirely. The NoDistributionPoint case relies on this
    // to get -601.
    if (!urls.empty()) {
        std::string valor;
        for (const auto& u : urls) valor += (valor.empty() ? "URI:" : ",URI:") + u;
        X509V3_CTX ctx;
        X509V3_set_ctx(&ctx, emissor.get(), c.get(), nullptr, nullptr, 0);
        // openssl parses the config-style value with a null config database, using the issuer and
        // subject set in ctx.
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_crl_distribution_points, valor.c_str());
        if (!ext) throw std::runtime_error("openssl refused the distribution points " + valor);
        X509_add_ext(c.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signed with the intermediate CA's key and SHA-256. The certificate then chains to the CA
    // that the fixture places in the user's "CA" store.
    if (!X509_sign(c.get(), chaveEmissor.get(), EVP_sha256())) throw std::runtime_error("X509_sign");
    return CertificateContext::fromX509(c.get());
}

// The request paths in arrival order, so a test can compare which URLs were asked and how often.
std::vector<std::string> caminhos(const std::vector<RecordedRequest>& pedidos) {
    std::vector<std::string> v;
    for (const auto& p : pedidos) v.push_back(p.path);
    return v;
}

class CertLibCrlDownload : public ::testing::Test {
protected:
    // Runs after tree is constructed, since members are built before the constructor body. Every
    // variable set through tree here is scoped to the test's temporary state.
    CertLibCrlDownload() {
        // Nothing from the caller's environment reaches the transfers.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                              "ORVSIGNER_NET_CONNECT_TO"})
            tree.set(v, "");
        // The timeouts are process-wide, so they are saved here and restored by the destructor.
        // Overrides made inside a test body are undone there too.
        connectAntes = NetOptions::connectTimeout();
        receiveAntes = NetOptions::receiveTimeout();
        // Connect timeout for every transfer in these tests.
        NetOptions::setConnectTimeout(std::chrono::seconds(10));
        // Silent servers are given up on quickly.
        NetOptions::setReceiveTimeout(std::chrono::milliseconds(1500));
        // The issuer of every end entity, and the root that TLS trusts.
        CertificateStore::open(StoreScope::CurrentUser, "CA")
            .add(CertificateContext::fromFile(pki("intermediate-ca.der")), AddDisposition::New);
        // While sim is alive, the gate's callback answers true for every certificate and scope. It
        // therefore covers the ROOT add that follows, and ends with the constructor.
        orv::crypt::TrustGate::Scoped sim([](const CertificateContext&, StoreScope) { return true; });
        CertificateStore::open(StoreScope::CurrentUser, "ROOT")
            .add(CertificateContext::fromFile(pki("root-ca.der")), AddDisposition::New);
    }
    // The handler is cleared first because test bodies install lambdas that capture their locals
    // by reference. Those locals are gone once the body has returned.
    ~CertLibCrlDownload() override {
        ErrorDialog::setHandler({});
        NetOptions::setConnectTimeout(connectAntes);
        NetOptions::setReceiveTimeout(receiveAntes);
    }

    // The CRLs of the user's own "CA" store, as DER bytes.
    static std::vector<std::string> crlsNoCA() {
        std::vector<std::string> v;
        for (const auto& c : CertificateStore::open(StoreScope::CurrentUser, "CA").crls())
            v.emplace_back(c.der().begin(), c.der().end());
        return v;
    }

    // The server's certificate followed by its issuer, as TLS servers send them.
    TlsOptions tlsServidor() {
        const fs::path cadeia = tree.root() / "tls-server-chain.pem";
        std::ofstream(cadeia) << lerTexto(pki("tls-server.pem")) << lerTexto(pki("intermediate-ca.pem"));
        TlsOptions o;
        o.certificateChain = cadeia;
        o.privateKey = pki("tls-server.key");
        return o;
    }

    // Each call builds a new certificate, with a new serial, whose points are urls, and returns
    // the status from baixarCRL.
    int baixar(const std::vector<std::string>& urls) {
        Certificate c(certificadoComPontos(urls));
        return c.baixarCRL();
    }

    // Declared before the timeout fields, and constructed before the constructor body uses it.
    orv::testing::TempStateTree tree;
    std::chrono::milliseconds connectAntes{}, receiveAntes{};
};

// ---- answers of the CRL server ------------------------------------------------

struct CasoResposta {
    // Case name, used by PrintTo and as the gtest parameter name.
    const char* nome;
    // A factory rather than a Response, so each run builds its answer fresh from the fixture
    // files.
    std::function<Response()> resposta;
    // The status baixarCRL must return: 1 on success, or a negative code.
    int status;
    const char* instalada;  // the fixture that must then be in "CA"; "" for none
};
// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const CasoResposta& c, std::ostream* os) { *os << c.nome; }

class CertLibCrlDownloadResposta : public CertLibCrlDownload, public ::testing::WithParamInterface<CasoResposta> {};

// The case's answer is served at /ac/lcr.crl. /ac/atual.crl always holds the good DER CRL and is
// the target of the Redirect case.
TEST_P(CertLibCrlDownloadResposta, GivesTheStatusAndInstallsOnlyAVerifiedCrl) {
    LoopbackHttpServer servidor;
    servidor.serve("/ac/lcr.crl", GetParam().resposta());
    servidor.serve("/ac/atual.crl", Response::ok(crl("intermediate-ca.crl")));

    EXPECT_EQ(baixar({servidor.url("/ac/lcr.crl")}), GetParam().status);

    // Empty means no CRL may be installed. Otherwise the store must hold exactly one, equal to
    // that fixture's DER bytes, even when the server sent PEM or chunks.
    const std::string esperada = GetParam().instalada;
    if (esperada.empty()) {
        EXPECT_TRUE(crlsNoCA().empty()) << "nothing is installed on failure";
    } else {
        ASSERT_EQ(crlsNoCA().size(), 1u);
        EXPECT_EQ(crlsNoCA().at(0), crl(esperada)) << "the bytes openssl made";
    }
    // Some transfers make more than one request, so every recorded request is checked: GET, the
    // expected User-Agent, and no Authorization header.
    ASSERT_GE(servidor.requestCount(), 1u);
    for (const auto& r : servidor.requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("User-Agent"), "OrvSigner");
        EXPECT_FALSE(r.header("Authorization"));
    }
}

// Expectations in this table: DER, PEM, chunked and redirected answers install. Bad signatures,
// foreign issuers, non-CRL bodies and unlisted HTTP codes such as 418 and 204 give -702. 401, 407,
// 500, 403 and 404 give -1201 to -1205. Cut bodies give -706. Broken heads give -1212.
INSTANTIATE_TEST_SUITE_P(
    CertLibCrlDownload, CertLibCrlDownloadResposta,
    ::testing::Values(
        CasoResposta{"Der", [] { return Response::ok(crl("intermediate-ca.crl")); }, 1, "intermediate-ca.crl"},
        CasoResposta{"Pem", [] { return Response::ok(crl("intermediate-ca.crl.pem"), "text/plain"); }, 1,
                     "intermediate-ca.crl"},
        CasoResposta{"Chunked", [] { return Response::chunked(crl("intermediate-ca.crl"), 97); }, 1,
                     "intermediate-ca.crl"},
        CasoResposta{"Redirect", [] { return Response::redirect("/ac/atual.crl"); }, 1, "intermediate-ca.crl"},
        CasoResposta{"ForgedSignature", [] { return Response::ok(crl("intermediate-ca-forged.crl")); }, -702, ""},
        CasoResposta{"ForgedPem", [] { return Response::ok(crl("intermediate-ca-forged.crl.pem")); }, -702, ""},
        // The PEM reader's faults are all -702; CRLF lines read as LF ones.
        CasoResposta{"PemCrlf",
                     [] {
                         // Each LF becomes CRLF, so every PEM line ends in "\r\n". The download
                         // must still install the CRL.
                         std::string crlf;
                         for (char c : crl("intermediate-ca.crl.pem")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                         return Response::ok(crlf);
                     },
                     1, "intermediate-ca.crl"},
        CasoResposta{"PemOfAnotherKind",
                     [] {
                         std::string t = crl("intermediate-ca.crl.pem");
                         // Replaces the 8-character label "X509 CRL" with "PKCS7" on both the
                         // BEGIN and END lines. The search restarts from the start each time and
                         // stops once no label is left, since "PKCS7" does not contain it.
                         for (auto p = t.find("X509 CRL"); p != std::string::npos; p = t.find("X509 CRL")) t.replace(p, 8, "PKCS7");
                         return Response::ok(t);
                     },
                     -702, ""},
        CasoResposta{"PemBeginLineNotClosed",
                     [] {
                         std::string t = crl("intermediate-ca.crl.pem");
                         // The first "-----\n" is the end of the BEGIN line. Erasing its five
                         // dashes keeps the newline but leaves that line unclosed.
                         t.erase(t.find("-----\n"), 5);
                         return Response::ok(t);
                     },
                     -702, ""},
        CasoResposta{"AnotherIssuersCrl", [] { return Response::ok(crl("root-ca.crl")); }, -702, ""},
        CasoResposta{"NotACrl", [] { return Response::ok("<html>lista</html>"); }, -702, ""},
        CasoResposta{"EmptyBody", [] { return Response::ok(""); }, -702, ""},
        CasoResposta{"Http401", [] { return Response::withStatus(401, "login"); }, -1201, ""},
        CasoResposta{"Http407", [] { return Response::withStatus(407, "proxy login"); }, -1202, ""},
        CasoResposta{"Http500", [] { return Response::withStatus(500, "erro"); }, -1203, ""},
        CasoResposta{"Http403", [] { return Response::withStatus(403, "proibido"); }, -1204, ""},
        CasoResposta{"Http404", [] { return Response::withStatus(404, "ausente"); }, -1205, ""},
        CasoResposta{"Http418", [] { return Response::withStatus(418); }, -702, ""},
        CasoResposta{"Http204", [] { return Response::withStatus(204); }, -702, ""},
        CasoResposta{"BodyCutShort",
                     [] {
                         const std::string der = crl("intermediate-ca.crl");
                         // Sends the first half of the DER but announces the full size. The
                         // connection ends before the promised body is complete.
                         return Response::truncated(der.substr(0, der.size() / 2), der.size());
                     },
                     -706, ""},
        CasoResposta{"ClosedWithoutAnswer",
                     [] {
                         // A default Response with Close framing: the server closes without
                         // sending anything back.
                         Response r;
                         r.framing = Response::Framing::Close;
                         return r;
                     },
                     -1210, ""},
        // A head without its blank line is a broken receive, never a 200.
        CasoResposta{"HeadCutShort",
                     [] { return Response::raw("HTTP/1.1 200 OK\r\nContent-Type: application/pkix-crl\r\n"); },
                     -1212, ""},
        CasoResposta{"StatusLineOnly", [] { return Response::raw("HTTP/1.1 200 OK\r\n"); }, -1212, ""},
        CasoResposta{"Silence", [] { return Response::silent(); }, -1207, ""},
        CasoResposta{"SilenceAfterHeaders",
                     [] {
                         // Headers for a full CRL are sent, then the body never comes. The 1500 ms
                         // receive timeout set by the fixture ends the wait.
                         Response r = Response::ok(crl("intermediate-ca.crl"));
                         r.framing = Response::Framing::SilentBody;
                         return r;
                     },
                     -706, ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- transfers that crawl --------------------------------------------------------
// A receive time-out of 3 s here: a byte every 2 s never leaves the line
// silent that long, so only the rate floor ends the drip.

TEST_F(CertLibCrlDownload, ADrippingServerEndsWithinTwoReceiveTimeouts) {
    using namespace std::chrono_literals;
    // Raised from the fixture's 1500 ms so the 2 s gaps never reach it. Only the transfer-rate
    // rule can stop the 1 MiB drip.
    NetOptions::setReceiveTimeout(3s);
    LoopbackHttpServer servidor;
    servidor.serve("/ac/lcr.crl", Response::drip(1u << 20, 2s));
    // Steady clock, so the measured time is not disturbed by wall-clock changes.
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(baixar({servidor.url("/ac/lcr.crl")}), -706);
    const auto levou = std::chrono::steady_clock::now() - inicio;
    std::printf("a CRL dripping a byte every 2 s ended after %.1f s (receive time-out 3 s)\n",
                std::chrono::duration<double>(levou).count());
    // Six seconds is two of the 3 s receive timeouts.
    EXPECT_LT(levou, 6s);
    // The answer crawled: it is not asked for a second time.
    EXPECT_EQ(servidor.requestCount(), 1u);
    EXPECT_TRUE(crlsNoCA().empty());
    servidor.stop();
}

// A large list on a slow but steady line (20 kB/s) downloads, although it
// takes longer than four receive time-outs, the deadline of a transfer that
// would bring nothing. ORV_TESTE_LCR_GRANDE=1 runs it with a 5 MB list and
// the default receive time-out (some nine minutes: two requests).
TEST_F(CertLibCrlDownload, ASteadySlowLineStillDownloadsALargeCrl) {
    using namespace std::chrono_literals;
    // Only whether the variable is present matters, not its value.
    const bool grande = std::getenv("ORV_TESTE_LCR_GRANDE") != nullptr;
    // 5u << 20 is 5 MiB for the long run. 64u << 10 is 64 KiB for the default run.
    const std::size_t tamanho = grande ? 5u << 20 : 64u << 10;
    NetOptions::setReceiveTimeout(grande ? std::chrono::milliseconds(60s) : std::chrono::milliseconds(500ms));
    // A list of the intermediate CA of about `tamanho` bytes (25 per entry).
    testing::OpcoesCrl o;
    auto emissor = testing::lerCertificado(pki("intermediate-ca.pem"));
    auto chave = testing::lerChave(pki("intermediate-ca.key"));
    o.emissorDe = emissor.get();
    o.chave = chave.get();
    // 65,536 / 25 gives 2,621 entries in the default run. Each serial is 0x7E 0x55 followed by the
    // four big-endian bytes of i, so all serials differ for any i below 2^32.
    for (std::size_t i = 0; i < tamanho / 25; ++i)
        o.revogados.push_back({{0x7E, 0x55, static_cast<std::uint8_t>(i >> 24), static_cast<std::uint8_t>(i >> 16),
                                static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)}});
    const testing::Bytes der = testing::derDe(testing::fazerCrl(o).get());
    LoopbackHttpServer servidor;
    // 2000 bytes every 100 ms is 20 kB/s. A list of about 64 KiB takes roughly 3.3 s per request,
    // so about 6.6 s for the two requests.
    servidor.serve("/ac/lcr.crl", Response::steady(std::string(der.begin(), der.end()), 2000, 100ms));
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(baixar({servidor.url("/ac/lcr.crl")}), 1);
    const auto levou = std::chrono::steady_clock::now() - inicio;
    std::printf("a %zu-byte CRL at 20 kB/s downloaded (twice) in %.1f s, receive time-out %lld ms\n", der.size(),
                std::chrono::duration<double>(levou).count(),
                static_cast<long long>(NetOptions::receiveTimeout().count()));
    // Each of the two requests outlasted the deadline of a transfer that brings nothing.
    EXPECT_GT(levou, 2 * NetOptions::transferDeadline(NetOptions::receiveTimeout())) << "the line was not slow";
    ASSERT_EQ(crlsNoCA().size(), 1u);
    // What lands in the store is exactly the generated DER.
    EXPECT_EQ(crlsNoCA().at(0), std::string(der.begin(), der.end()));
    servidor.stop();
}

// ---- a download given up ----------------------------------------------------

// The calling thread's cancellation scope starts saying stop at some moment
// of the download: the transfer under way ends within a moment, no further
// request is sent, and nothing is installed, even when the answer came whole.
enum class Momento {
    // Stop is raised by the cancellation predicate once the server has seen one request.
    PrimeiroPedido,    // the (slow) first answer is under way
    // Stop is raised from inside the error dialog handler.
    PrimeiraResposta,  // the first answer came whole (the error dialog's turn)
    // Stop is raised by the predicate once the server has seen two requests.
    SegundoPedido,     // the second request reached the server
};

struct CasoDesistencia {
    const char* nome;
    Momento momento;
    // When true, the CRL is sent in about 40 chunks, one every 500 ms.
    bool lento;              // the list is sent a few bytes at a time (about 20 s in all)
    // Exact number of requests the server must have recorded when the test ends.
    std::size_t pedidos;     // the requests the server got in all
};

void PrintTo(const CasoDesistencia& c, std::ostream* os) { *os << c.nome; }

class CertLibCrlDownloadDesistencia : public CertLibCrlDownload,
                                      public ::testing::WithParamInterface<CasoDesistencia> {};

TEST_P(CertLibCrlDownloadDesistencia, EndsAtOnceWithoutAnotherRequestAndInstallsNothing) {
    using namespace std::chrono_literals;
    const CasoDesistencia& caso = GetParam();
    // A 60 s receive timeout rules out timeouts as the reason the download ends. Only the
    // cancellation can end it within the 2 s bound checked below.
    NetOptions::setReceiveTimeout(60s);
    const std::string lista = crl("intermediate-ca.crl");
    LoopbackHttpServer servidor;
    // lista.size() / 40 per 500 ms gives about 40 chunks over roughly 20 s. The std::max keeps the
    // chunk at least one byte for a list under 40 bytes.
    servidor.serve("/lcr.crl", caso.lento ? Response::steady(lista, std::max<std::size_t>(1, lista.size() / 40), 500ms)
                                          : Response::ok(lista));
    // The moment stop was first requested. parar records only the first call, so later polls do
    // not move it forward.
    std::optional<std::chrono::steady_clock::time_point> parou;
    const auto parar = [&] {
        if (!parou) parou = std::chrono::steady_clock::now();
    };
    // The handler runs once the first answer has arrived. It returns success so the download would
    // carry on, and the cancel scope then reports stop.
    if (caso.momento == Momento::PrimeiraResposta)
        ErrorDialog::setHandler([&](const ErrorDialog::Context&) {
            parar();
            return orv::net::error::kSuccess;
        });
    // The predicate is polled by the transfer. For the request moments it starts answering true
    // once the server's request count reaches 1 or 2. From the first true onward it stays true.
    const orv::net::CancelScope desistencia([&] {
        if (caso.momento == Momento::PrimeiroPedido && servidor.requestCount() >= 1) parar();
        if (caso.momento == Momento::SegundoPedido && servidor.requestCount() >= 2) parar();
        return parou.has_value();
    });
    // A cancelled download reports -702 at every moment tested, even when the first answer arrived
    // whole.
    EXPECT_EQ(baixar({servidor.url("/lcr.crl")}), -702);
    const auto fim = std::chrono::steady_clock::now();
    ASSERT_TRUE(parou.has_value());
    // The download must have ended within 2 s of the stop request.
    EXPECT_LT(fim - *parou, 2s);
    EXPECT_EQ(servidor.requestCount(), caso.pedidos);
    servidor.stop();
    // Checked after stop so the server can no longer be serving.
    EXPECT_TRUE(crlsNoCA().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CertLibCrlDownloadDesistencia,
    ::testing::Values(CasoDesistencia{"DuringASlowFirstAnswer", Momento::PrimeiroPedido, true, 1},
                      CasoDesistencia{"BetweenTheTwoRequests", Momento::PrimeiraResposta, false, 1},
                      CasoDesistencia{"OnceTheSecondRequestArrived", Momento::SegundoPedido, false, 2}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- which URL, which port --------------------------------------------------

TEST_F(CertLibCrlDownload, OnlyTheLastDistributionPointIsAsked) {
    // The forged CRL at the first point would give -702 if it were used. The result of 1 and both
    // requests going to /segunda.crl show the first point is never asked.
    LoopbackHttpServer servidor;
    servidor.serve("/primeira.crl", Response::ok(crl("intermediate-ca-forged.crl")));
    servidor.serve("/segunda.crl", Response::ok(crl("intermediate-ca.crl")));
    EXPECT_EQ(baixar({servidor.url("/primeira.crl"), servidor.url("/segunda.crl")}), 1);
    EXPECT_EQ(caminhos(servidor.requests()), (std::vector<std::string>{"/segunda.crl", "/segunda.crl"}));
}

TEST_F(CertLibCrlDownload, TheExplicitPortAndTheQueryAreUsed) {
    LoopbackHttpServer servidor;
    servidor.serve("/lcr", Response::ok(crl("intermediate-ca.crl")));
    // No connect-to mapping: only the URL's own port reaches the server.
    EXPECT_EQ(baixar({servidor.url("/lcr?ac=intermediaria")}), 1);
    // The download makes two requests here. The second one is checked for the query string and for
    // a Host header carrying the loopback address and the server's port.
    ASSERT_EQ(servidor.requestCount(), 2u);
    EXPECT_EQ(servidor.requests().at(1).query, "ac=intermediaria");
    EXPECT_EQ(servidor.requests().at(1).header("Host"), "127.0.0.1:" + std::to_string(servidor.port()));
}

TEST_F(CertLibCrlDownload, APointWithoutAPortGoesToPort80OfItsHost) {
    // ee-person names http://lcr.teste.orv.example/intermediaria.crl; port 80
    // of that name is sent to the loopback server.
    LoopbackHttpServer servidor;
    servidor.serve("/intermediaria.crl", Response::ok(crl("intermediate-ca.crl")));
    // The mapping is set through tree, so it lasts only for this test.
    orv::crypt::testing::pontosDeDistribuicaoEm(tree, servidor.port());
    Certificate pessoa(CertificateContext::fromFile(pki("ee-person.der")));
    // Before the download, the library reports -705 for this certificate.
    EXPECT_EQ(pessoa.existeCRL(), -705);
    EXPECT_EQ(pessoa.baixarCRL(), 1);
    // The Host header carries the name without a port, as the point's URL gives none.
    EXPECT_EQ(servidor.requests().at(0).header("Host"), "lcr.teste.orv.example");
    // What was installed is what the checks then find.
    EXPECT_EQ(pessoa.existeCRL(), 1);
    Certificate revogado(CertificateContext::fromFile(pki("ee-revoked.der")));
    // The revoked fixture is now found in the installed CRL, so verificarCRL reports -901.
    EXPECT_EQ(revogado.verificarCRL(), -901);
}

TEST_F(CertLibCrlDownload, ACrlAlreadyThereOrNewerStillGivesOne) {
    LoopbackHttpServer servidor;
    servidor.serve("/atual.crl", Response::ok(crl("intermediate-ca.crl")));
    servidor.serve("/antiga.crl", Response::ok(crl("intermediate-ca-expired.crl")));
    // Repeating the same CRL, or downloading an older one, still returns 1. A forged CRL is
    // refused with -702 before any comparison with what is installed. Only the current CRL remains
    // afterwards.
    EXPECT_EQ(baixar({servidor.url("/atual.crl")}), 1);
    EXPECT_EQ(baixar({servidor.url("/atual.crl")}), 1) << "the same CRL again";
    EXPECT_EQ(baixar({servidor.url("/antiga.crl")}), 1) << "an older CRL while a newer one is there";
    servidor.serve("/forjada.crl", Response::ok(crl("intermediate-ca-forged.crl")));
    EXPECT_EQ(baixar({servidor.url("/forjada.crl")}), -702) << "the signature is checked before anything else";
    ASSERT_EQ(crlsNoCA().size(), 1u);
    EXPECT_EQ(crlsNoCA().at(0), crl("intermediate-ca.crl")) << "the newer one stays";
}

TEST_F(CertLibCrlDownload, ANewerCrlReplacesTheOlderOne) {
    // Preinstalls the older CRL with AddDisposition::New. The download must leave only the newer
    // one in the store.
    CertificateStore::open(StoreScope::CurrentUser, "CA")
        .addCrl(CrlContext::fromFile(pki("intermediate-ca-expired.crl")), AddDisposition::New);
    LoopbackHttpServer servidor;
    servidor.serve("/atual.crl", Response::ok(crl("intermediate-ca.crl")));
    EXPECT_EQ(baixar({servidor.url("/atual.crl")}), 1);
    EXPECT_EQ(crlsNoCA(), (std::vector<std::string>{crl("intermediate-ca.crl")}));
}

TEST_F(CertLibCrlDownload, WithoutTheIssuerInTheStoresNothingIsInstalled) {
    // Removed by its SHA-1. Without the issuer, the CRL's signature cannot be verified: -702, and
    // nothing is installed.
    CertificateStore::open(StoreScope::CurrentUser, "CA")
        .remove(CertificateContext::fromFile(pki("intermediate-ca.der")).sha1());
    LoopbackHttpServer servidor;
    servidor.serve("/lcr.crl", Response::ok(crl("intermediate-ca.crl")));
    EXPECT_EQ(baixar({servidor.url("/lcr.crl")}), -702);
    EXPECT_TRUE(crlsNoCA().empty());
}

struct CasoUrl {
    const char* nome;
    // Empty produces a certificate without the extension, since certificadoComPontos skips it.
    std::vector<std::string> urls;  // empty: no distribution point extension
    int status;
};
void PrintTo(const CasoUrl& c, std::ostream* os) { *os << c.nome; }

class CertLibCrlDownloadUrl : public CertLibCrlDownload, public ::testing::WithParamInterface<CasoUrl> {};

// No server is started, so the status must come from checking the certificate and URL alone: -601
// for no point, -701 for a malformed one.
TEST_P(CertLibCrlDownloadUrl, IsRefusedBeforeAnyRequest) {
    EXPECT_EQ(baixar(GetParam().urls), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    CertLibCrlDownload, CertLibCrlDownloadUrl,
    ::testing::Values(CasoUrl{"NoDistributionPoint", {}, -601},
                      CasoUrl{"NotAUrl", {"lcr sem esquema"}, -701},
                      CasoUrl{"NoHost", {"http://:8080/lcr.crl"}, -701},
                      CasoUrl{"BadPort", {"http://127.0.0.1:99999/lcr.crl"}, -701},
                      CasoUrl{"PathLongerThanItsBuffer", {"http://127.0.0.1/" + std::string(300, 'a')}, -701}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CertLibCrlDownload, ACertificateWithoutDistributionPointsOrWithoutCertificateGives601) {
    // A fixture without extensions and a Certificate built from empty text both give -601.
    Certificate semExtensoes(CertificateContext::fromFile(pki("ee-noext.der")));
    EXPECT_EQ(semExtensoes.baixarCRL(), -601);
    Certificate vazio("", Certificate::TEXTO_HASH);
    EXPECT_EQ(vazio.baixarCRL(), -601);
}

// ---- transport failures --------------------------------------------------------

TEST_F(CertLibCrlDownload, NobodyListeningGives1206) {
    std::string url;
    {
        LoopbackHttpServer fechado;
        url = fechado.url("/lcr.crl");
    }
    EXPECT_EQ(baixar({url}), -1206);
}

TEST_F(CertLibCrlDownload, AResetConnectionGives1213) {
    // Reads the request a byte at a time until the blank line, or until recv stops returning a
    // byte. It then resets the connection without answering.
    LoopbackTcpServer servidor([](LoopbackTcpServer::Peer& peer) {
        std::string pedido;
        char c;
        while (pedido.find("\r\n\r\n") == std::string::npos && ::recv(peer.fd(), &c, 1, 0) == 1) pedido += c;
        peer.reset();
    });
    EXPECT_EQ(baixar({"http://127.0.0.1:" + std::to_string(servidor.port()) + "/lcr.crl"}), -1213);
}

TEST_F(CertLibCrlDownload, ATlsChannelBrokenBeforeTheAnswerGives1212) {
    // The server completes the handshake, reads the request and then sends
    // bytes that are no TLS record: the connection breaks before any answer.
    const TlsOptions tls = tlsServidor();
    // Its own context, holding the same chain and key as tlsServidor, so the client's handshake
    // check passes and only the later bytes fail.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_server_method()), &SSL_CTX_free);
    ASSERT_EQ(SSL_CTX_use_certificate_chain_file(ctx.get(), tls.certificateChain.c_str()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx.get(), tls.privateKey.c_str(), SSL_FILETYPE_PEM), 1);
    LoopbackTcpServer servidor([&ctx](LoopbackTcpServer::Peer& peer) {
        SSL* ssl = SSL_new(ctx.get());
        SSL_set_fd(ssl, peer.fd());
        if (SSL_accept(ssl) == 1) {
            std::string pedido;
            char buffer[512];
            int n = 0;
            // Reads until the request head is complete, or until SSL_read returns 0 or less.
            while (pedido.find("\r\n\r\n") == std::string::npos && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                pedido.append(buffer, static_cast<std::size_t>(n));
            // Bytes that are no TLS record: the channel breaks.
            peer.write(std::string(64, '\x17'));
        }
        // Freed whether or not the handshake succeeded.
        SSL_free(ssl);
    });
    EXPECT_EQ(baixar({"https://127.0.0.1:" + std::to_string(servidor.port()) + "/lcr.crl"}), -1212);
}

// ---- HTTPS --------------------------------------------------------------------

TEST_F(CertLibCrlDownload, HttpsWithATrustedServerInstalls) {
    // Two requests, the first one arriving over TLS.
    LoopbackHttpServer servidor(tlsServidor());
    servidor.serve("/lcr.crl", Response::ok(crl("intermediate-ca.crl")));
    EXPECT_EQ(baixar({servidor.url("/lcr.crl")}), 1);
    ASSERT_EQ(servidor.requestCount(), 2u);
    EXPECT_TRUE(servidor.requests().at(0).tls);
}

TEST_F(CertLibCrlDownload, HttpsWithAnUntrustedServerGives702) {
    // With the root gone from ROOT, the server's chain does not verify. The download gives -702
    // and the server records no request.
    CertificateStore::open(StoreScope::CurrentUser, "ROOT").remove(CertificateContext::fromFile(pki("root-ca.der")).sha1());
    LoopbackHttpServer servidor(tlsServidor());
    servidor.serve("/lcr.crl", Response::ok(crl("intermediate-ca.crl")));
    EXPECT_EQ(baixar({servidor.url("/lcr.crl")}), -702);
    EXPECT_EQ(servidor.requestCount(), 0u);
    EXPECT_TRUE(crlsNoCA().empty());
}

TEST_F(CertLibCrlDownload, HttpsWithAServerOfAnotherNameGives702) {
    LoopbackHttpServer servidor(tlsServidor());
    servidor.serve("/lcr.crl", Response::ok(crl("intermediate-ca.crl")));
    const std::string porta = std::to_string(servidor.port());
    // The name and port are sent to the loopback server at the same port. The certificate
    // presented there is refused for that name: -702 and no request.
    tree.set("ORVSIGNER_NET_CONNECT_TO", "lcr.teste.orv.example:" + porta + ":127.0.0.1:" + porta);
    EXPECT_EQ(baixar({"https://lcr.teste.orv.example:" + porta + "/lcr.crl"}), -702);
    EXPECT_EQ(servidor.requestCount(), 0u);
}

TEST_F(CertLibCrlDownload, HttpsThatWantsAClientCertificateGives1211) {
    TlsOptions tls = tlsServidor();
    // The server demands a client certificate issued under chain.pem. The download sends none and
    // gets -1211 before any request.
    tls.clientCa = pki("chain.pem");
    tls.requireClientCertificate = true;
    LoopbackHttpServer servidor(tls);
    servidor.serve("/lcr.crl", Response::ok(crl("intermediate-ca.crl")));
    EXPECT_EQ(baixar({servidor.url("/lcr.crl")}), -1211);
    EXPECT_EQ(servidor.requestCount(), 0u);
}

// ---- proxies and their credentials -------------------------------------------

class CertLibCrlDownloadProxy : public CertLibCrlDownload {
protected:
    // proxy is constructed before origem and both before this body runs. http_proxy is set through
    // tree, so the proxy applies only to this test's transfers.
    CertLibCrlDownloadProxy() {
        origem.serve("/lcr.crl", Response::ok(crl("intermediate-ca.crl")));
        tree.set("http_proxy", proxy.url());
    }
    // Each call builds a certificate whose single point is the origin's CRL.
    Certificate titular() { return Certificate(certificadoComPontos({origem.url("/lcr.crl")})); }
    // The origin must never see credentials of either kind.
    void semCredenciaisNaOrigem() {
        for (const auto& r : origem.requests()) {
            EXPECT_FALSE(r.header("Authorization")) << "credentials reached the CRL server";
            EXPECT_FALSE(r.header("Proxy-Authorization")) << "proxy credentials reached the CRL server";
        }
    }

    // The proxy is built with the one login and password it accepts.
    LoopbackProxy proxy{LoopbackProxy::Credentials{"ana", "senha-do-proxy"}};
    LoopbackHttpServer origem;
};

TEST_F(CertLibCrlDownloadProxy, CredentialsGoToTheProxyOnly) {
    Certificate c = titular();
    c.setLoginProxy("ana");
    c.setSenhaProxy("senha-do-proxy");
    int dialogos = 0;
    ErrorDialog::setHandler([&](const ErrorDialog::Context&) {
        ++dialogos;
        return orv::net::error::kCancelled;
    });
    // The proxy accepts the preset credentials, so the download succeeds with two requests at the
    // origin. At least one proxy request carried the matching Basic header.
    EXPECT_EQ(c.baixarCRL(), 1);
    EXPECT_EQ(origem.requestCount(), 2u);
    semCredenciaisNaOrigem();
    bool autenticado = false;
    for (const auto& r : proxy.requests())
        autenticado |= r.header("Proxy-Authorization") == basicAuthorization("ana", "senha-do-proxy");
    EXPECT_TRUE(autenticado);
    // A 200 still passes the response by the dialog's filter, which finds nothing to ask.
    EXPECT_EQ(dialogos, 1);
}

TEST_F(CertLibCrlDownloadProxy, WithoutCredentialsTheDialogIsOfferedAndA407Stays) {
    Certificate c = titular();
    std::vector<ErrorDialog::Context> vistos;
    ErrorDialog::setHandler([&](const ErrorDialog::Context& ctx) {
        vistos.push_back(ctx);
        return orv::net::error::kCancelled;
    });
    EXPECT_EQ(c.baixarCRL(), -1202);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].httpStatus, 407);
    EXPECT_EQ(vistos[0].error, 0u);
    // 407 with no set credentials goes to the dialog exactly once, with error 0 and flags 7.
    // Cancelling keeps -1202 and the origin is never reached.
    EXPECT_EQ(vistos[0].flags, 7u);
    EXPECT_EQ(origem.requestCount(), 0u);
    EXPECT_TRUE(crlsNoCA().empty());
}

TEST_F(CertLibCrlDownloadProxy, CredentialsTypedIntoTheDialogServeTheSecondRequest) {
    Certificate c = titular();
    ErrorDialog::setHandler([](const ErrorDialog::Context& ctx) {
        // Sets the credentials on the request that got 407, then asks for a retry.
        if (ctx.httpStatus == 407 && ctx.request) ctx.request->setProxyCredentials("ana", "senha-do-proxy");
        return orv::net::error::kForceRetry;
    });
    EXPECT_EQ(c.baixarCRL(), 1);
    // The origin records only one request.
    EXPECT_EQ(origem.requestCount(), 1u) << "the first request stopped at the proxy";
    semCredenciaisNaOrigem();
}

TEST_F(CertLibCrlDownloadProxy, ReplacedCredentialsAreTheOnesSent) {
    Certificate c = titular();
    // Longer values are replaced by later calls. The download succeeds with the values set last.
    c.setLoginProxy("um-usuario-bem-mais-comprido-que-o-certo");
    c.setSenhaProxy(std::string(60, 'x'));
    c.setLoginProxy("ana");
    c.setSenhaProxy("senha-do-proxy");
    ErrorDialog::setHandler([](const ErrorDialog::Context&) { return orv::net::error::kCancelled; });
    EXPECT_EQ(c.baixarCRL(), 1);
    semCredenciaisNaOrigem();
}

TEST_F(CertLibCrlDownloadProxy, AWrongProxyPasswordIsDrainedAndGives1202WithoutADialog) {
    Certificate c = titular();
    c.setLoginProxy("ana");
    c.setSenhaProxy("errada");
    int dialogos = 0;
    ErrorDialog::setHandler([&](const ErrorDialog::Context&) {
        ++dialogos;
        return orv::net::error::kCancelled;
    });
    // With credentials set but wrong, the 407 ends the download with -1202. The dialog handler is
    // never called and the origin sees no request.
    EXPECT_EQ(c.baixarCRL(), -1202);
    EXPECT_EQ(dialogos, 0) << "credentials were given: the challenge is drained, not shown";
    EXPECT_EQ(origem.requestCount(), 0u);
}

TEST_F(CertLibCrlDownload, ProxyCredentialsAreNeverOfferedToTheCrlServer) {
    // Without a proxy, a server asking for a login gets none of the proxy's.
    LoopbackHttpServer servidor;
    // Without a proxy, the server demands Basic authentication with the same pair set as proxy
    // credentials.
    servidor.serveWithBasicAuth("/lcr.crl", "ana", "senha-do-proxy", Response::ok(crl("intermediate-ca.crl")));
    Certificate c(certificadoComPontos({servidor.url("/lcr.crl")}));
    c.setLoginProxy("ana");
    c.setSenhaProxy("senha-do-proxy");
    // -1201 follows from 401. Both recorded requests lack Authorization, so the proxy pair was not
    // reused for the server.
    EXPECT_EQ(c.baixarCRL(), -1201);
    ASSERT_EQ(servidor.requestCount(), 2u);
    for (const auto& r : servidor.requests()) EXPECT_FALSE(r.header("Authorization"));
    EXPECT_TRUE(crlsNoCA().empty());
}

// ---- the network error table ------------------------------------------------

struct CasoErro {
    std::uint32_t erro;
    int status;
};
void PrintTo(const CasoErro& c, std::ostream* os) { *os << c.erro; }

// A plain parameterized test without the download fixture: no stores, timeouts or servers, only
// the temporary state tree.
class CertLibCrlDownloadErro : public ::testing::TestWithParam<CasoErro> {
protected:
    orv::testing::TempStateTree tree;
};

TEST_P(CertLibCrlDownloadErro, MapsTheLastNetworkError) {
    // Sets the thread's last error, then reads back the status erroInternet derives from it.
    orv::os::setLastError(GetParam().erro);
    EXPECT_EQ(Certificate::erroInternet(), GetParam().status);
}

// The first nine codes map to -1206 through -1214, in the order listed. The others, including 0,
// fall back to -702. Each case is named "Error" followed by its code.
INSTANTIATE_TEST_SUITE_P(CertLibCrlDownload, CertLibCrlDownloadErro,
                         ::testing::Values(CasoErro{12029, -1206}, CasoErro{12002, -1207}, CasoErro{12005, -1208},
                                           CasoErro{12154, -1209}, CasoErro{12152, -1210}, CasoErro{12044, -1211},
                                           CasoErro{12030, -1212}, CasoErro{12031, -1213}, CasoErro{12004, -1214},
                                           CasoErro{12007, -702}, CasoErro{12038, -702}, CasoErro{12045, -702},
                                           CasoErro{12168, -702}, CasoErro{0, -702}),
                         [](const auto& info) { return "Error" + std::to_string(info.param.erro); });

}  // namespace
}  // namespace orv::certlib
