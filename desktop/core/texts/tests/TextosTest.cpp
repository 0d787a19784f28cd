#include "desktop/core/texts/Textos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orv::idioma {
namespace {

struct RestauraIdioma {
  int antes = IdiomaAtual;
  ~RestauraIdioma() { IdiomaAtual = antes; }
};

TEST(Textos, EveryEntryHasItsThreeCellsUnlessLeftEmptyOnPurpose) {
  ASSERT_GT(QuantidadeTextos, 0u);
  for (std::size_t i = 0; i < QuantidadeTextos; ++i) {
    const EntradaTabela& e = TabelaTextos[i];
    SCOPED_TRACE(e.identificador);
    const std::string vazios = e.vaziosPermitidos;
    EXPECT_STRNE((*e.texto)[Portugues], "");
    EXPECT_EQ(std::strlen((*e.texto)[Ingles]) == 0, vazios.find("en") != std::string::npos);
    EXPECT_EQ(std::strlen((*e.texto)[Espanhol]) == 0, vazios.find("es") != std::string::npos);
  }
}

TEST(Textos, BlanksAndAccentsAreKeptExactly) {
  EXPECT_STREQ(txtSim[Portugues], " &Sim ");
  EXPECT_STREQ(txtNao[Portugues], " &N\xC3\xA3o ");  // UTF-8
  EXPECT_STREQ(txtCertificado[Portugues], "Certificado ");
  EXPECT_STREQ(txtCertificado[Ingles], "Certificate");
}

TEST(Textos, TheLanguageInForceChoosesTheCellAndOutOfRangeReadsPortuguese) {
  RestauraIdioma restaura;
  const struct { int idioma; const char* esperado; } casos[] = {
      {Portugues, "Cancelar"}, {Ingles, "Cancel"}, {Espanhol, "Anular"},
      {0, "Cancelar"}, {4, "Cancelar"}, {-1, "Cancelar"}};
  for (const auto& c : casos) {
    IdiomaAtual = c.idioma;
    EXPECT_STREQ(texto(txtCancelar), c.esperado) << c.idioma;
  }
}

}  // namespace
}  // namespace orv::idioma
