// The CRL update before signing, on the real X server, from a distribution
// point on 127.0.0.1 that sends slowly: the program keeps painting, its
// waiting window says whose CRL it waits for and for which file, and the
// window manager's close of that window ends the run at once: nothing is
// signed, nothing installed, and no further request is sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JanelasX.h"
#include "ProgramaInstalado.h"
#include "platform/crypt/testing/PontosDeDistribuicao.h"
#include "platform/net/testing/LoopbackHttpServer.h"

namespace orv::e2e {
namespace {

class LcrAntesDeAssinar : public ProgramaNaTelaX {
protected:
    void SetUp() override {
        ProgramaNaTelaX::SetUp();
        if (IsSkipped()) return;
        configurar();
        // "Atualizar LCR do Certificado antes de assinar um arquivo", as it
        // is by default.
        std::string ini = ler(configuracao() / "OrvSigner.ini");
        const std::string chave = "[LCR]\nDownload=0";
        ASSERT_NE(ini.find(chave), std::string::npos);
        ini.replace(ini.find(chave), chave.size(), "[LCR]\nDownload=1");
        gravar(configuracao() / "OrvSigner.ini", ini);

        // The signer of the test PKI whose certificates name distribution
        // points, with its key, and none of that PKI's CRLs installed.
        gravar(raiz() / "senha", "teste123");
        const Execucao importado = executar({ferramenta("orv-certutil").string(), "import", "MY",
                                             pki("ee-person.p12").string(), "--password-file",
                                             (raiz() / "senha").string()});
        ASSERT_EQ(importado.codigo, 0) << importado.saida;
        removerLcrsDaPki();

        crypt::testing::servirLcrsDevagar(servidor, pki(""));
        crypt::testing::pontosDeDistribuicaoEm(arvore(), servidor.port());
        arvore().semProxy();
    }

    fs::path lojaCa() const { return raiz() / "user" / "stores" / "CA"; }

    // The CRLs of the test PKI the model installed, taken out of the "CA"
    // store (their files and their lines of the index).
    void removerLcrsDaPki() {
        const std::vector<std::string> dela{ler(pki("intermediate-ca.crl")), ler(pki("root-ca.crl"))};
        std::istringstream indice(ler(lojaCa() / "index"));
        std::string linha, novo;
        int removidas = 0;
        while (std::getline(indice, linha)) {
            if (linha.rfind("R ", 0) == 0) {
                const fs::path arquivo = lojaCa() / "crls" / (linha.substr(2, 40) + ".der");
                if (std::find(dela.begin(), dela.end(), ler(arquivo)) != dela.end()) {
                    fs::remove(arquivo);
                    ++removidas;
                    continue;
                }
            }
            novo += linha + "\n";
        }
        gravar(lojaCa() / "index", novo);
        ASSERT_EQ(removidas, 2);
    }

    // Whether the store holds a list of the test PKI now.
    bool lcrDaPkiInstalada() const {
        for (const auto& e : fs::directory_iterator(lojaCa() / "crls"))
            for (const char* nome : {"intermediate-ca.crl", "root-ca.crl"})
                if (ler(e.path()) == ler(pki(nome))) return true;
        return false;
    }

    net::testing::LoopbackHttpServer servidor;
};

TEST_F(LcrAntesDeAssinar, TheWaitSaysWhatItAwaitsAndItsCloseButtonEndsTheRun) {
    const fs::path documento = casa() / "contrato.txt";
    gravar(documento, "Contrato de locação.\n");
    const fs::path captura = raiz() / "espera.png";
    const std::string titular = "FULANO DE TAL DA SILVA:12345678909";
    roteiro("wait 1500\n"
            "window fPrincipal lvDetalhes=\"contrato.txt\" click:mn_assinar1\n" +
            passosAssinatura(titular) +
            "wait 2000\n"
            "window dlgProgressoLote capture:" + captura.string() + "\n"
            "bsMessageForm click:OK\n"
            "window fPrincipal close\n");
    auto programa = std::async(std::launch::async, [this] { return orvSigner({}, 120s); });

    // The first list is under way, and the window was drawn meanwhile.
    ASSERT_TRUE(servidor.waitForRequests(1, 60s)) << log();
    const auto inicio = std::chrono::steady_clock::now();
    ASSERT_TRUE(aguardar([&] { return fs::exists(captura.string() + ".txt"); }, 20s)) << log();
    const std::string mostrado = ler(captura.string() + ".txt");
    EXPECT_TRUE(contem(mostrado, "Processando arquivo 1 de 1:")) << mostrado;
    EXPECT_TRUE(contem(mostrado, "Aguardando a LCR do certificado \"" + titular + "\", para assinar contrato.txt"))
        << mostrado;
    EXPECT_TRUE(contem(mostrado, "Cancelar")) << mostrado;

    // 4 s into the transfer, the window manager's close button.
    std::this_thread::sleep_until(inicio + 4s);
    JanelasX x;
    std::optional<JanelaX> espera;
    for (const JanelaX& j : x.janelas())
        if (j.mapeada && j.titulo == "Orv Signer") espera = j;  // the topmost one: the waiting window
    ASSERT_TRUE(espera) << descrever(x.janelas());
    const auto fechado = std::chrono::steady_clock::now();
    ASSERT_TRUE(x.fecharComoGerenciador(espera->id));
    ASSERT_TRUE(aguardar([this] { return contem(log(), "dialog window bsMessageForm"); }, 10s)) << log();
    EXPECT_LT(std::chrono::steady_clock::now() - fechado, 3s);

    const Execucao r = programa.get();
    EXPECT_EQ(r.codigo, 0) << r.saida << log();
    const std::string l = log();
    EXPECT_TRUE(roteiroCumprido(l));
    EXPECT_TRUE(contem(l, "Processo de assinatura cancelado!")) << l;
    EXPECT_FALSE(contem(l, "Documento foi assinado corretamente")) << l;
    EXPECT_FALSE(fs::exists(documento.string() + ".p7s"));
    EXPECT_FALSE(lcrDaPkiInstalada());
    // Long after the list would have come: still the one request.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(servidor.requestCount(), 1u);
    EXPECT_EQ(deixadosEmTmp(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv::e2e
