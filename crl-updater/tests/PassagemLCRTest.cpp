// One pass of the CRL updater against the real signing server, with a
// loopback HTTP server standing in for the test PKI's distribution points
// (lcr.teste.orv.example, redirected to it): lists missing or expired are
// downloaded and installed, current ones are left alone, a server that is
// down or a forged list installs nothing, and no connection means three
// lines. Each log is compared line by line; the store is compared byte for
// byte with the lists openssl made.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArvoreLCR.h"
#include "crl-updater/PassagemLCR.h"
#include "crl-updater/TextosLCR.h"
#include "platform/crypt/testing/PontosDeDistribuicao.h"
#include "platform/net/testing/LoopbackHttpServer.h"

namespace orv::lcr::testes {
namespace {

using orv::net::testing::LoopbackHttpServer;
using orv::net::testing::Response;

// The CN of ee-person as openssl reads it.
std::string cnDoTitular() {
    const auto r = orv::testing::executarProcesso({"openssl", "x509", "-in", pki("ee-person.pem").string(), "-noout",
                                                   "-subject", "-nameopt", "multiline,utf8,-esc_msb"});
    std::istringstream in(r.saida);
    for (std::string l; std::getline(in, l);) {
        const auto p = l.find("commonName");
        if (p != std::string::npos) return l.substr(l.find("= ", p) + 2);
    }
    throw std::runtime_error("openssl gave no commonName: " + r.saida);
}

struct CasoPassagem {
    const char* nome;
    int idioma;
    bool conectado;
    std::vector<std::string> lcrsAntes;            // in "CA" before the pass
    std::map<std::string, std::string> servidas;   // URL path -> CRL file the server sends
    bool servidorNoAr;
    // Expected messages; "{CN}" stands for the certificate's CN.
    std::vector<std::string> mensagens;
    std::vector<std::string> lcrsDepois;           // exactly these in "CA" after it
    std::set<std::string> pedidos;                 // the paths the server was asked for
};

void PrintTo(const CasoPassagem& caso, std::ostream* os) { *os << caso.nome; }

// The server's code for a list whose signature does not verify against its
// issuer (it is not installed).
constexpr const char* kLcrRecusada = "Estado agora: -702";

const CasoPassagem kCasos[] = {
    {"NovasListasInstaladas", 1, true, {},
     {{"/intermediaria.crl", "intermediate-ca.crl"}, {"/raiz.crl", "root-ca.crl"}}, true,
     {"Iniciando procedimento de atualização", "Número de certs no Rep: 1", "Verificando: {CN}",
      "Estado agora: 1", "Estado agora: 1", "Fim da vericação"},
     {"intermediate-ca.crl", "root-ca.crl"}, {"/intermediaria.crl", "/raiz.crl"}},
    {"ListaVencidaSubstituida", 1, true, {"intermediate-ca-expired.crl", "root-ca.crl"},
     {{"/intermediaria.crl", "intermediate-ca.crl"}, {"/raiz.crl", "root-ca.crl"}}, true,
     {"Iniciando procedimento de atualização", "Número de certs no Rep: 1", "Verificando: {CN}",
      "Estado agora: 1", "Fim da vericação"},
     {"intermediate-ca.crl", "root-ca.crl"}, {"/intermediaria.crl"}},
    {"ListasAtuaisInalteradas", 1, true, {"intermediate-ca.crl", "root-ca.crl"},
     {{"/intermediaria.crl", "intermediate-ca.crl"}, {"/raiz.crl", "root-ca.crl"}}, true,
     {"Iniciando procedimento de atualização", "Número de certs no Rep: 1", "Verificando: {CN}",
      "Fim da vericação"},
     {"intermediate-ca.crl", "root-ca.crl"}, {}},
    {"ServidorFora", 2, true, {}, {}, false,
     {"Starting updating process", "Number of certs in Rep: 1", "Verifiyng{CN}", "Status now: -1206",
      "Status now: -1206", "End of verification"},
     {}, {}},
    {"ListaForjadaRecusada", 1, true, {"root-ca.crl"},
     {{"/intermediaria.crl", "intermediate-ca-forged.crl"}, {"/raiz.crl", "root-ca.crl"}}, true,
     {"Iniciando procedimento de atualização", "Número de certs no Rep: 1", "Verificando: {CN}", kLcrRecusada,
      "Fim da vericação"},
     {"root-ca.crl"}, {"/intermediaria.crl"}},
    {"SemConexao", 3, false, {},
     {{"/intermediaria.crl", "intermediate-ca.crl"}, {"/raiz.crl", "root-ca.crl"}}, true,
     {"Iniciando el proceso de actualización", "No hay conexión a Internet", "Fin de la verificación"}, {}, {}},
};

class PassagemLCRTest : public ::testing::TestWithParam<CasoPassagem> {};

TEST_P(PassagemLCRTest, LogAndStoreAfterOnePass) {
    const CasoPassagem& caso = GetParam();
    ArvoreLCR arvore;
    for (const std::string& l : caso.lcrsAntes) ArvoreLCR::instalarLcr(l);

    std::optional<LoopbackHttpServer> servidor(std::in_place);
    for (const auto& [caminho, arquivo] : caso.servidas) servidor->serve(caminho, Response::ok(lerTudo(pki(arquivo)), "application/pkix-crl"));
    const auto porta = servidor->port();
    if (!caso.servidorNoAr) servidor->stop();
    orv::crypt::testing::pontosDeDistribuicaoEm(arvore.arvore(), porta);

    const LogLCR log(relogioFixo);
    log.criarArquivoLog();
    const PassagemLCR passagem(log, caso.idioma, AmbienteLCR{{}, [&] { return caso.conectado; }});
    const std::optional<int> dica = passagem.executar();

    const std::string cn = cnDoTitular();
    std::vector<std::string> esperadas;
    for (std::string m : caso.mensagens) {
        if (const auto p = m.find("{CN}"); p != std::string::npos) m.replace(p, 4, cn);
        esperadas.push_back(std::string(kAgora) + ": MSG: " + m);
    }
    EXPECT_EQ(linhasArquivo(LogLCR::arquivoConfiguracao()), esperadas);
    EXPECT_EQ(dica, caso.conectado ? std::nullopt : std::optional<int>(lcrSemConexao));

    std::vector<std::string> depois;
    for (const std::string& l : caso.lcrsDepois) depois.push_back(lerTudo(pki(l)));
    std::vector<std::string> instaladas = ArvoreLCR::lcrsInstaladas();
    std::sort(depois.begin(), depois.end());
    std::sort(instaladas.begin(), instaladas.end());
    EXPECT_TRUE(instaladas == depois) << "the CRLs in \"CA\" after the pass differ";
    if (caso.servidorNoAr) {
        std::set<std::string> pedidos;
        for (const auto& p : servidor->requests()) pedidos.insert(p.path);
        EXPECT_EQ(pedidos, caso.pedidos);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, PassagemLCRTest, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// A self-signed element of the path never has its own list fetched: with the
// root alone in "MY", the pass walks one element and downloads nothing.
TEST(PassagemLCRRaiz, TheRootsOwnListIsNeverFetched) {
    ArvoreLCR arvore;
    {
        using namespace orv::crypt;
        CertificateStore meu = CertificateStore::open(StoreScope::CurrentUser, "MY");
        for (const CertificateContext& c : meu.certificates()) meu.remove(c.sha1());
        TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
        meu.add(CertificateContext::fromFile(pki("root-ca.der")), AddDisposition::UseExisting);
    }
    LoopbackHttpServer servidor;
    servidor.serve("/raiz.crl", Response::ok(lerTudo(pki("root-ca.crl"))));
    orv::crypt::testing::pontosDeDistribuicaoEm(arvore.arvore(), servidor.port());
    const LogLCR log(relogioFixo);
    const PassagemLCR passagem(log, 1, AmbienteLCR{{}, [] { return true; }});
    passagem.executar();
    const auto linhas = linhasArquivo(LogLCR::arquivoAtual());
    ASSERT_EQ(linhas.size(), 4u);
    EXPECT_EQ(linhas[2], std::string(kAgora) + ": MSG: Verificando: AC Raiz Teste Orv");
    EXPECT_EQ(servidor.requestCount(), 0u);
}

// A server object that cannot be made ends the pass silently between its
// first and last line.
TEST(PassagemLCRFalha, AClassThatCannotBeMadeEndsThePassSilently) {
    ArvoreLCR arvore(false);
    const LogLCR log(relogioFixo);
    log.criarArquivoLog();
    const PassagemLCR passagem(log, 1,
                               AmbienteLCR{[](const orv::com::Guid&, const orv::com::Guid&, void** o) {
                                              *o = nullptr;
                                              return orv::com::REGDB_E_CLASSNOTREG;
                                          },
                                          [] { return true; }});
    EXPECT_EQ(passagem.executar(), std::nullopt);
    EXPECT_EQ(linhasArquivo(LogLCR::arquivoConfiguracao()),
              (std::vector<std::string>{std::string(kAgora) + ": MSG: Iniciando procedimento de atualização",
                                        std::string(kAgora) + ": MSG: Fim da vericação"}));
}

}  // namespace
}  // namespace orv::lcr::testes
