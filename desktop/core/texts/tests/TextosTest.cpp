/*
 * Checks the generated table of Textos.h: each entry's cells against its allowed empties, the
 * exact bytes of blanks, accents and line breaks, the choice of cell by IdiomaAtual, the set of
 * Portuguese-only entries and the identifier rule. Tests that change IdiomaAtual hold a
 * RestauraIdioma, so the value is put back even when a check fails.
 */
#include "desktop/core/texts/Textos.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace orv::idioma {
namespace {

// Captures the language when built and restores it when the scope ends.
struct RestauraIdioma {
  int antes = IdiomaAtual;
  ~RestauraIdioma() { IdiomaAtual = antes; }
};

TEST(Textos, EveryEntryHasItsThreeCellsUnlessLeftEmptyOnPurpose) {
  // An empty table would pass the loop below, so this check fails it first.
  ASSERT_GT(QuantidadeTextos, 0u);
  for (std::size_t i = 0; i < QuantidadeTextos; ++i) {
    const EntradaTabela& e = TabelaTextos[i];
    SCOPED_TRACE(e.identificador);
    const std::string vazios = e.vaziosPermitidos;
    EXPECT_STRNE((*e.texto)[Portugues], "");
    // The rule holds both ways: an empty English cell needs "en" in vaziosPermitidos, and "en"
    // there needs an empty cell.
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

namespace orv::idioma {
namespace {

// The entries that hold Portuguese only, on purpose: the signing server's
// twenty newest status messages and the few window texts never translated.
TEST(Textos, ThePortugueseOnlyEntriesAreExactlyTheIntendedOnes) {
    std::set<std::string> esperados{"txtVoceNaoSelecionouArquivo", "txtCertificadoPreSelecionadoNaoEncontrado",
                                    "txtErroIniciarFormularioRepositorio", "txtDetalhesAssinaturas",
                                    "txtFinalidades", "txtCertificadoPossuiInconformidades",
                                    "txtErroInicializarRepositorioCliente", "txtErroDesconhecidoInicializarRepositorio"};
    // Adds the twenty status entries 30020 to 30039.
    for (int codigo = 30020; codigo <= 30039; ++codigo) esperados.insert("txtStatusAssinatura" + std::to_string(codigo));
    std::set<std::string> achados;
    for (std::size_t i = 0; i < QuantidadeTextos; ++i)
        if (std::string(TabelaTextos[i].vaziosPermitidos) == "en,es") achados.insert(TabelaTextos[i].identificador);
    // Other groups (the ICP-Brasil checker's) add their own Portuguese-only
    // entries: only ours are checked here.
    for (const auto& e : esperados) EXPECT_TRUE(achados.count(e)) << e;
    for (const auto& a : achados) {
        // The reverse check is limited to the txtStatus and txtVoce prefixes, where only this
        // group's entries are expected.
        if (a.rfind("txtStatus", 0) == 0 || a.rfind("txtVoce", 0) == 0) {
            EXPECT_TRUE(esperados.count(a)) << a;
        }
    }
}

TEST(Textos, LineBreaksAreKeptInTheirOwnOrder) {
    // LF then CR here and CR then LF in the next line; each order is kept as written.
    EXPECT_STREQ(txtAssinarCarimbar[Portugues], "Assinar e\n\rCarimbar");    // LF CR
    EXPECT_STREQ(txtModosExibicao[Portugues], "Modos de \r\nexibi\xC3\xA7\xC3\xA3o");  // CR LF
    EXPECT_STREQ(txtStatusCarimbo50307[Portugues],
                 "O carimbo n\xC3\xA3o pode ser realizado, a ACT recebeu de voc\xC3\xAA uma requisi\xC3\xA7\xC3\xA3o "
                 "errada.\n\rVerifique suas configura\xC3\xA7\xC3\xB5" "es!");
    // The trailing space of the English cell is kept.
    EXPECT_STREQ(txtStatusCarimbo50417[Ingles], "The certificate used at ACT is not a certificate to time-stamp ");
}

TEST(Textos, APortugueseOnlyStatusMessageIsEmptyInEnglish) {
    RestauraIdioma restaura;
    IdiomaAtual = Ingles;
    // There is no fallback: a Portuguese-only entry reads as empty in English.
    EXPECT_STREQ(texto(txtStatusAssinatura30039), "");
    EXPECT_STREQ(texto(txtErro), "Error");
    IdiomaAtual = Portugues;
    EXPECT_STREQ(texto(txtStatusAssinatura30001), "Arquivo inexistente");
    // The fixed Portuguese texts read the same in every language.
    for (int i : {Portugues, Ingles, Espanhol})
        EXPECT_STREQ(txtAssinaturaGeradaDataHora[i], "Assinatura gerada na data/hora");
}

TEST(Textos, EveryIdentifierFollowsTheNamingRule) {
    for (std::size_t i = 0; i < QuantidadeTextos; ++i) {
        const std::string id = TabelaTextos[i].identificador;
        EXPECT_EQ(id.rfind("txt", 0), 0u) << id;
        // After the txt prefix, the fourth character must be an uppercase letter.
        EXPECT_TRUE(id.size() > 3 && std::isupper(static_cast<unsigned char>(id[3]))) << id;
    }
}

}  // namespace
}  // namespace orv::idioma
