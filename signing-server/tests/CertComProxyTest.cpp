// The CRL download of a Certificado through an HTTP proxy on 127.0.0.1 that
// this test runs: the proxy's user name and password reach the proxy (as
// Proxy-Authorization) and nobody else (never as Authorization, which a
// proxy passes on to the CRL's server).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CertComSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/os/testing/TempStateTree.h"
#include "signing-server/interfaces/ICertificado.h"
#include "signing-server/interfaces/IRepositorio.h"

namespace orv::signing::testing {
namespace {

using namespace orv::com;

// A proxy that answers every request itself: 407 with a Basic challenge
// when the request carries no Proxy-Authorization, else 200 with `corpo`.
// One request per connection. Records every request's head.
class ProxyTeste {
public:
    // Port 0 stays from the zeroed address, so the kernel picks a free loopback port and
    // getsockname reads it back into porta_. The serving thread starts last, once escuta_ is
    // listening and porta_ is set, and it is the only reader of the socket until the destructor.
    explicit ProxyTeste(Bytes corpo) : corpo_(std::move(corpo)) {
        escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escuta_, 8) != 0)
            throw std::runtime_error("proxy: bind/listen");
        socklen_t n = sizeof a;
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { servir(); });
    }
    // parar_ is raised before the join; servir polls with a 50 ms timeout, so it sees the flag
    // within about that long. The listening socket is closed only after the thread has stopped
    // using it.
    ~ProxyTeste() {
        parar_ = true;
        thread_.join();
        ::close(escuta_);
    }
    int porta() const { return porta_; }
    // Returns a copy taken under m_, because the serving thread may still be appending.
    std::vector<std::string> pedidos() {
        std::lock_guard<std::mutex> l(m_);
        return pedidos_;
    }

private:
    void servir() {
        while (!parar_) {
            pollfd p{escuta_, POLLIN, 0};
            // The short timeout only bounds how long the destructor waits; an idle socket just
            // loops back to check parar_.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(escuta_, nullptr, nullptr);
            if (c < 0) continue;
            std::string cabeca;
            char buf[4096];
            // Reads until the blank line that ends the head; a body is never read. Each recv waits
            // at most 2 s, and a silent or closed client ends the loop with a partial head, which
            // is still recorded.
            while (cabeca.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 2000) <= 0) break;
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                cabeca.append(buf, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard<std::mutex> l(m_);
                pedidos_.push_back(cabeca);
            }
            std::string resposta;
            // The leading CRLF matches the header only at the start of a line, never in the
            // request line; the match is case-sensitive.
            if (cabeca.find("\r\nProxy-Authorization:") == std::string::npos) {
                // Connection: close, like the close below, means a retry with credentials comes on
                // a new connection.
                resposta = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"teste\"\r\n"
                           "Content-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                resposta = "HTTP/1.1 200 OK\r\nContent-Type: application/pkix-crl\r\nContent-Length: " +
                           std::to_string(corpo_.size()) + "\r\nConnection: close\r\n\r\n";
                resposta.append(corpo_.begin(), corpo_.end());
            }
            ::send(c, resposta.data(), resposta.size(), MSG_NOSIGNAL);
            ::shutdown(c, SHUT_WR);
            ::close(c);
        }
    }

    Bytes corpo_;
    int escuta_ = -1;
    int porta_ = 0;
    // Atomic because the test thread writes it and the serving thread reads it.
    std::atomic<bool> parar_{false};
    std::thread thread_;
    // Guards pedidos_ only.
    std::mutex m_;
    std::vector<std::string> pedidos_;
};

TEST(CertComProxyDownload, CredentialsGoToTheProxyOnly) {
    orv::testing::TempStateTree arvore;
    registrarServidor();
    ProxyTeste proxy(lerArquivo(pki("intermediate-ca.crl")));
    // Points the proxy settings of the temporary state at this test's port. The empty no_proxy
    // leaves no host to bypass it.
    arvore.set("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.porta()));
    arvore.set("no_proxy", "");
    CoInitialize(nullptr);
    {
        // The issuer in "CA", so that the downloaded list can be verified.
        ComPtr<IRepositorio> r;
        ASSERT_EQ(createInstance("OrvSignerCOM.Repositorio", r), S_OK);
        BSTR ca = bstrFromUtf8("CA");
        // 0 is the current-user scope, as in the Usuario case of the root-gate test.
        r->inicialize(ca, 0);
        SysFreeString(ca);
        BSTR intermediaria = bstrFromUtf8(pki("intermediate-ca.der").string());
        INT status = 0;
        r->adicionar(intermediaria, 0, &status);
        SysFreeString(intermediaria);
        // 1 is the added result.
        ASSERT_EQ(status, 1);

        ComPtr<ICertificado> c;
        ASSERT_EQ(createInstance("OrvSignerCOM.Certificado", c), S_OK);
        BSTR b64 = bstrFromUtf8(orv::certlib::codificarBase64(lerArquivo(pki("ee-person.der"))));
        c->InicializeCertBase64(b64);
        SysFreeString(b64);
        BSTR login = bstrFromUtf8("usuario.proxy");
        BSTR senha = bstrFromUtf8("s3nh@ do proxy");
        ASSERT_EQ(c->setLoginProxy(login, &status), S_OK);
        ASSERT_EQ(c->setSenhaProxy(senha, &status), S_OK);
        SysFreeString(login);
        SysFreeString(senha);
        // Status 1 needs a request that carried Proxy-Authorization, since the proxy sends the
        // list only to those.
        ASSERT_EQ(c->baixarCRL(&status), S_OK);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(c->existeCRL(&status), S_OK);
        EXPECT_EQ(status, 1) << "the downloaded list is in \"CA\"";
    }
    CoUninitialize();

    // Basic credentials are base64 of "login:password", spaces and "@" included.
    const std::string esperado =
        "Proxy-Authorization: Basic " + orv::certlib::codificarBase64(bytesDe("usuario.proxy:s3nh@ do proxy"));
    const auto pedidos = proxy.pedidos();
    ASSERT_FALSE(pedidos.empty());
    bool autenticado = false;
    for (const std::string& p : pedidos) {
        SCOPED_TRACE(p);
        // Every request must use the absolute URL form a client sends to a proxy; the trailing
        // space rules out a longer path.
        EXPECT_EQ(p.rfind("GET http://lcr.teste.orv.example/intermediaria.crl ", 0), 0u);
        EXPECT_EQ(p.find("\r\nAuthorization:"), std::string::npos) << "credentials offered past the proxy";
        // Matching the whole line between CRLFs makes a truncated or extended value fail.
        autenticado |= p.find("\r\n" + esperado + "\r\n") != std::string::npos;
    }
    EXPECT_TRUE(autenticado);
}

}  // namespace
}  // namespace orv::signing::testing
