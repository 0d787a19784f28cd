// OrvClienteHTTP as its clients meet it: registered by orv-regsvr into the
// test's own registry, created through COM by CLSID and ProgID, called
// through the interface and by name through IDispatch, and driven by the
// script host run as a process, against loopback HTTP and HTTPS servers.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "WebClientTestSupport.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/RegistryTransaction.h"
#include "platform/com/RegistryValue.h"
#include "platform/com/Runtime.h"
#include "platform/com/Unknown.h"
#include "platform/net/testing/LoopbackHttpServer.h"
#include "platform/os/Process.h"
#include "web-client/interfaces/IOrvHTTP.h"
#include "web-client/interfaces/OrvClienteHTTPIds.h"

namespace orv::webclient {
namespace {

using namespace orv::webclient::testing;
using orv::com::Bstr;
using orv::com::ComPtr;
using orv::com::RegistryTransaction;
using orv::com::RegistryValue;
using orv::com::RootKey;
using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::RecordedRequest;
using orv::net::testing::Response;

constexpr const char* kClsid = "{55AB24DF-A862-47D6-BF3B-9AB45F4C3FB2}";
constexpr const char* kLibid = "{0C4B3216-4952-4F1F-BD79-27F1C5F54C25}";
constexpr const char* kIid = "{922E7377-E478-4ADA-B0D6-8BAE25825D18}";

// The outcome of a child process: its exit code and everything it wrote, so tests can compare the
// printed output line for line.
struct Execucao {
    int codigo = -1;
    std::string saida;
};

// Runs argv as a process with a 60-second limit, capturing its output into saida; the code
// runCapture returns always replaces the -1 default.
Execucao executar(std::vector<std::string> argv) {
    Execucao e;
    e.codigo = orv::os::runCapture(argv, &e.saida, std::chrono::seconds(60));
    return e;
}

// Reads one value under ClassesRoot inside a read transaction; an empty name reads the key's
// default value. Any result other than ERROR_SUCCESS, a missing key included, gives nullopt, which
// compares unequal to every expected text.
std::optional<std::string> valor(const std::string& chave, const std::string& nome = "") {
    RegistryValue v;
    const auto r = RegistryTransaction::read(
        [&](RegistryTransaction& t) { return t.queryValue(RootKey::ClassesRoot, chave, nome, v); });
    if (r != orv::com::ERROR_SUCCESS) return std::nullopt;
    return v.asString();
}

// True only when the key can be opened under ClassesRoot; used for keys that carry no value worth
// reading and to confirm keys are gone after unregistering.
bool existe(const std::string& chave) {
    return RegistryTransaction::read([&](RegistryTransaction& t) { return t.checkKey(RootKey::ClassesRoot, chave); }) ==
           orv::com::ERROR_SUCCESS;
}

// Each test starts with the module registered: SetUp runs orv-regsvr silently and stops the test
// unless it exits with 0.
class WebClientCom : public WebClientAmbiente {
protected:
    void SetUp() override {
        ASSERT_EQ(executar({ORV_REGSVR, "/s", ORV_CLIENTE_HTTP_MODULE}).codigo, 0);
    }
    // The object is released before CoFreeUnusedLibraries, so that with no object alive the
    // runtime can drop the library between tests.
    void TearDown() override {
        http.reset();
        orv::com::CoFreeUnusedLibraries();
    }

    // Takes either ProgID or the CLSID text, as IsCreatedByClsidAndByEitherProgId shows; the
    // default is the version-independent ProgID.
    void criar(std::string_view nome = "OrvClienteHTTP.OrvHTTP") {
        ASSERT_EQ(orv::com::createInstance(nome, http), orv::com::S_OK);
    }

    // The result starts at 12345, a value no method returns, so a method that never writes its
    // [out,retval] shows up plainly. Every IOrvHTTP method returns S_OK, so anything else is a
    // failure of its own.
    int chamar(orv::com::HRESULT (IOrvHTTP::*metodo)(INT*)) {
        INT r = 12345;
        EXPECT_EQ((http.get()->*metodo)(&r), orv::com::S_OK);
        return r;
    }
    // The Bstr lives until the call returns, so the method never sees a freed string.
    int chamar(orv::com::HRESULT (IOrvHTTP::*metodo)(BSTR, INT*), const std::string& texto) {
        Bstr b(texto);
        INT r = 12345;
        EXPECT_EQ((http.get()->*metodo)(b.get(), &r), orv::com::S_OK);
        return r;
    }
    int chamar(orv::com::HRESULT (IOrvHTTP::*metodo)(BSTR, INT, INT*), const std::string& texto, INT n) {
        Bstr b(texto);
        INT r = 12345;
        EXPECT_EQ((http.get()->*metodo)(b.get(), n, &r), orv::com::S_OK);
        return r;
    }

    ComPtr<IOrvHTTP> http;
};

// ---- registration -------------------------------------------------------------------

TEST_F(WebClientCom, RegistersItsProgIdsClassAndTypeLibrary) {
    // Keys are (key path, value name) pairs; an empty name stands for the key's default value.
    const std::string clsid = std::string("CLSID\\") + kClsid;
    const std::map<std::pair<std::string, std::string>, std::string> esperado{
        {{"OrvClienteHTTP.OrvHTTP.1", ""}, "OrvHTTP Class"},
        {{"OrvClienteHTTP.OrvHTTP.1\\CLSID", ""}, kClsid},
        {{"OrvClienteHTTP.OrvHTTP", ""}, "OrvHTTP Class"},
        {{"OrvClienteHTTP.OrvHTTP\\CLSID", ""}, kClsid},
        {{"OrvClienteHTTP.OrvHTTP\\CurVer", ""}, "OrvClienteHTTP.OrvHTTP.1"},
        {{clsid, ""}, "OrvHTTP Class"},
        {{clsid + "\\ProgID", ""}, "OrvClienteHTTP.OrvHTTP.1"},
        {{clsid + "\\VersionIndependentProgID", ""}, "OrvClienteHTTP.OrvHTTP"},
        {{clsid + "\\InprocServer32", ""}, fs::canonical(ORV_CLIENTE_HTTP_MODULE).string()},
        {{clsid + "\\InprocServer32", "ThreadingModel"}, "Apartment"},
        {{clsid + "\\TypeLib", ""}, kLibid},
        {{std::string("TypeLib\\") + kLibid + "\\1.0", ""}, "OrvClienteHTTP 1.0 Type Library"},
        {{std::string("Interface\\") + kIid, ""}, "IOrvHTTP"},
    };
    // Streaming the key and name into the message makes each mismatch say which entry failed.
    for (const auto& [chave, texto] : esperado)
        EXPECT_EQ(valor(chave.first, chave.second), texto) << chave.first << " " << chave.second;
    // Programmable carries no value, so only its presence is checked.
    EXPECT_TRUE(existe(clsid + "\\Programmable"));

    // After /u the ProgID keys and the class's own key must be gone, while the shared CLSID parent
    // key stays: unregistering removes only what the server added.
    ASSERT_EQ(executar({ORV_REGSVR, "/s", "/u", ORV_CLIENTE_HTTP_MODULE}).codigo, 0);
    for (const char* chave : {"OrvClienteHTTP.OrvHTTP.1", "OrvClienteHTTP.OrvHTTP"}) EXPECT_FALSE(existe(chave));
    EXPECT_FALSE(existe(clsid));
    EXPECT_TRUE(existe("CLSID"));
}

TEST_F(WebClientCom, IsCreatedByClsidAndByEitherProgId) {
    for (const std::string& nome : {std::string(kClsid), std::string("OrvClienteHTTP.OrvHTTP"),
                                   std::string("OrvClienteHTTP.OrvHTTP.1")}) {
        // The object from the previous name is released before the next is made, so each name is
        // shown to create an object on its own.
        http.reset();
        criar(nome);
        ASSERT_TRUE(http) << nome;
        ComPtr<orv::com::IDispatch> disp;
        // The interface is dual, so every object must also answer for IDispatch.
        EXPECT_EQ(http->QueryInterface(orv::com::IDispatch::kIid, disp.putVoid()), orv::com::S_OK);
    }
}

TEST_F(WebClientCom, NamesAnswerWithTheirDispids) {
    criar();
    // The DISPIDs do not follow the vtable slots: reEnviarDados sits in slot 11 but answers 8, and
    // finalizarConexao in slot 12 answers 5.
    const std::map<std::string, orv::com::DISPID> esperado{
        {"abrirConexao", 1},   {"setCertificado", 2},       {"inicializar", 3},      {"enviarDados", 4},
        {"finalizarConexao", 5}, {"setTipoConteudo", 6},    {"receberDados", 7},     {"reEnviarDados", 8},
        {"setUsuario", 9},     {"setSenha", 10},            {"setInterfaceGrafica", 11},
        {"setMetodoRequisicao", 12}, {"setAgente", 13},     {"verificarConectividade", 14},
    };
    for (const auto& [nome, dispid] : esperado) {
        std::u16string nome16 = orv::com::utf16FromUtf8(nome);
        orv::com::LPOLESTR nomes[] = {nome16.data()};
        orv::com::DISPID id = -1;
        // One name at a time, with IID_NULL and locale 0, as a late-bound caller asks.
        EXPECT_EQ(http->GetIDsOfNames(orv::com::IID_NULL, nomes, 1, 0, &id), orv::com::S_OK) << nome;
        EXPECT_EQ(id, dispid) << nome;
    }
}

// ---- before inicializar -------------------------------------------------------------

TEST_F(WebClientCom, BeforeInicializarEveryMethodAnswersNotInitialised) {
    criar();
    EXPECT_EQ(chamar(&IOrvHTTP::abrirConexao, "http://127.0.0.1/"), -50126);
    EXPECT_EQ(chamar(&IOrvHTTP::setCertificado, impressao("ee-person")), -50126);
    EXPECT_EQ(chamar(&IOrvHTTP::enviarDados, "x", 1), -50126);
    EXPECT_EQ(chamar(&IOrvHTTP::reEnviarDados, "x", 1), -50126);
    EXPECT_EQ(chamar(&IOrvHTTP::finalizarConexao), -50126);
    EXPECT_EQ(chamar(&IOrvHTTP::setUsuario, "u"), -50126);
    EXPECT_EQ(chamar(&IOrvHTTP::setSenha, "s"), -50126);
    // tamanho is preset to 77 and conteudo starts null, so the checks below prove that
    // receberDados writes neither output when not initialised.
    Bstr conteudo;
    INT tamanho = 77, r = 0;
    EXPECT_EQ(http->receberDados(conteudo.put(), &tamanho, &r), orv::com::S_OK);
    EXPECT_EQ(r, -50126);
    EXPECT_EQ(tamanho, 77);
    EXPECT_FALSE(conteudo.get());
    // Even with the connectivity setting on, an uninitialised object answers 0.
    tree.set("ORVSIGNER_NET_CONNECTED", "1");
    EXPECT_EQ(chamar(&IOrvHTTP::verificarConectividade), 0);
    // Setters without a result do nothing, and say nothing.
    Bstr t("x");
    EXPECT_EQ(http->setTipoConteudo(t.get()), orv::com::S_OK);
    EXPECT_EQ(http->setMetodoRequisicao(t.get()), orv::com::S_OK);
    EXPECT_EQ(http->setAgente(t.get()), orv::com::S_OK);
    EXPECT_EQ(http->setInterfaceGrafica(1), orv::com::S_OK);

    // The first inicializar gives 50001; a second gives -50126 and leaves the object as it was.
    INT ini = 0;
    EXPECT_EQ(http->inicializar(0, 5000, &ini), orv::com::S_OK);
    EXPECT_EQ(ini, 50001);
    EXPECT_EQ(http->inicializar(0, 5000, &ini), orv::com::S_OK);
    EXPECT_EQ(ini, -50126) << "a second inicializar changes nothing";
    // Once initialised, the answer follows the setting: 1, then 0 after it is turned off.
    EXPECT_EQ(chamar(&IOrvHTTP::verificarConectividade), 1);
    tree.set("ORVSIGNER_NET_CONNECTED", "0");
    EXPECT_EQ(chamar(&IOrvHTTP::verificarConectividade), 0);
}

// ---- a whole exchange through the interface ------------------------------------------

TEST_F(WebClientCom, ExchangesOverHttpsThroughTheInterface) {
    LoopbackHttpServer servidor(tlsServidor(true));
    // The route echoes the body behind a prefix, so the response shows exactly which bytes were
    // sent.
    servidor.route("/tsa", [](const RecordedRequest& r) { return Response::ok("carimbo:" + r.body); });
    const std::string id = importar("ee-person");
    criar();
    INT r = 0;
    ASSERT_EQ(http->inicializar(30, 5000, &r), orv::com::S_OK);
    // setTipoConteudo takes the whole header line; the server then records only the value after
    // the colon.
    Bstr tipo("Content-Type: application/timestamp-query");
    ASSERT_EQ(http->setTipoConteudo(tipo.get()), orv::com::S_OK);
    EXPECT_EQ(chamar(&IOrvHTTP::abrirConexao, servidor.url("/tsa")), 50001);
    EXPECT_EQ(chamar(&IOrvHTTP::setCertificado, id), 50001);
    EXPECT_EQ(chamar(&IOrvHTTP::enviarDados, "pedido", 6), 50001);

    Bstr conteudo;
    INT tamanho = 0;
    ASSERT_EQ(http->receberDados(conteudo.put(), &tamanho, &r), orv::com::S_OK);
    EXPECT_EQ(r, 50001);
    EXPECT_EQ(conteudo.utf8(), "carimbo:pedido");
    // 14 is "carimbo:" (8 bytes) plus "pedido" (6).
    EXPECT_EQ(tamanho, 14);
    EXPECT_EQ(chamar(&IOrvHTTP::finalizarConexao), 50001);
    // A second finalizarConexao still answers 50001, although the request is already closed.
    EXPECT_EQ(chamar(&IOrvHTTP::finalizarConexao), 50001);

    const RecordedRequest pedido = servidor.requests().at(0);
    EXPECT_EQ(pedido.header("Content-Type"), "application/timestamp-query");
    // The subject of the certificate imported as "ee-person" reached the server, so setCertificado
    // attached it to the TLS handshake.
    EXPECT_NE(pedido.clientCertificateSubject.find("FULANO DE TAL DA SILVA"), std::string::npos);
}

TEST_F(WebClientCom, AResponseWithoutBodyLengthGivesNoString) {
    LoopbackHttpServer servidor;
    // A chunked response carries no Content-Length, so receberDados gives -1215. The send itself
    // succeeded: the status is 200, mapped to 50001.
    servidor.serve("/partes", Response::chunked("em partes", 2));
    criar();
    INT r = 0;
    ASSERT_EQ(http->inicializar(0, 5000, &r), orv::com::S_OK);
    EXPECT_EQ(chamar(&IOrvHTTP::abrirConexao, servidor.url("/partes")), 50001);
    EXPECT_EQ(chamar(&IOrvHTTP::enviarDados, "", 0), 50001);
    Bstr conteudo;
    INT tamanho = 77;
    ASSERT_EQ(http->receberDados(conteudo.put(), &tamanho, &r), orv::com::S_OK);
    EXPECT_EQ(r, -1215);
    EXPECT_FALSE(conteudo.get());
    EXPECT_EQ(tamanho, 77) << "written only on success";
}

TEST_F(WebClientCom, IsAggregatable) {
    // A stand-in outer object: it only forwards and counts.
    class Externo final : public orv::com::IUnknown {
    public:
        orv::com::HRESULT QueryInterface(orv::com::REFIID, void** o) override {
            *o = nullptr;
            return orv::com::E_NOINTERFACE;
        }
        orv::com::ULONG AddRef() override { return ++refs; }
        orv::com::ULONG Release() override { return --refs; }
        orv::com::ULONG refs = 1;
    } externo;
    ComPtr<orv::com::IUnknown> interno;
    const orv::com::CLSID clsid = *orv::com::Guid::fromString(kClsid);
    // With an outer object COM allows asking only for IUnknown; the inner, non-delegating IUnknown
    // comes back in interno.
    EXPECT_EQ(orv::com::CoCreateInstance(clsid, &externo, orv::com::CLSCTX_INPROC_SERVER, orv::com::IUnknown::kIid,
                                         interno.putVoid()),
              orv::com::S_OK);
    ComPtr<IOrvHTTP> agregado;
    // The inner IUnknown must still hand out IOrvHTTP while aggregated; the interface pointer is
    // released before the inner object.
    EXPECT_EQ(interno->QueryInterface(IOrvHTTP::kIid, agregado.putVoid()), orv::com::S_OK);
    agregado.reset();
    interno.reset();
}

TEST_F(WebClientCom, TheLibraryUnloadsWhenItsLastObjectGoes) {
    criar();
    // The count is taken while an object is alive, so the first CoFreeUnusedLibraries must leave
    // it unchanged.
    const std::size_t carregadas = orv::com::loadedServerCount();
    orv::com::CoFreeUnusedLibraries();
    EXPECT_EQ(orv::com::loadedServerCount(), carregadas) << "an object is alive";
    http.reset();
    orv::com::CoFreeUnusedLibraries();
    // With the last object released, the count drops by exactly one.
    EXPECT_EQ(orv::com::loadedServerCount(), carregadas - 1);
    // Released by the runtime, but its code stays mapped: a Release still
    // returning on another thread never runs into an unmapped page.
    void* modulo = ::dlopen(ORV_CLIENTE_HTTP_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(modulo, nullptr);
    if (modulo) ::dlclose(modulo);
}

// ---- the script host -----------------------------------------------------------------

class WebClientScript : public WebClientCom {
protected:
    // The script host is given the ProgID and then method calls separated by "--"; it prints each
    // output as name=value.
    Execucao script(std::vector<std::string> argumentos) {
        argumentos.insert(argumentos.begin(), ORV_SCRIPT);
        return executar(argumentos);
    }
};

TEST_F(WebClientScript, AScriptExchangesByName) {
    LoopbackHttpServer servidor(tlsServidor());
    servidor.route("/eco", [](const RecordedRequest& r) { return Response::ok("eco de " + r.body); });
    // setAgente, setMetodoRequisicao and setTipoConteudo have no retval and print nothing, so only
    // four calls produce lines.
    const Execucao e = script({"OrvClienteHTTP.OrvHTTP", "inicializar", "0", "5000", "--", "setAgente", "Roteiro",
                               "--", "setMetodoRequisicao", "PUT", "--", "setTipoConteudo",
                               "Content-Type: text/plain", "--", "abrirConexao", servidor.url("/eco?x=1"), "--",
                               "enviarDados", "ola mundo", "99", "--", "receberDados", "--", "finalizarConexao"});
    EXPECT_EQ(e.codigo, 0) << e.saida;
    EXPECT_EQ(e.saida,
              "__retorno=50001\n"   // inicializar
              "__retorno=50001\n"   // abrirConexao
              "__retorno=50001\n"   // enviarDados
              "__conteudo=eco de ola mundo\n__tamanho=16\n__retorno=50001\n"
              "__retorno=50001\n");  // finalizarConexao
    ASSERT_EQ(servidor.requestCount(), 1u);
    const RecordedRequest r = servidor.requests().at(0);
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.header("User-Agent"), "Roteiro");
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    // 99 was asked for, but only the 9 bytes of "ola mundo" were sent and announced.
    EXPECT_EQ(r.header("Content-Length"), "9") << "the length given is clamped to the text";
    EXPECT_EQ(r.query, "x=1");
}

struct CasoScript {
    const char* nome;
    // Only an argument that starts with "URL" is rewritten; other arguments pass through as they
    // are.
    std::vector<std::string> argumentos;  // after the ProgID; a leading "URL" stands for the server's address
    std::string saida;
};
// gtest prints each case by its name instead of dumping its fields.
void PrintTo(const CasoScript& c, std::ostream* os) { *os << c.nome; }

class WebClientScriptCasos : public WebClientScript, public ::testing::WithParamInterface<CasoScript> {};

TEST_P(WebClientScriptCasos, PrintsTheStatuses) {
    // Connectivity is set on for every case, so ConnectivityBeforeInicializar's 0 comes from the
    // missing inicializar alone.
    tree.set("ORVSIGNER_NET_CONNECTED", "1");
    LoopbackHttpServer servidor(tlsServidor());
    servidor.serve("/proibido", Response::withStatus(403));
    servidor.serve("/login", Response::withStatus(401));
    std::vector<std::string> argv{"OrvClienteHTTP.OrvHTTP"};
    for (const auto& a : GetParam().argumentos)
        argv.push_back(a.rfind("URL", 0) == 0 ? servidor.url(a.substr(3)) : a);
    const Execucao e = script(argv);
    EXPECT_EQ(e.codigo, 0) << e.saida;
    EXPECT_EQ(e.saida, GetParam().saida);
}

// In CredentialsOnTheOpenRequest, setUsuario before abrirConexao gives 0 because no request is
// open. In SendBeforeOpening, the send gives -1215 and the read -1224, and the host prints the
// outputs it supplied (empty text, 0) since nothing was written.
INSTANTIATE_TEST_SUITE_P(
    WebClientScript, WebClientScriptCasos,
    ::testing::Values(
        CasoScript{"NotInitialised", {"abrirConexao", "http://127.0.0.1/"}, "__retorno=-50126\n"},
        CasoScript{"ConnectivityBetweenInicializarAndOpening",
                   {"inicializar", "0", "5000", "--", "verificarConectividade", "--", "abrirConexao",
                    "URL/proibido", "--", "enviarDados", "x", "1"},
                   "__retorno=50001\n__conectividade=1\n__retorno=50001\n__retorno=-1204\n"},
        CasoScript{"ConnectivityBeforeInicializar", {"verificarConectividade"}, "__conectividade=0\n"},
        CasoScript{"SendBeforeOpening",
                   {"inicializar", "0", "5000", "--", "enviarDados", "x", "1", "--", "receberDados"},
                   // Outputs print as the host supplied them when nothing was written.
                   "__retorno=50001\n__retorno=-1215\n__conteudo=\n__tamanho=0\n__retorno=-1224\n"},
        CasoScript{"BadUrl", {"inicializar", "0", "5000", "--", "abrirConexao", "sem esquema"},
                   "__retorno=50001\n__retorno=-1220\n"},
        CasoScript{"Forbidden",
                   {"inicializar", "0", "5000", "--", "abrirConexao", "URL/proibido", "--", "enviarDados", "x", "1"},
                   "__retorno=50001\n__retorno=50001\n__retorno=-1204\n"},
        CasoScript{"CertificateNotFound",
                   {"inicializar", "0", "5000", "--", "abrirConexao", "URL/x", "--", "setCertificado",
                    "0123456789012345678901234567890123456789"},
                   "__retorno=50001\n__retorno=50001\n__retorno=0\n"},
        CasoScript{"CredentialsOnTheOpenRequest",
                   {"inicializar", "0", "5000", "--", "setUsuario", "ana", "--", "abrirConexao", "URL/login", "--",
                    "setUsuario", "ana", "--", "setSenha", "segredo"},
                   "__retorno=50001\n__retorno=0\n__retorno=50001\n__retorno=50001\n__retorno=50001\n"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(WebClientScript, AMisnamedServerFailsWith12038) {
    LoopbackHttpServer servidor(tlsServidor());
    servidor.serve("/x", Response::ok("ok"));
    const std::string porta = std::to_string(servidor.port());
    tree.set("ORVSIGNER_NET_CONNECT_TO", "outro.teste.orv.example:" + porta + ":127.0.0.1:" + porta);
    const Execucao e = script({"OrvClienteHTTP.OrvHTTP", "inicializar", "0", "5000", "--", "abrirConexao",
                               "https://outro.teste.orv.example:" + porta + "/x", "--", "enviarDados", "x", "1"});
    EXPECT_EQ(e.saida, "__retorno=50001\n__retorno=50001\n__retorno=12038\n");
    // The name check fails during the handshake, so the send gives 12038 and the server records no
    // request.
    EXPECT_EQ(servidor.requestCount(), 0u);
}

}  // namespace
}  // namespace orv::webclient
