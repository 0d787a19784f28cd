// The status messages as the user reads them: the code's text, ". ", the word
// for error and the printed code; unknown codes read with the fallback text.
#include "desktop/ui/comum/MensagensStatus.h"

#include "desktop/core/texts/TextoIdioma.h"

#include <gtest/gtest.h>

#include <set>

namespace orv::desktop::ui {
namespace {

class IdiomaGuard {
public:
    explicit IdiomaGuard(int idioma) : anterior_(idioma::IdiomaAtual) { idioma::IdiomaAtual = idioma; }
    ~IdiomaGuard() { idioma::IdiomaAtual = anterior_; }

private:
    int anterior_;
};

struct Caso {
    bool carimbo;
    int codigo;
    int idioma;
    const char* esperado;
};

class MensagensStatusTest : public ::testing::TestWithParam<Caso> {};

TEST_P(MensagensStatusTest, MontaAMensagem) {
    const Caso& c = GetParam();
    IdiomaGuard guarda(c.idioma);
    EXPECT_EQ(c.carimbo ? getMensagemErroCarimbo(c.codigo) : getMensagemErroAssinatura(c.codigo), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabelas, MensagensStatusTest,
    ::testing::Values(
        Caso{false, -30011, 1, "Documento foi alterado após assinatura. Erro-30011"},
        Caso{false, -30011, 2, "Document was changed after signed. Error-30011"},
        Caso{false, -30001, 1, "Arquivo inexistente. Erro:-30001"},
        Caso{false, -1, 1, "Processo de assinatura cancelado!. Erro:-1"},
        Caso{false, -30039, 2, ". Error-30039"},
        Caso{false, -12345, 1, "Erro interno da biblioteca CryptoAPI.. Erro-12345"},
        Caso{false, -30009, 3, "Error interno CryptoAPI. Error-30009"},
        Caso{true, -50023, 1, "FALHA em funções internas. Erro-50023"},
        Caso{true, -50001, 2, "FAILURE at internal functions. Error-50001"}));

TEST(MensagensStatusTabelas, CadaCodigoUmaVezEUmaMensagemEmCadaIdioma) {
    const auto assinatura = codigosAssinatura();
    const auto carimbo = codigosCarimbo();
    EXPECT_EQ(assinatura.size(), 84u);
    EXPECT_EQ(carimbo.size(), 69u);
    EXPECT_EQ(std::set<int>(assinatura.begin(), assinatura.end()).size(), assinatura.size());
    EXPECT_EQ(std::set<int>(carimbo.begin(), carimbo.end()).size(), carimbo.size());
    for (int idioma = 1; idioma <= 3; ++idioma) {
        IdiomaGuard guarda(idioma);
        for (int codigo : assinatura) {
            const std::string m = getMensagemErroAssinatura(codigo);
            EXPECT_NE(m.find(std::to_string(codigo)), std::string::npos) << m;
        }
        for (int codigo : carimbo) {
            const std::string m = getMensagemErroCarimbo(codigo);
            EXPECT_NE(m.find(std::to_string(codigo)), std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace orv::desktop::ui
