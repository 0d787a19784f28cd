// The network settings a host program makes are the ones OrvClienteHTTP
// works with. The server is a shared object with its own copy of
// platform/net; the connectivity override, the time-outs and the error
// dialog's handler live once per process (in liborvnetprocess.so), so a
// setting made on either side holds on both.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "WebClientTestSupport.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/net/Connectivity.h"
#include "platform/net/ErrorDialog.h"
#include "platform/net/NetError.h"
#include "platform/net/NetOptions.h"
#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/os/Process.h"
#include "web-client/interfaces/IOrvHTTP.h"

namespace orv::webclient {
namespace {

using namespace orv::webclient::testing;
using namespace std::chrono_literals;
using orv::com::Bstr;
using orv::com::ComPtr;
using orv::com::INT;
using orv::net::Connectivity;
using orv::net::ErrorDialog;
using orv::net::NetOptions;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::Response;

class WebClientHostSettings : public WebClientAmbiente {
protected:
    void SetUp() override {
        std::string saida;
        ASSERT_EQ(orv::os::runCapture({ORV_REGSVR, "/s", ORV_CLIENTE_HTTP_MODULE}, &saida, 60s), 0) << saida;
        ASSERT_EQ(orv::com::createInstance("OrvClienteHTTP.OrvHTTP", http), orv::com::S_OK);
        INT r = 0;
        ASSERT_EQ(http->inicializar(0, 5000, &r), orv::com::S_OK);
        ASSERT_EQ(r, 50001);
    }
    void TearDown() override {
        Connectivity::setOverride(std::nullopt);
        http.reset();
        orv::com::CoFreeUnusedLibraries();
    }

    int conectividade() {
        INT r = 12345;
        EXPECT_EQ(http->verificarConectividade(&r), orv::com::S_OK);
        return r;
    }

    // abrirConexao and enviarDados of a short body: enviarDados's status.
    int enviar(const std::string& url) {
        Bstr endereco(url);
        INT r = 12345;
        EXPECT_EQ(http->abrirConexao(endereco.get(), &r), orv::com::S_OK);
        EXPECT_EQ(r, 50001);
        Bstr dados("pedido");
        EXPECT_EQ(http->enviarDados(dados.get(), 6, &r), orv::com::S_OK);
        return r;
    }

    ComPtr<IOrvHTTP> http;
};

// The host's override wins over the environment in the server too, both ways,
// and once removed the server answers from the environment again.
TEST_F(WebClientHostSettings, TheHostsConnectivityOverrideIsTheServers) {
    struct Caso {
        const char* ambiente;
        std::optional<bool> sobreposto;
        int esperado;
    };
    for (const Caso& c : {Caso{"1", false, 0}, Caso{"0", true, 1}, Caso{"1", std::nullopt, 1},
                          Caso{"0", std::nullopt, 0}}) {
        SCOPED_TRACE(std::string("environment ") + c.ambiente);
        tree.set("ORVSIGNER_NET_CONNECTED", c.ambiente);
        Connectivity::setOverride(c.sobreposto);
        EXPECT_EQ(conectividade(), c.esperado);
        EXPECT_EQ(Connectivity::isConnected(), c.esperado == 1) << "the host reads the same answer";
    }
}

// The connect time-out inicializar sets in the server is the host's too, and
// the receive time-out the host sets bounds the server's wait for a server
// that never answers (60 s by default).
TEST_F(WebClientHostSettings, TimeOutsAreOnePerProcess) {
    ComPtr<IOrvHTTP> outro;
    ASSERT_EQ(orv::com::createInstance("OrvClienteHTTP.OrvHTTP", outro), orv::com::S_OK);
    INT r = 0;
    ASSERT_EQ(outro->inicializar(0, 4321, &r), orv::com::S_OK);
    EXPECT_EQ(NetOptions::connectTimeout(), 4321ms);

    LoopbackHttpServer servidor;
    servidor.serve("/mudo", Response::silent());
    NetOptions::setReceiveTimeout(300ms);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(enviar(servidor.url("/mudo")), static_cast<int>(orv::net::error::kTimeout));
    const auto decorrido = std::chrono::steady_clock::now() - inicio;
    EXPECT_GE(decorrido, 250ms);
    EXPECT_LT(decorrido, 1200ms) << "the server waited longer than the host's receive time-out";
    servidor.stop();
}

// With setInterfaceGrafica, a failed send goes to the handler the host
// installed, with the failure; without it, no handler is asked.
TEST_F(WebClientHostSettings, TheHostsErrorDialogHandlerAnswersTheServer) {
    std::vector<orv::net::NetError> erros;
    std::vector<bool> comRequisicao;
    ErrorDialog::setHandler([&](const ErrorDialog::Context& c) {
        erros.push_back(c.error);
        comRequisicao.push_back(c.request != nullptr);
        return orv::net::error::kCancelled;
    });
    LoopbackHttpServer servidor;
    servidor.serve("/mudo", Response::silent());
    NetOptions::setReceiveTimeout(300ms);

    EXPECT_EQ(enviar(servidor.url("/mudo")), static_cast<int>(orv::net::error::kTimeout));
    EXPECT_TRUE(erros.empty()) << "no dialog without setInterfaceGrafica";

    ASSERT_EQ(http->setInterfaceGrafica(1), orv::com::S_OK);
    EXPECT_EQ(enviar(servidor.url("/mudo")), static_cast<int>(orv::net::error::kTimeout));
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0], orv::net::error::kTimeout);
    EXPECT_TRUE(comRequisicao[0]);
    servidor.stop();
}

}  // namespace
}  // namespace orv::webclient
