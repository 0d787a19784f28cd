/*
 * Table tests of instalarCertificadoRaizICPBrasil and instalarCertificadoRaiz against a fake
 * RepositorioRaiz. For each status the store and the certificate check can give, they check the
 * ResultadoInstalacao, the English message and its tipoMensagem. The fake records the store, file
 * and thumbprint it was asked for. Its count grows by novos on each add, so counts taken before
 * and after the add show how many went in.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"
#include "desktop/core/texts/Textos.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::inicio {
namespace {

namespace fs = std::filesystem;

// Answers as the signing server would and records what it was asked.
class RepositorioFalso final : public RepositorioRaiz {
public:
    // The statuses the fake returns; 1 is success for both the store and the check.
    int statusAdicionar = 1;
    int statusValidade = 1;
    std::optional<std::string> lojaPedida;
    std::optional<fs::path> arquivoPedido;
    std::optional<std::string> thumbprintPedido;

    int adicionarDoArquivo(const std::string& loja, const fs::path& arquivo) override {
        lojaPedida = loja;
        arquivoPedido = arquivo;
        quantidade += novos;
        return statusAdicionar;
    }
    int contarCertificados(const std::string&) override { return quantidade; }
    int novos = 0;        // the certificates the add puts into the store
    int quantidade = 40;  // what the store shows
    int verificarValidade(const std::string& thumbprint) override {
        thumbprintPedido = thumbprint;
        return statusValidade;
    }
};

struct Caso {
    const char* nome;
    bool icpBrasil;
    bool arquivoPresente;
    int statusAdicionar;
    int statusValidade;
    ResultadoInstalacao esperado;
    const idioma::TTextoIdioma* texto;  // the message starts with it, or null for the missing-file text
    int novos = 0;                      // certificates the store gained from the file
};

class InstalacaoRaizTest : public ::testing::TestWithParam<Caso> {
protected:
    // The language is English so that messages are compared with the English cells. The destructor
    // puts the language back to 0, its value before the settings are read.
    InstalacaoRaizTest() { idioma::IdiomaAtual = idioma::Ingles; }
    ~InstalacaoRaizTest() override { idioma::IdiomaAtual = 0; }
    orv::testing::TempStateTree tree;
};

TEST_P(InstalacaoRaizTest, ReportsWhatTheStoreDid) {
    const Caso& c = GetParam();
    const fs::path programa = tree.root();
    const fs::path arquivo = programa / (c.icpBrasil ? kArquivoRaizICPBrasil : kArquivoRaizOrv);
    // The fake never reads the file, so only its presence matters.
    if (c.arquivoPresente) std::ofstream(arquivo) << "<<root><x><30>>";
    RepositorioFalso repositorio;
    repositorio.statusAdicionar = c.statusAdicionar;
    repositorio.statusValidade = c.statusValidade;
    repositorio.novos = c.novos;

    const InstalacaoRaiz r = c.icpBrasil ? instalarCertificadoRaizICPBrasil(repositorio, programa)
                                         : instalarCertificadoRaiz(repositorio, programa);
    EXPECT_EQ(r.resultado, c.esperado);
    if (c.esperado == ResultadoInstalacao::Parcial) {
        // How many went in, and the store's code.
        std::string esperado = (*c.texto)[idioma::Ingles];
        // The %1 is replaced by the count that went in, and the store's status is added in
        // brackets. With novos 8 and status -1001, the text carries 8 and ends with " (-1001)".
        esperado.replace(esperado.find("%1"), 2, std::to_string(c.novos));
        EXPECT_EQ(r.mensagem, esperado + " (" + std::to_string(c.statusAdicionar) + ")");
    } else if (c.texto) {
        // rfind at position 0 checks that the message begins with the expected text.
        EXPECT_EQ(r.mensagem.rfind((*c.texto)[idioma::Ingles], 0), 0u) << r.mensagem;
    } else {
        // Fixed Portuguese text whatever the language, naming the path.
        const std::string esperado = std::string("O arquivo ") + arquivo.string() + " n\xC3\xA3o existe.\n\r" +
                                     "Este arquivo \xC3\xA9 necess\xC3\xA1rio para instalar o certificado Raiz da " +
                                     (c.icpBrasil ? "ICP Brasil." : "Orv.");
        EXPECT_EQ(r.mensagem, esperado);
        EXPECT_FALSE(repositorio.arquivoPedido) << "nothing is added without the file";
    }
    // Refusal and partial installation are message type 1, and every other result is type 2.
    EXPECT_EQ(r.tipoMensagem,
              c.esperado == ResultadoInstalacao::Recusada || c.esperado == ResultadoInstalacao::Parcial ? 1 : 2);
    if (!c.arquivoPresente) {
        EXPECT_FALSE(repositorio.arquivoPedido) << "nothing is added without the file";
    }
    if (c.arquivoPresente) {
        EXPECT_EQ(repositorio.arquivoPedido, arquivo);
        // The two roots go to stores whose names differ in case, and each is passed exactly as
        // written.
        EXPECT_EQ(repositorio.lojaPedida, c.icpBrasil ? "Root" : "ROOT");
    }
    // After an accepted ICP-Brasil add, the root is checked by this thumbprint.
    if (c.icpBrasil && c.arquivoPresente && c.statusAdicionar == 1) {
        EXPECT_EQ(repositorio.thumbprintPedido, "8efdcabc93e61e925d4d1ded181a4320a467a139");
    }
}

using R = ResultadoInstalacao;
// A validity status of -903 still counts as installed. A status of -202 counts as installed on the
// Orv path but not on the ICP-Brasil one. Store status -1001 is Recusada when the store gained
// nothing and Parcial when it gained 8.
INSTANTIATE_TEST_SUITE_P(
    Table, InstalacaoRaizTest,
    ::testing::Values(
        Caso{"IcpInstalled", true, true, 1, 1, R::Concluida, &idioma::txtInstalacaoConcluida},
        Caso{"IcpAlreadyThereAndExpired", true, true, 1, -903, R::Concluida, &idioma::txtInstalacaoConcluida},
        Caso{"IcpRootNotLoaded", true, true, 1, -202, R::NaoCarregada, &idioma::txtErroInstalarCertificado},
        Caso{"IcpRefusedByTheStore", true, true, -1001, 1, R::Recusada, &idioma::txtInstalacaoRecusada},
        Caso{"IcpBadRecord", true, true, -1101, 1, R::Recusada, &idioma::txtInstalacaoRecusada},
        // One root of nine declined: the eight that went in are counted.
        Caso{"IcpOneRootDeclined", true, true, -1001, 1, R::Parcial, &idioma::txtInstalacaoParcial, 8},
        Caso{"IcpMissingFile", true, false, 1, 1, R::ArquivoInexistente, nullptr},
        // No maker's root ships with the suite: said plainly, not as a missing file.
        Caso{"OrvNotShipped", false, false, 1, 1, R::NaoDistribuido, &idioma::txtRaizOrvNaoDistribuida},
        Caso{"OrvInstalled", false, true, 1, -202, R::Concluida, &idioma::txtInstalacaoConcluida},
        Caso{"OrvRefused", false, true, -1001, 1, R::Recusada, &idioma::txtInstalacaoRecusada}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::inicio
