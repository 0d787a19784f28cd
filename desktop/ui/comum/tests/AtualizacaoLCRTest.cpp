// What the CRL update of a path says it did, and the one level-to-state rule
// the windows share: a table of cases each.
#include "desktop/ui/comum/AtualizacaoLCR.h"
#include "desktop/ui/comum/EstadoAssinatura.h"

#include <gtest/gtest.h>

#include "desktop/core/texts/TextoIdioma.h"

namespace orv::desktop::ui {
namespace {

// One row of the table: the case's name, the balance handed to textoBalancoLCR, the language to
// read it in and the exact text expected. Judged by the expected texts, the balance's first two
// values read as "installed: second of first", e.g. {2, 1, -705, true} gives "1 of 2".
struct CasoBalanco {
    const char* nome;
    BalancoLCR balanco;
    // Written into idioma::IdiomaAtual for the case; the expected texts show 1 as Portuguese, 2 as
    // English and 3 as Spanish.
    int idioma;
    const char* esperado;
};

// Google Test prints a failing parameter with this, so a failure is reported by the case's name
// instead of the struct's raw bytes.
void PrintTo(const CasoBalanco& c, std::ostream* os) { *os << c.nome; }

class Balanco : public ::testing::TestWithParam<CasoBalanco> {};

TEST_P(Balanco, SaysWhatWasDone) {
    const CasoBalanco& c = GetParam();
    // The language is a global, so it is saved here and put back after the check. EXPECT_EQ does
    // not return on failure, so the restore is still reached; without it, later tests would run in
    // this case's language.
    const int anterior = idioma::IdiomaAtual;
    idioma::IdiomaAtual = c.idioma;
    EXPECT_EQ(textoBalancoLCR(c.balanco).toStdString(), c.esperado);
    idioma::IdiomaAtual = anterior;
}

// The last argument names each instantiated test after its nome, so every nome must be unique and
// made only of letters, digits or underscores. The three {0, 0, 0, false} rows check that nothing
// is claimed installed when nothing was needed.
INSTANTIATE_TEST_SUITE_P(
    Casos, Balanco,
    ::testing::Values(
        // Nothing needed: nothing is claimed installed.
        CasoBalanco{"NadaNecessario", {0, 0, 0, false}, 1,
                    "Nenhuma LCR foi baixada: nenhum certificado do caminho precisava de uma LCR nova."},
        CasoBalanco{"NothingNeeded", {0, 0, 0, false}, 2, "No CRL was downloaded: no certificate of the path needed a new CRL."},
        CasoBalanco{"NadaNecesario", {0, 0, 0, false}, 3,
                    "Ninguna LCR fue descargada: ningún certificado del camino necesitaba una LCR nueva."},
        CasoBalanco{"TodasInstaladas", {2, 2, 0, false}, 1,
                    "Todas as LCRs foram instaladas com sucesso\r\nLCRs instaladas: 2 de 2"},
        CasoBalanco{"EveryOneInstalled", {1, 1, 0, false}, 2, "Every CRL was installed successfully\r\nCRLs installed: 1 of 1"},
        // No distribution point: said as such, not as a missing CRL.
        CasoBalanco{"SemPontoDeDistribuicao", {1, 0, -705, true}, 1,
                    "Não foi possível instalar todas as LCRs:\r\nO certificado não indica um endereço de onde baixar sua "
                    "LCR\r\nLCRs instaladas: 0 de 1"},
        CasoBalanco{"NoDistributionPoint", {2, 1, -705, true}, 2,
                    "Not every CRL could be installed:\r\nThe certificate names no address to download its CRL "
                    "from\r\nCRLs installed: 1 of 2"},
        CasoBalanco{"AindaExpirada", {1, 0, -704, false}, 1,
                    "Não foi possível instalar todas as LCRs:\r\nA data atual é maior que a data de validade da "
                    "LCR\r\nLCRs instaladas: 0 de 1"},
        CasoBalanco{"SinPuntoDeDistribucion", {1, 0, -705, true}, 3,
                    "No fue posible instalar todas las LCRs:\r\nEl certificado no indica una dirección de donde "
                    "descargar su LCR\r\nLCRs instaladas: 0 de 1"}),
    [](const auto& i) { return std::string(i.param.nome); });

// Every window turns a level into a state the same way: a warning is a
// restriction, never valid; a value that is no level is invalid.
static_assert(estadoDoNivel(ncConforme) == EstadoValido);
// These run at compile time, so estadoDoNivel and elevarEstado must stay constexpr, and a changed
// mapping stops the build instead of failing a test.
static_assert(estadoDoNivel(ncAlerta) == EstadoRestricoes);
static_assert(estadoDoNivel(ncErro) == EstadoInvalido);
// 7 is outside the named levels; anything that is not a level must map to the invalid state.
static_assert(estadoDoNivel(static_cast<TNivelConformidade>(7)) == EstadoInvalido);
// elevarEstado keeps the more severe of its two states: restrictions beat valid, and invalid beats
// restrictions.
static_assert(elevarEstado(EstadoRestricoes, EstadoValido) == EstadoRestricoes);
static_assert(elevarEstado(EstadoInvalido, EstadoRestricoes) == EstadoInvalido);

// textoEstado's result is read through idioma::texto in Portuguese. The value 42, which is no
// state, must read as invalid. The previous language is restored at the end.
TEST(EstadoAssinatura, TextsNameEachState) {
    const int anterior = idioma::IdiomaAtual;
    idioma::IdiomaAtual = 1;
    EXPECT_STREQ(idioma::texto(textoEstado(EstadoRestricoes)), "Assinatura(s) com restrições");
    EXPECT_STREQ(idioma::texto(textoEstado(EstadoValido)), "Assinatura(s) digital(is) válida(s)");
    EXPECT_STREQ(idioma::texto(textoEstado(EstadoInvalido)), "Assinatura(s) inválida(s)");
    EXPECT_STREQ(idioma::texto(textoEstado(42)), "Assinatura(s) inválida(s)");
    idioma::IdiomaAtual = anterior;
}

}  // namespace
}  // namespace orv::desktop::ui
