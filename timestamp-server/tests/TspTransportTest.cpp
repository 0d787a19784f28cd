// The two transports against loopback servers: RFC 3161 TCP framing, lengths
// refused before a byte of the body is kept, time-outs, refused and unknown
// hosts, SIGPIPE, the HTTP status table, bodies without Content-Length, cut
// bodies, and TLS that checks the chain and the host name.

#include <atomic>
#include <csignal>

#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/net/testing/LoopbackTcpServer.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/ConexaoInternet.h"
#include "timestamp-server/engine/ConexaoSocket.h"
#include "timestamp-server/tests/TspTestSupport.h"

namespace orv::tspk::test {
namespace {

using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::LoopbackTcpServer;
using orv::net::testing::Response;
using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Builds an RFC 3161 TCP reply header: a four-byte big-endian length that counts the flag byte
// plus the body, then the flag 0x05 (finalMsgRep). quadro(4) gives 00 00 00 04 05, so quadro(4) +
// "ABC" is a complete reply with a three-byte body.
std::string quadro(std::uint32_t tamanho) {
    return std::string{static_cast<char>(tamanho >> 24), static_cast<char>(tamanho >> 16),
                       static_cast<char>(tamanho >> 8), static_cast<char>(tamanho), static_cast<char>(0x05)};
}

// ---- TCP ------------------------------------------------------------------------------

TEST_F(TspTeste, TspTcpEnquadramentoRfc3161) {
    std::string recebido;
    // The server reads the five-byte header, then exactly the 77 body bytes. If either read comes
    // up short it returns without replying, recebido stays empty, and the size check below fails.
    LoopbackTcpServer servidor([&](LoopbackTcpServer::Peer& peer) {
        auto cabecalho = peer.readExact(5);
        if (!cabecalho) return;
        auto corpo = peer.readExact(77);
        if (!corpo) return;
        recebido = *cabecalho + *corpo;
        peer.write(quadro(4) + "ABC");
    });
    ConexaoSocket socket(2s);
    // 77 bytes of 0x30 give a length field of 78 once the client adds its flag byte.
    const Bytes requisicao(77, 0x30);
    Bytes resposta;
    ASSERT_EQ(socket.trocar("127.0.0.1", servidor.port(), requisicao, resposta), CodigosTSPK::SUCESSO);
    // The client strips the length and the flag, so only the body reaches resposta.
    EXPECT_EQ(resposta, (Bytes{'A', 'B', 'C'}));
    ASSERT_EQ(recebido.size(), 82u);
    // 0x4E is 78, the 77 body bytes plus the flag, and the trailing 00 is the request's flag.
    EXPECT_EQ(emHex(Bytes(recebido.begin(), recebido.begin() + 5)), "0000004E00");
}

// One scripted server. comportamento runs on the server side for the single connection, esperado
// is the code trocar must return, and bytesEsperados is the size resposta must have afterwards.
struct ServidorTcp {
    const char* nome;
    std::function<void(LoopbackTcpServer::Peer&)> comportamento;
    int esperado;
    std::size_t bytesEsperados;
};
// Names the case in test listings.
void PrintTo(const ServidorTcp& c, std::ostream* os) { *os << c.nome; }

std::vector<ServidorTcp> servidoresTcp() {
    // Reads a client request whatever its size: the four-byte length, then that many bytes, flag
    // included, so a 40-byte body reads 41. It returns false if either read fails, and the
    // scripted reply is then skipped.
    auto lerPedido = [](LoopbackTcpServer::Peer& p) {
        auto h = p.readExact(4);
        if (!h) return false;
        const auto* b = reinterpret_cast<const unsigned char*>(h->data());
        return static_cast<bool>(p.readExact((std::size_t{b[0]} << 24) | (b[1] << 16) | (b[2] << 8) | b[3]));
    };
    // Cases ending in waitForStop keep the connection open after a bad header, so the client
    // cannot count on the peer closing. A length of 0 leaves no room for the flag. 200002 means a
    // 200001-byte body, one past what no_limite shows is accepted (200001 = flag + 200000).
    return {
        {"tamanho_zero", [=](auto& p) { if (lerPedido(p)) { p.write(quadro(0)); p.waitForStop(); } },
         CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"tamanho_enorme", [=](auto& p) { if (lerPedido(p)) { p.write(quadro(0x7FFFFFFF)); p.waitForStop(); } },
         CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"um_byte_alem_do_limite",
         [=](auto& p) { if (lerPedido(p)) { p.write(quadro(200002)); p.waitForStop(); } },
         CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"no_limite", [=](auto& p) { if (lerPedido(p)) p.write(quadro(200001) + std::string(200000, 'x')); },
         CodigosTSPK::SUCESSO, 200000},
        {"silencio", [=](auto& p) { if (lerPedido(p)) p.waitForStop(); }, CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"fecha_sem_responder", [=](auto& p) { lerPedido(p); }, CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"corpo_cortado", [=](auto& p) { if (lerPedido(p)) p.write(quadro(100) + "abc"); },
         CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"corpo_cortado_e_silencio", [=](auto& p) { if (lerPedido(p)) { p.write(quadro(100) + "abc"); p.waitForStop(); } },
         CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"reset", [=](auto& p) { if (lerPedido(p)) p.reset(); }, CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
        {"so_metade_do_cabecalho", [=](auto& p) { if (lerPedido(p)) p.write(std::string("\0\0", 2)); },
         CodigosTSPK::TCP_RECEBIMENTO_FALHOU, 0},
    };
}

class TspTcpRespostas : public TspTeste, public ::testing::WithParamInterface<ServidorTcp> {};

// Each answer gets its code within the time-out, and nothing beyond the limit is kept.
TEST_P(TspTcpRespostas, CodigoDentroDoTempoLimite) {
    LoopbackTcpServer servidor(GetParam().comportamento);
    ConexaoSocket socket(400ms);
    // resposta starts with one byte, so the size check shows trocar replaces it: empty after every
    // failure, exactly the body after success.
    Bytes resposta{1};
    const auto inicio = Relogio::now();
    EXPECT_EQ(socket.trocar("127.0.0.1", servidor.port(), Bytes(40, 0x30), resposta), GetParam().esperado);
    // Three seconds, far above the 400 ms time-out, catches a client that waits on the server
    // instead of its own time-out.
    EXPECT_LT(Relogio::now() - inicio, 3s);
    EXPECT_EQ(resposta.size(), GetParam().bytesEsperados);
    servidor.stop();
}

// The name generator gives listings such as
// TspServidores/TspTcpRespostas.CodigoDentroDoTempoLimite/silencio.
INSTANTIATE_TEST_SUITE_P(TspServidores, TspTcpRespostas, ::testing::ValuesIn(servidoresTcp()),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(TspTeste, TspTcpRecusadoHostDesconhecidoEPortaInvalida) {
    std::uint16_t portaFechada;
    {
        // The server lives only inside this block, so once it is destroyed its port has nothing
        // listening.
        LoopbackTcpServer servidor([](auto&) {});
        portaFechada = servidor.port();
    }
    ConexaoSocket socket(1s);
    Bytes resposta;
    const Bytes req(10, 0x30);
    const auto inicio = Relogio::now();
    EXPECT_EQ(socket.trocar("127.0.0.1", portaFechada, req, resposta), CodigosTSPK::TCP_CONEXAO_FALHOU);
    // The .invalid top-level domain is reserved and never resolves, so this reaches the
    // unknown-host path without relying on outside DNS.
    EXPECT_EQ(socket.trocar("tsa.invalid", 318, req, resposta), CodigosTSPK::TCP_HOST_DESCONHECIDO);
    // Ports outside 1..65535 must be refused, not taken as 16-bit values: 65536 would become 0 and
    // 70000 would become 4464.
    for (int porta : {0, -1, 65536, 70000})
        EXPECT_EQ(socket.trocar("127.0.0.1", porta, req, resposta), CodigosTSPK::TCP_CONEXAO_FALHOU) << porta;
    EXPECT_LT(Relogio::now() - inicio, 5s);
}

// The counter is a global atomic because the handler is a captureless lambda. Only such a lambda
// converts to the plain function pointer that sa_handler needs, so it can reach no local state.
std::atomic<int> sinaisSigpipe{0};

// Counts the SIGPIPEs the process receives while it lives; the handler that
// was there before comes back at the end.
class ContadorSigpipe {
public:
    // A counting handler replaces the default, whose action for SIGPIPE ends the process. A stray
    // signal then only raises the count the tests expect to stay 0.
    ContadorSigpipe() {
        struct sigaction novo {};
        novo.sa_handler = [](int) { ++sinaisSigpipe; };
        sigemptyset(&novo.sa_mask);
        instalado_ = sigaction(SIGPIPE, &novo, &antigo_) == 0;
        // The count is cleared after installation, so signals from earlier tests do not count.
        sinaisSigpipe = 0;
    }
    ~ContadorSigpipe() {
        // The old handler is restored only when installation succeeded, since antigo_ is filled
        // only then.
        if (instalado_) sigaction(SIGPIPE, &antigo_, nullptr);
    }
    // Copies are deleted because each copy's destructor would put the old handler back again.
    ContadorSigpipe(const ContadorSigpipe&) = delete;
    ContadorSigpipe& operator=(const ContadorSigpipe&) = delete;
    bool instalado() const { return instalado_; }
    int sinais() const { return sinaisSigpipe.load(); }

private:
    struct sigaction antigo_ {};
    bool instalado_ = false;
};

// A peer that resets while the request is being sent gives a code, never SIGPIPE.
TEST_F(TspTeste, TspTcpEnvioAUmParQueFechouSemSigpipe) {
    const ContadorSigpipe sigpipe;
    ASSERT_TRUE(sigpipe.instalado());
    // The peer resets only once the send has begun: a reset straight after
    // accept can reach the client before its connect has seen the
    // handshake finish, and the connect would then fail instead of the send.
    LoopbackTcpServer servidor([](LoopbackTcpServer::Peer& p) {
        // Reading one byte waits until the client's send has begun before resetting.
        p.readExact(1);
        p.reset();
    });
    // Generous: under a loaded parallel test run the connect itself can take
    // seconds; the reset is what is being tested.
    ConexaoSocket socket(20s);
    for (int i = 0; i < 3; ++i) {
        // Connecting and sending are driven separately, so the failure is pinned to enviar.
        // conectar returns 0 on success.
        ASSERT_EQ(socket.conectar("127.0.0.1", servidor.port()), 0);
        std::this_thread::sleep_for(50ms);
        // 8 << 20 is 8388608 bytes, large so the send is still under way when the reset arrives.
        const Bytes grande(8 << 20, 0x30);
        EXPECT_EQ(socket.enviar(grande), CodigosTSPK::TCP_ENVIO_INCOMPLETO);
        // fechar lets the same object connect again in the next of the three rounds.
        socket.fechar();
    }
    EXPECT_EQ(sigpipe.sinais(), 0);
}

// ---- HTTP -------------------------------------------------------------------------------

TEST_F(TspTeste, TspHttpPostComTipoDeConteudo) {
    LoopbackHttpServer servidor;
    servidor.serve("/tsa", Response::ok("resposta", "application/timestamp-reply"));
    ConexaoInternet internet;
    const Bytes req{0x30, 0x03, 0x02, 0x01, 0x01};
    Bytes resposta;
    // The query string must reach the server untouched, as the target check shows.
    ASSERT_EQ(internet.trocar(servidor.url("/tsa?x=1"), req, resposta), CodigosTSPK::SUCESSO);
    EXPECT_EQ(std::string(resposta.begin(), resposta.end()), "resposta");
    ASSERT_EQ(servidor.requests().size(), 1u);
    const auto pedidos = servidor.requests();
    const auto& r = pedidos[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/tsa?x=1");
    // The request carries the RFC 3161 query media type, an exact Content-Length (5 for the five
    // request bytes) and a fixed User-Agent.
    EXPECT_EQ(r.header("Content-Type").value_or(""), "application/timestamp-query");
    EXPECT_EQ(r.header("Content-Length").value_or(""), "5");
    EXPECT_EQ(r.header("User-Agent").value_or(""), "OrvTSPKCom");
    EXPECT_EQ(r.body, std::string(req.begin(), req.end()));
}

struct RespostaHttp {
    const char* nome;
    // A factory, so each test instance builds its own Response.
    std::function<Response()> resposta;
    int esperado;
};
// Names the case in test listings.
void PrintTo(const RespostaHttp& c, std::ostream* os) { *os << c.nome; }

std::vector<RespostaHttp> respostasHttp() {
    auto status = [](int s) { return [s] { return Response::withStatus(s, "x"); }; };
    // Statuses with a code of their own map to it. Any other status, including 201 and 503, gives
    // HTTP_ENVIO_FALHOU. A body without a length, chunked or ended by close, gives
    // HTTP_SEM_TAMANHO. The body limit is 200000 bytes, as for TCP.
    return {
        {"s401", status(401), CodigosTSPK::HTTP_401},
        {"s407", status(407), CodigosTSPK::HTTP_407},
        {"s500", status(500), CodigosTSPK::HTTP_500},
        {"s403", status(403), CodigosTSPK::HTTP_403},
        {"s404", status(404), CodigosTSPK::HTTP_404},
        {"s503", status(503), CodigosTSPK::HTTP_ENVIO_FALHOU},
        {"s201", status(201), CodigosTSPK::HTTP_ENVIO_FALHOU},
        {"chunked", [] { return Response::chunked(std::string(300, 'a'), 64); }, CodigosTSPK::HTTP_SEM_TAMANHO},
        {"sem_tamanho_ate_fechar",
         [] {
             Response r = Response::ok("abc");
             r.framing = Response::Framing::CloseDelimited;
             return r;
         },
         CodigosTSPK::HTTP_SEM_TAMANHO},
        {"corpo_cortado", [] { return Response::truncated("abc", 1000); }, CodigosTSPK::HTTP_LEITURA_FALHOU},
        {"corpo_alem_do_limite", [] { return Response::ok(std::string(200001, 'a')); }, CodigosTSPK::HTTP_LEITURA_FALHOU},
        {"corpo_no_limite", [] { return Response::ok(std::string(200000, 'a')); }, CodigosTSPK::SUCESSO},
        {"silencio", [] { return Response::silent(); }, CodigosTSPK::HTTP_ENVIO_FALHOU},
        {"silencio_no_corpo",
         [] {
             // Headers arrive but the body never does, so the receive time-out ends it as a read
             // failure.
             Response r = Response::ok(std::string(100, 'a'));
             r.framing = Response::Framing::SilentBody;
             return r;
         },
         CodigosTSPK::HTTP_LEITURA_FALHOU},
        {"fecha_sem_responder",
         [] {
             // A default Response with Close framing: the server closes without sending anything.
             Response r;
             r.framing = Response::Framing::Close;
             return r;
         },
         CodigosTSPK::HTTP_ENVIO_FALHOU},
    };
}

class TspHttpRespostas : public TspTeste, public ::testing::WithParamInterface<RespostaHttp> {};

TEST_P(TspHttpRespostas, CodigoDentroDoTempoLimite) {
    LoopbackHttpServer servidor;
    servidor.serve("/tsa", GetParam().resposta());
    ConexaoInternet internet;
    // The 500 ms receive time-out bounds the silent cases, well inside the four-second check.
    internet.setTempoLimiteRecebimento(500ms);
    Bytes resposta{1};
    const auto inicio = Relogio::now();
    const int r = internet.trocar(servidor.url("/tsa"), Bytes{0x30, 0x00}, resposta);
    EXPECT_EQ(r, GetParam().esperado);
    EXPECT_LT(Relogio::now() - inicio, 4s);
    // On failure, resposta, which started with one byte, must have been emptied. On success only
    // the code is checked.
    if (r != CodigosTSPK::SUCESSO) {
        EXPECT_TRUE(resposta.empty());
    }
    servidor.stop();
}

INSTANTIATE_TEST_SUITE_P(TspServidores, TspHttpRespostas, ::testing::ValuesIn(respostasHttp()),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(TspTeste, TspHttpRecusadoDesconhecidoEUrlInvalida) {
    std::uint16_t portaFechada;
    {
        LoopbackHttpServer servidor;
        portaFechada = servidor.port();
    }
    ConexaoInternet internet;
    // NetOptions is process-wide; the fixture's destructor puts the saved time-outs back.
    orv::net::NetOptions::setConnectTimeout(2s);
    Bytes resposta;
    const Bytes req{0x30, 0x00};
    // Unlike the TCP transport, a refused connection and an unknown host share HTTP_ENVIO_FALHOU.
    EXPECT_EQ(internet.trocar("http://127.0.0.1:" + std::to_string(portaFechada) + "/tsa", req, resposta),
              CodigosTSPK::HTTP_ENVIO_FALHOU);
    EXPECT_EQ(internet.trocar("http://tsa.invalid/tsa", req, resposta), CodigosTSPK::HTTP_ENVIO_FALHOU);
    // No host after the scheme, no scheme at all, and a scheme other than http or https each give
    // HTTP_URL_INVALIDA.
    for (const char* url : {"http://", "meuHTTPservidor", "ftp://http.teste/", "https://"})
        EXPECT_EQ(internet.trocar(url, req, resposta), CodigosTSPK::HTTP_URL_INVALIDA) << url;
    // With no request open, each step-by-step call returns its own code; enviarRequisicao answers
    // HTTP_SEM_TAMANHO here.
    EXPECT_EQ(internet.adicionarCabecalhos(2), CodigosTSPK::HTTP_CABECALHO_SEM_REQUISICAO);
    EXPECT_EQ(internet.enviarRequisicao(req), CodigosTSPK::HTTP_SEM_TAMANHO);
    EXPECT_EQ(internet.lerResposta(resposta), CodigosTSPK::HTTP_LEITURA_SEM_REQUISICAO);
}

TEST_F(TspTeste, TspEnderecosIsURLHttp) {
    struct {
        const char* endereco;
        bool http;
    } casos[] = {{"http://a/b", true}, {"HTTPS://a", true}, {"https://a", true}, {"meuhttpservidor", true},
                 {"tsa.exemplo", false}, {"127.0.0.1", false}, {"", false}, {"htp://x", false}};
    // The cases accept any address holding http in any letter case, even without a scheme
    // (meuhttpservidor), while trocar still refuses such an address as a URL.
    for (const auto& c : casos) EXPECT_EQ(ConexaoInternet::isURLHttp(c.endereco), c.http) << c.endereco;
}

// Joins the parts in order; below it builds a PEM file holding the server certificate, then the
// intermediate.
Bytes derConcatenado(std::initializer_list<Bytes> partes) {
    Bytes b;
    for (const auto& p : partes) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// A server that drops the connection while the body is being sent, over
// HTTP and during a TLS handshake: a code, never SIGPIPE.
TEST_F(TspTeste, TspHttpEnvioAUmParQueFechouSemSigpipe) {
    const ContadorSigpipe sigpipe;
    ASSERT_TRUE(sigpipe.instalado());
    LoopbackTcpServer servidor([](LoopbackTcpServer::Peer& p) {
        // For http the 100 bytes are the start of the request, and for https they are part of the
        // handshake, so the reset lands in each phase.
        p.readExact(100);
        p.reset();
    });
    const Bytes grande(8 << 20, 0x30);
    for (const char* esquema : {"http", "https"}) {
        ConexaoInternet internet;
        orv::net::NetOptions::setConnectTimeout(3s);
        internet.setTempoLimiteRecebimento(3s);
        Bytes resposta;
        // Both schemes point at the same plain TCP server.
        const std::string url = std::string(esquema) + "://127.0.0.1:" + std::to_string(servidor.port()) + "/tsa";
        EXPECT_EQ(internet.trocar(url, grande, resposta), CodigosTSPK::HTTP_ENVIO_FALHOU) << esquema;
    }
    EXPECT_EQ(sigpipe.sinais(), 0);
}

// ---- HTTPS ------------------------------------------------------------------------------

class TspHttps : public TspTeste {
protected:
    TspHttps() {
        orv::net::testing::TlsOptions tls;
        // The server sends its certificate and the intermediate; the client knows only the root.
        const Bytes cadeia = derConcatenado({lerBytes(pki("tls-server.pem")), lerBytes(pki("intermediate-ca.pem"))});
        tls.certificateChain = arquivo("tls-cadeia.pem", cadeia);
        tls.privateKey = pki("tls-server.key");
        // The server needs the TLS options, so it is built here and held by pointer.
        servidor = std::make_unique<LoopbackHttpServer>(tls);
        servidor->serve("/tsa", Response::ok("ok"));
    }
    // Each call uses a new ConexaoInternet with three-second connect and receive time-outs and a
    // two-byte request.
    int trocar(const std::string& url) {
        ConexaoInternet internet;
        orv::net::NetOptions::setConnectTimeout(3s);
        internet.setTempoLimiteRecebimento(3s);
        Bytes resposta;
        return internet.trocar(url, Bytes{0x30, 0x00}, resposta);
    }
    std::unique_ptr<LoopbackHttpServer> servidor;
};

TEST_F(TspHttps, TspCadeiaNaoConfiavelERecusada) {
    // Without the root in the store, the chain check fails during the handshake, and requestCount
    // 0 shows no HTTP request got through.
    EXPECT_EQ(trocar(servidor->url("/tsa")), CodigosTSPK::HTTP_ENVIO_FALHOU);
    EXPECT_EQ(servidor->requestCount(), 0u);
}

TEST_F(TspHttps, TspRaizDoRepositorioComPortaExplicita) {
    // Puts the test root in the current user's ROOT store, where TLS looks for it.
    confiarRaizTeste();
    EXPECT_EQ(trocar(servidor->url("/tsa")), CodigosTSPK::SUCESSO);
    // The second call uses localhost, the certificate's other name, at the same explicit port.
    EXPECT_EQ(trocar(servidor->url("/tsa", "localhost")), CodigosTSPK::SUCESSO);
    EXPECT_EQ(servidor->requestCount(), 2u);
}

// The certificate names localhost and 127.0.0.1 only: another name is refused
// even though the chain is trusted.
TEST_F(TspHttps, TspNomeDoHostConferido) {
    confiarRaizTeste();
    // Routes tsa.teste.orv.example port 443 to the loopback server, so the connection succeeds but
    // the name matches no name in the certificate. The fixture cleared this variable at setup.
    arvore.set("ORVSIGNER_NET_CONNECT_TO", "tsa.teste.orv.example:443:127.0.0.1:" + std::to_string(servidor->port()));
    EXPECT_EQ(trocar("https://tsa.teste.orv.example/tsa"), CodigosTSPK::HTTP_ENVIO_FALHOU);
    EXPECT_EQ(servidor->requestCount(), 0u);
}

}  // namespace
}  // namespace orv::tspk::test
