// The engine of OrvHTTP (CConexaoHTTP) against loopback HTTP and HTTPS
// servers: every send status, transport failures with their WinInet numbers,
// TLS with trusted, untrusted and misnamed servers and client certificates,
// the order of calls, the bounds of bodies and headers, credentials, dialogs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "WebClientTestSupport.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/testing/EntradaSemTerminal.h"
#include "platform/net/Connectivity.h"
#include "platform/net/ErrorDialog.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/NetError.h"
#include "platform/net/NetOptions.h"
#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/net/testing/LoopbackTcpServer.h"
#include "web-client/engine/CConexaoHTTP.h"
#include "web-client/engine/CodigosOrvHTTP.h"

namespace orv::webclient {
namespace {

using namespace orv::webclient::testing;
using orv::net::ErrorDialog;
using orv::net::testing::basicAuthorization;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::LoopbackTcpServer;
using orv::net::testing::RecordedRequest;
using orv::net::testing::Response;

// Every call that succeeds is compared against this one code, so a test only has to spell out the
// codes that differ from it.
constexpr int OK = CodigoOrvHTTP::SUCESSO;

// Holds one reading of the response. conteudo stays nullopt and tamanho stays -1 unless
// lerResposta writes them, which is how the cases tell "not written" apart from an empty body.
struct Lido {
    int status = 0;
    std::optional<std::string> conteudo;
    int tamanho = -1;
};

// lerResposta fills both out-parameters in place and returns its status, so a single call captures
// all three values for comparison.
Lido ler(CConexaoHTTP& c) {
    Lido l;
    l.status = c.lerResposta(l.conteudo, l.tamanho);
    return l;
}

// enviarDados as the COM class runs it: headers, then the send.
int enviar(CConexaoHTTP& c, const std::string& dados, int tamanho) {
    // The same length goes to the header step and to the send, so the Content-Length the server
    // records matches the bytes actually sent, within the clamping the body cases check.
    c.adicionarCabecalhos(tamanho);
    return c.enviarRequisicao(dados, tamanho);
}

// Sends the whole string; the explicit-length overload is kept for the cases that pass prefixes,
// oversized lengths or negative lengths.
int enviar(CConexaoHTTP& c, const std::string& dados) { return enviar(c, dados, static_cast<int>(dados.size())); }

class WebClientConexao : public WebClientAmbiente {
protected:
    // The constructor argument becomes the process-wide connect timeout in milliseconds, as
    // TheConnectTimeOutIsSetForTheProcess shows, so this fixture sets it to 5000 ms for every
    // test.
    CConexaoHTTP conexao{5000};
};

// ---- the status of a send, over HTTP and HTTPS --------------------------------

struct CasoStatus {
    const char* nome;
    std::function<Response()> resposta;
    int status;
};
// Lets gtest print only the case name when it reports a failure; otherwise it would dump the raw
// bytes of the struct and its std::function.
void PrintTo(const CasoStatus& c, std::ostream* os) { *os << c.nome; }

class WebClientConexaoStatus : public WebClientConexao,
                               public ::testing::WithParamInterface<std::tuple<bool, CasoStatus>> {};

// Each status case runs twice, in plain HTTP and over TLS, because the parameter combines a Bool
// with the case table.
TEST_P(WebClientConexaoStatus, MapsTheResponse) {
    const bool tls = std::get<0>(GetParam());
    const CasoStatus& caso = std::get<1>(GetParam());
    // Passing nullopt gives a plain listener, while passing the TLS settings makes the same server
    // speak HTTPS.
    LoopbackHttpServer servidor(tls ? std::optional(tlsServidor()) : std::nullopt);
    servidor.serve("/servico", caso.resposta());
    // This route is reached only by the RedirectFollowed case, whose 303 points here; its 200
    // answer makes the send return OK.
    servidor.serve("/destino", Response::ok("depois do redirecionamento"));

    ASSERT_EQ(conexao.abrir(servidor.url("/servico")), OK);
    EXPECT_EQ(enviar(conexao, "pedido"), caso.status);
    // Even the cases where the server closes or stays silent record the request first, so request
    // 0 always exists; a followed redirect adds a second one.
    ASSERT_GE(servidor.requestCount(), 1u);
    const RecordedRequest r = servidor.requests().at(0);
    EXPECT_EQ(r.tls, tls);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body, "pedido");
    // With no agent or verb set, the request goes out as POST with the default agent.
    EXPECT_EQ(r.header("User-Agent"), "OrvHTTPCliente");
}

INSTANTIATE_TEST_SUITE_P(
    WebClientConexao, WebClientConexaoStatus,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(CasoStatus{"Http200", [] { return Response::ok("ok"); }, OK},
                          CasoStatus{"Http401", [] { return Response::withStatus(401); }, 401},
                          CasoStatus{"Http403", [] { return Response::withStatus(403); }, -1204},
                          CasoStatus{"Http404", [] { return Response::withStatus(404); }, -1205},
                          CasoStatus{"Http407", [] { return Response::withStatus(407); }, -1202},
                          CasoStatus{"Http500", [] { return Response::withStatus(500); }, -1203},
                          CasoStatus{"Http201", [] { return Response::withStatus(201); }, -1216},
                          CasoStatus{"Http418", [] { return Response::withStatus(418); }, -1216},
                          CasoStatus{"RedirectFollowed", [] { return Response::redirect("/destino", 303); }, OK},
                          CasoStatus{"ClosedWithoutAnswer",
                                     [] {
                                         Response r;
                                         r.framing = Response::Framing::Close;
                                         return r;
                                     },
                                     12152},
                          CasoStatus{"Silence", [] { return Response::silent(); }, 12002})),
    [](const auto& info) {
        // Produces names such as Https_Http404 or Http_Silence, one for each pair of transport and
        // case.
        return std::string(std::get<0>(info.param) ? "Https_" : "Http_") + std::get<1>(info.param).nome;
    });

TEST_F(WebClientConexao, AWholeExchangeCarriesBodyHeadersAndAnswer) {
    LoopbackHttpServer servidor(tlsServidor());
    // The route echoes the body back, which proves the exact bytes sent reached the server.
    servidor.route("/tsa", [](const RecordedRequest& r) { return Response::ok("resposta a " + r.body); });
    conexao.definirAgente("Agente de Teste");
    conexao.definirMetodo("PUT");
    // The setter takes a whole header line, name included, while the server records only the value
    // after the colon.
    conexao.definirTipoConteudo("Content-Type: application/timestamp-query");
    ASSERT_EQ(conexao.abrir(servidor.url("/tsa?pedido=1")), OK);
    EXPECT_EQ(enviar(conexao, "consulta"), OK);
    const Lido l = ler(conexao);
    EXPECT_EQ(l.status, OK);
    EXPECT_EQ(l.conteudo, "resposta a consulta");
    // 19 is the length of "resposta a " (11 bytes) plus "consulta" (8 bytes).
    EXPECT_EQ(l.tamanho, 19);

    const RecordedRequest r = servidor.requests().at(0);
    EXPECT_EQ(r.method, "PUT");
    // The query is split away from the path before sending and arrives in its own field.
    EXPECT_EQ(r.path, "/tsa");
    EXPECT_EQ(r.query, "pedido=1");
    EXPECT_EQ(r.header("User-Agent"), "Agente de Teste");
    EXPECT_EQ(r.header("Content-Type"), "application/timestamp-query");
    EXPECT_EQ(r.header("Content-Length"), "8");
    // Because the port is not the scheme's default, the Host header carries it.
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(servidor.port()));
}

TEST_F(WebClientConexao, AgentAndVerbApplyFromTheNextOpening) {
    LoopbackHttpServer servidor;
    servidor.serve("/x", Response::ok("ok"));
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    conexao.definirAgente("Outro");
    conexao.definirMetodo("GET");
    // The agent and verb were set after abrir, so this request still uses POST and the default
    // agent; only the next abrir picks up the new values.
    EXPECT_EQ(enviar(conexao, ""), OK);
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    EXPECT_EQ(enviar(conexao, ""), OK);
    const auto pedidos = servidor.requests();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].method, "POST");
    EXPECT_EQ(pedidos[0].header("User-Agent"), "OrvHTTPCliente");
    EXPECT_EQ(pedidos[1].method, "GET");
    EXPECT_EQ(pedidos[1].header("User-Agent"), "Outro");
}

// ---- URLs, ports, the order of calls ------------------------------------------

TEST_F(WebClientConexao, TheExplicitPortIsUsedAndWithoutOneTheSchemesPort) {
    LoopbackHttpServer claro;
    LoopbackHttpServer seguro(tlsServidor());
    claro.serve("/a", Response::ok("claro"));
    seguro.serve("/b", Response::ok("seguro"));
    // An explicit port reaches that port and nothing else.
    ASSERT_EQ(conexao.abrir("https://127.0.0.1:" + std::to_string(seguro.port()) + "/b?x=1"), OK);
    EXPECT_EQ(enviar(conexao, ""), OK);
    EXPECT_EQ(ler(conexao).conteudo, "seguro");
    // Without a port: 80 in clear for http, 443 with TLS for https (both
    // redirected to the loopback servers).
    tree.set("ORVSIGNER_NET_CONNECT_TO", "localhost:80:127.0.0.1:" + std::to_string(claro.port()) +
                                             ",localhost:443:127.0.0.1:" + std::to_string(seguro.port()));
    // No port is given here, so the client picks 80 for http; the setting above maps that port to
    // the plain loopback server.
    ASSERT_EQ(conexao.abrir("http://localhost/a"), OK);
    EXPECT_EQ(enviar(conexao, ""), OK);
    EXPECT_EQ(ler(conexao).conteudo, "claro");
    ASSERT_EQ(conexao.abrir("https://localhost/b"), OK);
    EXPECT_EQ(enviar(conexao, ""), OK);
    EXPECT_EQ(ler(conexao).conteudo, "seguro");
    EXPECT_FALSE(claro.requests().at(0).tls);
    EXPECT_EQ(seguro.requests().at(0).query, "x=1");
    // The second TLS request went to the default port 443, so its Host header has no port suffix.
    EXPECT_EQ(seguro.requests().at(1).header("Host"), "localhost");
}

struct CasoAbrir {
    const char* nome;
    std::string url;
    std::string metodo;
    int status;
};
void PrintTo(const CasoAbrir& c, std::ostream* os) { *os << c.nome; }

class WebClientConexaoAbrir : public WebClientConexao, public ::testing::WithParamInterface<CasoAbrir> {};

TEST_P(WebClientConexaoAbrir, GivesItsStatus) {
    conexao.definirMetodo(GetParam().metodo);
    // abrir does not connect, so the Valid case succeeds even though nothing listens on 8443.
    EXPECT_EQ(conexao.abrir(GetParam().url), GetParam().status);
    // The request counts as open only when abrir returned OK; every rejected URL or verb leaves it
    // closed.
    EXPECT_EQ(conexao.requisicaoAberta(), GetParam().status == OK);
}

INSTANTIATE_TEST_SUITE_P(
    WebClientConexao, WebClientConexaoAbrir,
    ::testing::Values(CasoAbrir{"Valid", "https://127.0.0.1:8443/a/b?c=d", "POST", OK},
                      CasoAbrir{"NotAUrl", "servidor sem esquema", "POST", -1220},
                      CasoAbrir{"Empty", "", "POST", -1220},
                      CasoAbrir{"ControlCharacter", "http://127.0.0.1/a\r\nX: y", "POST", -1220},
                      CasoAbrir{"HostTooLong", "http://" + std::string(260, 'h') + "/", "POST", -1220},
                      CasoAbrir{"PathTooLong", "http://127.0.0.1/" + std::string(260, 'p'), "POST", -1220},
                      CasoAbrir{"QueryTooLong", "http://127.0.0.1/?" + std::string(260, 'q'), "POST", -1220},
                      CasoAbrir{"VerbWithASpace", "http://127.0.0.1/", "GET X", -1223},
                      CasoAbrir{"EmptyVerb", "http://127.0.0.1/", "", -1223}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(WebClientConexao, CallsOutOfOrderGiveTheirCodes) {
    // Nothing has been opened yet, so the send and the read give two different codes.
    EXPECT_EQ(enviar(conexao, "x"), -1215);
    EXPECT_EQ(ler(conexao).status, -1224);
    // A read that fails leaves the content unwritten.
    EXPECT_FALSE(ler(conexao).conteudo);
    // Before abrir there is no request to hold credentials or a certificate, and these setters
    // return 0.
    EXPECT_EQ(conexao.definirUsuario("u"), 0);
    EXPECT_EQ(conexao.definirSenha("s"), 0);
    EXPECT_EQ(conexao.anexarCertificado(impressao("ee-person")), 0);
    LoopbackHttpServer servidor;
    servidor.serve("/x", Response::ok("ok"));
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    // Open but not sent yet: no response, so no Content-Length.
    EXPECT_EQ(ler(conexao).status, -1215);
    EXPECT_EQ(servidor.requestCount(), 0u);
}

TEST_F(WebClientConexao, ClosingTwiceClosesNothingTheSecondTime) {
    LoopbackHttpServer servidor;
    servidor.serve("/x", Response::ok("ok"));
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    // A second close with nothing open still reports success.
    EXPECT_EQ(conexao.fecharConexao(), OK);
    EXPECT_EQ(conexao.fecharConexao(), OK);
    EXPECT_EQ(enviar(conexao, "x"), -1215);
    EXPECT_EQ(ler(conexao).status, -1224);
    // The object stays usable.
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    EXPECT_EQ(enviar(conexao, "x"), OK);
}

TEST_F(WebClientConexao, OpeningAgainClosesTheFirstRequestAndItsCredentials) {
    LoopbackHttpServer primeiro, segundo;
    primeiro.serveWithBasicAuth("/p", "ana", "segredo", Response::ok("primeiro"));
    segundo.serveWithBasicAuth("/s", "ana", "segredo", Response::ok("segundo"));
    ASSERT_EQ(conexao.abrir(primeiro.url("/p")), OK);
    ASSERT_EQ(conexao.definirUsuario("ana"), OK);
    ASSERT_EQ(conexao.definirSenha("segredo"), OK);
    // Reopening discards the user and password set on the first request, so the second server sees
    // no credentials and answers 401.
    ASSERT_EQ(conexao.abrir(segundo.url("/s")), OK);
    EXPECT_EQ(enviar(conexao, ""), 401) << "the credentials belonged to the first request";
    // The first request was never sent, so its server was never contacted.
    EXPECT_EQ(primeiro.requestCount(), 0u);
    for (const auto& r : segundo.requests()) EXPECT_FALSE(r.header("Authorization"));
}

// ---- bodies and headers -------------------------------------------------------

struct CasoCorpo {
    const char* nome;
    std::string dados;
    int tamanho;
    std::string enviado;
};
void PrintTo(const CasoCorpo& c, std::ostream* os) { *os << c.nome; }

class WebClientConexaoCorpo : public WebClientConexao, public ::testing::WithParamInterface<CasoCorpo> {};

TEST_P(WebClientConexaoCorpo, SendsAtMostTheTextWithItsRealLength) {
    LoopbackHttpServer servidor;
    servidor.serve("/x", Response::ok("ok"));
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    // The given length is clamped to the text: it is capped at the text's size, and zero or
    // negative sends an empty body. For example, 4096 with "abcdef" sends 6 bytes, and -1 sends 0
    // bytes.
    EXPECT_EQ(enviar(conexao, GetParam().dados, GetParam().tamanho), OK);
    const RecordedRequest r = servidor.requests().at(0);
    EXPECT_EQ(r.body, GetParam().enviado);
    // Content-Length always matches the bytes actually sent, not the length the caller asked for.
    EXPECT_EQ(r.header("Content-Length"), std::to_string(GetParam().enviado.size()));
}

INSTANTIATE_TEST_SUITE_P(WebClientConexao, WebClientConexaoCorpo,
                         ::testing::Values(CasoCorpo{"Whole", "abcdef", 6, "abcdef"},
                                           CasoCorpo{"Prefix", "abcdef", 3, "abc"},
                                           CasoCorpo{"LongerThanTheText", "abcdef", 4096, "abcdef"},
                                           CasoCorpo{"Negative", "abcdef", -1, ""},
                                           CasoCorpo{"Zero", "abcdef", 0, ""}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(WebClientConexao, AContentTypeThatWouldSplitTheRequestIsLeftOut) {
    LoopbackHttpServer servidor;
    servidor.serve("/x", Response::ok("ok"));
    // The value holds CR LF followed by a second header line.
    conexao.definirTipoConteudo("Content-Type: text/plain\r\nX-Injetado: 1");
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    EXPECT_EQ(enviar(conexao, "corpo"), OK);
    const RecordedRequest r = servidor.requests().at(0);
    EXPECT_FALSE(r.header("X-Injetado"));
    // The whole content type is dropped, not only the injected part; the request still goes out
    // with its body.
    EXPECT_FALSE(r.header("Content-Type"));
    EXPECT_EQ(r.body, "corpo");
}

TEST_F(WebClientConexao, SendingAgainAddsNoHeaderAndKeepsTheRequest) {
    LoopbackHttpServer servidor;
    servidor.route("/eco", [](const RecordedRequest& r) { return Response::ok("eco:" + r.body); });
    conexao.definirTipoConteudo("Content-Type: text/plain");
    ASSERT_EQ(conexao.abrir(servidor.url("/eco")), OK);
    EXPECT_EQ(enviar(conexao, "um"), OK);
    // This sends again on the same open request without calling adicionarCabecalhos a second time,
    // so the headers come from the first call.
    EXPECT_EQ(conexao.enviarRequisicao("dois", 4), OK);
    EXPECT_EQ(ler(conexao).conteudo, "eco:dois");
    const auto pedidos = servidor.requests();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].body, "dois");
    // The new length is still used, so the second request is framed by its own 4-byte body rather
    // than the first body's 2 bytes.
    EXPECT_EQ(pedidos[1].header("Content-Length"), "4");
    EXPECT_EQ(pedidos[1].header("Content-Type"), "text/plain") << "headers stay with the request";
}

// ---- reading the response ------------------------------------------------------

struct CasoLeitura {
    const char* nome;
    std::function<Response()> resposta;
    int envio;
    int leitura;
    std::optional<std::string> conteudo;
    int tamanho;  // -1: not written
};
void PrintTo(const CasoLeitura& c, std::ostream* os) { *os << c.nome; }

class WebClientConexaoLeitura : public WebClientConexao, public ::testing::WithParamInterface<CasoLeitura> {};

TEST_P(WebClientConexaoLeitura, ReadsOnlyWhatArrived) {
    LoopbackHttpServer servidor;
    servidor.serve("/r", GetParam().resposta());
    ASSERT_EQ(conexao.abrir(servidor.url("/r")), OK);
    EXPECT_EQ(enviar(conexao, ""), GetParam().envio);
    const Lido l = ler(conexao);
    EXPECT_EQ(l.status, GetParam().leitura);
    EXPECT_EQ(l.conteudo, GetParam().conteudo);
    // tamanho -1 together with nullopt content means the read wrote nothing. The truncated and
    // silent cases instead set the content to empty while leaving the length unwritten.
    EXPECT_EQ(l.tamanho, GetParam().tamanho);
}

INSTANTIATE_TEST_SUITE_P(
    WebClientConexao, WebClientConexaoLeitura,
    ::testing::Values(
        CasoLeitura{"TenBytes", [] { return Response::ok("0123456789"); }, OK, OK, "0123456789", 10},
        CasoLeitura{"EmptyBody", [] { return Response::ok(""); }, OK, OK, "", 0},
        CasoLeitura{"ZeroByteInside", [] { return Response::ok(std::string("abc\0def", 7)); }, OK, OK,
                    std::string("abc\0def", 7), 7},
        CasoLeitura{"ErrorStatusWithBody", [] { return Response::withStatus(404, "sem isso"); }, -1205, OK,
                    "sem isso", 8},
        CasoLeitura{"ChunkedHasNoLength", [] { return Response::chunked("em partes", 3); }, OK, -1215,
                    std::nullopt, -1},
        CasoLeitura{"NoLengthUntilClose",
                    [] {
                        Response r = Response::ok("ate fechar");
                        r.framing = Response::Framing::CloseDelimited;
                        return r;
                    },
                    OK, -1215, std::nullopt, -1},
        CasoLeitura{"LengthLargerThanTheBody", [] { return Response::truncated("curto", 1u << 30); }, OK, -1225,
                    "", -1},
        CasoLeitura{"SilenceAfterHeaders",
                    [] {
                        // The headers promise a body that never arrives. The read ends with the
                        // same code as a short body; with a 5000 ms connect timeout set, a timeout
                        // is presumably what ends the wait.
                        Response r = Response::ok("nunca chega");
                        r.framing = Response::Framing::SilentBody;
                        return r;
                    },
                    OK, -1225, "", -1}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(WebClientConexao, AHeadResponseReadsAsEmpty) {
    LoopbackHttpServer servidor;
    servidor.serve("/h", Response::ok("corpo que HEAD nao traz"));
    conexao.definirMetodo("HEAD");
    ASSERT_EQ(conexao.abrir(servidor.url("/h")), OK);
    EXPECT_EQ(enviar(conexao, ""), OK);
    const Lido l = ler(conexao);
    EXPECT_EQ(l.status, OK);
    // A HEAD answer has no body even though the route has one, so the read succeeds with empty
    // content and length 0.
    EXPECT_EQ(l.conteudo, "");
    EXPECT_EQ(l.tamanho, 0);
}

// ---- transport failures ----------------------------------------------------------

TEST_F(WebClientConexao, NobodyListeningGives12029) {
    std::string url;
    {
        // When the server leaves this scope its port closes, which leaves a URL that nobody is
        // listening on.
        LoopbackHttpServer fechado;
        url = fechado.url("/x");
    }
    // abrir still succeeds because it does not connect; the failure appears only at the send.
    ASSERT_EQ(conexao.abrir(url), OK);
    EXPECT_EQ(enviar(conexao, "x"), 12029);
}

TEST_F(WebClientConexao, AResetGives12031) {
    LoopbackTcpServer servidor([](LoopbackTcpServer::Peer& peer) {
        std::string pedido;
        char c;
        while (pedido.find("\r\n\r\n") == std::string::npos && ::recv(peer.fd(), &c, 1, 0) == 1) pedido += c;
        peer.reset();
    });
    ASSERT_EQ(conexao.abrir("http://127.0.0.1:" + std::to_string(servidor.port()) + "/x"), OK);
    EXPECT_EQ(enviar(conexao, ""), 12031);
}

TEST_F(WebClientConexao, TheConnectTimeOutIsSetForTheProcess) {
    // Constructing a second object changes the timeout for the whole process, not only for that
    // object.
    CConexaoHTTP outra(1234);
    EXPECT_EQ(orv::net::NetOptions::connectTimeout(), std::chrono::milliseconds(1234));
}

// ---- TLS: trust, host name, client certificates ----------------------------------

TEST_F(WebClientConexao, AnUntrustedServerGives12045) {
    // Removing the test root from the current user's ROOT store leaves the server chain without a
    // trusted anchor.
    CertificateStore::open(StoreScope::CurrentUser, "ROOT").remove(CertificateContext::fromFile(pki("root-ca.der")).sha1());
    LoopbackHttpServer servidor(tlsServidor());
    servidor.serve("/x", Response::ok("ok"));
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    EXPECT_EQ(enviar(conexao, "x"), 12045);
    // The handshake fails before any HTTP request, so the server records none.
    EXPECT_EQ(servidor.requestCount(), 0u);
}

TEST_F(WebClientConexao, AServerCertificateOfAnotherNameGives12038) {
    // The old request flags ignored a certificate of another name; the check
    // now always runs.
    LoopbackHttpServer servidor(tlsServidor());
    servidor.serve("/x", Response::ok("ok"));
    const std::string porta = std::to_string(servidor.port());
    tree.set("ORVSIGNER_NET_CONNECT_TO", "outro.teste.orv.example:" + porta + ":127.0.0.1:" + porta);
    ASSERT_EQ(conexao.abrir("https://outro.teste.orv.example:" + porta + "/x"), OK);
    EXPECT_EQ(enviar(conexao, "x"), 12038);
    EXPECT_EQ(servidor.requestCount(), 0u);
}

TEST_F(WebClientConexao, AnHttpsRedirectToPlainHttpIsNotFollowed) {
    LoopbackHttpServer claro;
    claro.serve("/y", Response::ok("claro"));
    LoopbackHttpServer servidor(tlsServidor());
    // The TLS server redirects to the plain server's http URL, which the client refuses with 12040
    // instead of following.
    servidor.serve("/x", Response::redirect(claro.url("/y")));
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    EXPECT_EQ(enviar(conexao, ""), 12040);
    EXPECT_EQ(claro.requestCount(), 0u);
}

class WebClientConexaoCertificado : public WebClientConexao {
protected:
    // Built with true, this server requires a client certificate, so a handshake without one fails
    // with 12044.
    LoopbackHttpServer servidor{tlsServidor(true)};
    WebClientConexaoCertificado() { servidor.serve("/x", Response::ok("autenticado")); }
    int enviarComCertificado(const std::string& id) {
        EXPECT_EQ(conexao.abrir(servidor.url("/x")), OK);
        const int anexado = conexao.anexarCertificado(id);
        const int enviado = enviar(conexao, "x");
        // If attaching fails, its code is returned instead of the send's, so a test sees why no
        // certificate was presented.
        return anexado == OK ? enviado : anexado;
    }
};

TEST_F(WebClientConexaoCertificado, WithoutACertificateTheSendGives12044) {
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    EXPECT_EQ(enviar(conexao, "x"), 12044);
    EXPECT_EQ(servidor.requestCount(), 0u);
}

TEST_F(WebClientConexaoCertificado, TheCertificateOfTheMyStoreIsPresentedWithItsKey) {
    const std::string id = importar("ee-person");
    EXPECT_EQ(enviarComCertificado(id), OK);
    ASSERT_EQ(servidor.requestCount(), 1u);
    EXPECT_NE(servidor.requests().at(0).clientCertificateSubject.find("FULANO DE TAL DA SILVA"), std::string::npos);
}

TEST_F(WebClientConexaoCertificado, ALowerCaseThumbprintFindsItToo) {
    std::string id = importar("ee-person");
    // The thumbprint's hex digits are lowercased, and it still matches; the lookup does not care
    // about case.
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(enviarComCertificado(id), OK);
}

TEST_F(WebClientConexaoCertificado, ACertificateOnlyInTheRootStoreIsFound) {
    const std::string id = importar("ee-person", "Root");
    // The certificate is imported only into Root, so finding it proves the lookup searches beyond
    // the MY store.
    ASSERT_FALSE(CertificateStore::open(StoreScope::CurrentUser, "MY").findBySha1(*orv::crypt::sha1FromHex(id)));
    EXPECT_EQ(enviarComCertificado(id), OK);
}

struct CasoCertificado {
    const char* nome;
    std::function<std::string()> id;
    int status;
};
void PrintTo(const CasoCertificado& c, std::ostream* os) { *os << c.nome; }

class WebClientConexaoCertificadoRecusado : public WebClientConexaoCertificado,
                                            public ::testing::WithParamInterface<CasoCertificado> {};

TEST_P(WebClientConexaoCertificadoRecusado, IsNotPresented) {
    importar("ee-person");
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    // The send below must give 12044 in every case, meaning a refused identifier never reaches the
    // handshake.
    EXPECT_EQ(conexao.anexarCertificado(GetParam().id()), GetParam().status);
    EXPECT_EQ(enviar(conexao, "x"), 12044);
}

INSTANTIATE_TEST_SUITE_P(
    WebClientConexao, WebClientConexaoCertificadoRecusado,
    ::testing::Values(CasoCertificado{"ThirtyNineDigits", [] { return impressao("ee-person").substr(1); }, 0},
                      CasoCertificado{"FortyOneDigits", [] { return impressao("ee-person") + "0"; }, 0},
                      CasoCertificado{"NotHexadecimal", [] { return std::string(40, 'G'); }, 0},
                      CasoCertificado{"Unknown", [] { return std::string(40, 'A'); }, 0},
                      CasoCertificado{"Empty", [] { return std::string(); }, 0},
                      CasoCertificado{"WithoutItsKey",
                                      [] {
                                          // A certificate added from a DER file comes without a
                                          // private key, so attaching it gives -1226.
                                          CertificateStore::open(StoreScope::CurrentUser, "CA")
                                              .add(CertificateContext::fromFile(pki("ee-company.der")),
                                                   AddDisposition::New);
                                          return impressao("ee-company");
                                      },
                                      -1226}),
    [](const auto& info) { return std::string(info.param.nome); });

// A client certificate whose key file is encrypted: a wrong passphrase and a
// passphrase nothing can ask have codes of their own (-1227, -1228), apart
// from a key that cannot be had (-1226); the certificate is not presented.
struct CasoSenhaCliente {
    const char* nome;
    std::optional<std::string> resposta;  // the host's prompt; nullopt: none installed
    int status;
};
void PrintTo(const CasoSenhaCliente& c, std::ostream* os) { *os << c.nome; }

class WebClientConexaoSenhaDaChave : public WebClientConexaoCertificado,
                                     public ::testing::WithParamInterface<CasoSenhaCliente> {};

TEST_P(WebClientConexaoSenhaDaChave, HasItsOwnCode) {
    const orv::crypt::Secret protecao{std::string("senha da chave")};
    const std::string pfx = lerTexto(pki("ee-person.p12"));
    // The PKCS#12 file is opened with its own password, and its key is re-protected with a
    // separate passphrase that the prompt must then supply.
    const auto importado = orv::crypt::Pkcs12Importer::import(
        orv::crypt::ByteView(reinterpret_cast<const std::uint8_t*>(pfx.data()), pfx.size()),
        orv::crypt::Secret(std::string("teste123")), StoreScope::CurrentUser, "MY", &protecao);
    const auto resposta = GetParam().resposta;
    // A prompt is installed only when the case gives an answer. The NothingCanAsk case relies on
    // the default prompt, which cannot ask anyone.
    if (resposta)
        orv::crypt::KeyProvider::setPassphrasePrompt(
            [resposta](const orv::crypt::PassphraseRequest&) -> std::optional<orv::crypt::Secret> {
                return orv::crypt::Secret(std::string(*resposta));
            });
    // Standard input is no terminal: the default prompt asks nobody.
    const orv::crypt::testing::EntradaSemTerminal limpar;
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    // The passphrase is needed when the certificate is attached, so the code appears here, before
    // any send.
    EXPECT_EQ(conexao.anexarCertificado(importado.certificate.thumbprint()), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(WebClientConexao, WebClientConexaoSenhaDaChave,
                         ::testing::Values(CasoSenhaCliente{"RightPassphrase", std::string("senha da chave"), OK},
                                           CasoSenhaCliente{"WrongPassphrase", std::string("errada"), -1227},
                                           CasoSenhaCliente{"NothingCanAsk", std::nullopt, -1228}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(WebClientConexaoCertificado, ACertificateGivenBeforeOpeningIsNotPresented) {
    const std::string id = importar("ee-person");
    // A certificate given before abrir is not kept for the request opened afterwards.
    EXPECT_EQ(conexao.anexarCertificado(id), 0);
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    EXPECT_EQ(enviar(conexao, "x"), 12044);
}

TEST_F(WebClientConexaoCertificado, ClosingDropsTheCertificate) {
    const std::string id = importar("ee-person");
    EXPECT_EQ(enviarComCertificado(id), OK);
    EXPECT_EQ(conexao.fecharConexao(), OK);
    ASSERT_EQ(conexao.abrir(servidor.url("/x")), OK);
    // After a close and reopen, the earlier certificate is gone and the handshake fails again.
    EXPECT_EQ(enviar(conexao, "x"), 12044);
}

// ---- server credentials -------------------------------------------------------------

TEST_F(WebClientConexao, UserAndPasswordAnswerTheServersChallenge) {
    // The same connection object is reused for a plain server and a TLS server in turn.
    for (const bool tls : {false, true}) {
        LoopbackHttpServer servidor(tls ? std::optional(tlsServidor()) : std::nullopt);
        servidor.serveWithBasicAuth("/privado", "ana", "segredo", Response::ok("entrou"));
        ASSERT_EQ(conexao.abrir(servidor.url("/privado")), OK);
        EXPECT_EQ(enviar(conexao, "x"), 401) << "without credentials, tls " << tls;
        EXPECT_EQ(conexao.definirUsuario("ana"), OK);
        EXPECT_EQ(conexao.definirSenha("segredo"), OK);
        // The credentials are set on the request that has already been sent, and resending it
        // answers the Basic challenge.
        EXPECT_EQ(conexao.enviarRequisicao("x", 1), OK);
        EXPECT_EQ(ler(conexao).conteudo, "entrou");
        EXPECT_EQ(servidor.requests().back().header("Authorization"), basicAuthorization("ana", "segredo"));
        EXPECT_EQ(conexao.fecharConexao(), OK);
        // After closing, a new request carries none.
        ASSERT_EQ(conexao.abrir(servidor.url("/privado")), OK);
        // fecharConexao discards the credentials, so the reopened request is challenged again.
        EXPECT_EQ(enviar(conexao, "x"), 401);
    }
}

// ---- dialogs -----------------------------------------------------------------------

TEST_F(WebClientConexao, WithDialogsOnAFailureAndA407GoThroughTheDialog) {
    std::vector<ErrorDialog::Context> vistos;
    ErrorDialog::setHandler([&](const ErrorDialog::Context& c) {
        vistos.push_back(c);
        return orv::net::error::kForceRetry;  // not acted on
    });
    LoopbackHttpServer servidor;
    servidor.serve("/proxy", Response::withStatus(407));
    servidor.serve("/ok", Response::ok("ok"));
    std::string fechada;
    {
        LoopbackHttpServer fechado;
        fechada = fechado.url("/x");
    }

    // Off: no dialog.
    ASSERT_EQ(conexao.abrir(servidor.url("/proxy")), OK);
    // The dialog handler exists, but dialogs are off by default, so it is not called.
    EXPECT_EQ(enviar(conexao, ""), -1202);
    EXPECT_TRUE(vistos.empty());

    conexao.definirInterfaceGrafica(true);
    ASSERT_EQ(conexao.abrir(servidor.url("/proxy")), OK);
    EXPECT_EQ(enviar(conexao, ""), -1202);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].error, 407u);
    // The handler receives the HTTP status as its error, and the flags value recorded here is also
    // expected for the transport failure below.
    EXPECT_EQ(vistos[0].flags, 7u);

    ASSERT_EQ(conexao.abrir(fechada), OK);
    // A transport failure also goes through the dialog, reported with its own number.
    EXPECT_EQ(enviar(conexao, ""), 12029);
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[1].error, 12029u);
    EXPECT_EQ(vistos[1].flags, 7u);

    ASSERT_EQ(conexao.abrir(servidor.url("/ok")), OK);
    EXPECT_EQ(enviar(conexao, ""), OK);
    EXPECT_EQ(vistos.size(), 2u) << "a success shows nothing";
    // The three requests are the two to /proxy and the one to /ok. The closed server records
    // nothing, and the retry answer from the handler never causes a resend.
    EXPECT_EQ(servidor.requestCount(), 3u) << "the dialog's answer sends nothing again";
}

TEST_F(WebClientConexao, ConnectivityIsTheMachinesAnswer) {
    orv::net::Connectivity::setOverride(true);
    // estaConectado is static and returns whatever Connectivity reports, including any override
    // set in place.
    EXPECT_TRUE(CConexaoHTTP::estaConectado());
    orv::net::Connectivity::setOverride(false);
    EXPECT_FALSE(CConexaoHTTP::estaConectado());
    // Clearing the override lets later tests get the machine's real answer again.
    orv::net::Connectivity::setOverride(std::nullopt);
}

}  // namespace
}  // namespace orv::webclient
