// The synchroniser's settings read from a real OrvSincronizer.ini in the
// test's state tree: defaults, names in any case, blanks, skipped servers,
// the last numbered section, bad numbers, and which copy of the file wins.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/services/FonteParametrosSincronismoIni.h"
#include "platform/ini/Conversions.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop {
namespace {

namespace fs = std::filesystem;
using Lista = std::vector<std::string>;

void gravar(const fs::path& p, const std::string& conteudo) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

struct CasoFonte {
    const char* nome;
    std::optional<std::string> conteudo;  // none: no file at all
    bool invalido;                        // a number that does not convert
    int tipo, periodo, tentativa;
    Lista servidores, localizacoes;
};

class FonteParametrosSincronismoIniTest : public ::testing::TestWithParam<CasoFonte> {
protected:
    orv::testing::TempStateTree arvore;
    fs::path programa = arvore.root() / "programa";
    fs::path executavel = programa / "OrvSigner";
};

TEST_P(FonteParametrosSincronismoIniTest, LeOArquivoDoUsuario) {
    const CasoFonte& c = GetParam();
    if (c.conteudo) gravar(arvore.configDir() / "OrvSincronizer.ini", *c.conteudo);
    FonteParametrosSincronismoIni fonte(executavel);
    if (c.invalido) {
        EXPECT_THROW(fonte.ler(), ini::ConvertError);
        return;
    }
    const ParametrosSincronismo p = fonte.ler();
    EXPECT_EQ(p.tipo, c.tipo);
    EXPECT_EQ(p.periodoMinutos, c.periodo);
    EXPECT_EQ(p.tentativaMinutos, c.tentativa);
    EXPECT_EQ(p.servidores, c.servidores);
    EXPECT_EQ(p.localizacoes, c.localizacoes);
}

const CasoFonte kCasosFonte[] = {
    {"SemArquivo", std::nullopt, false, 0, 60, 10, {}, {}},
    {"SecaoVazia", "[GERAL]\n", false, 0, 60, 10, {}, {}},
    {"Completo",
     "[GERAL]\nTipo Sincronismo=4\nPeriodo=30\nTentativa=5\n"
     "[ServidorTempo0]\nURL=a.ntp.br\nLocation=NTP.br - São Paulo\n"
     "[ServidorTempo1]\nURL=b.ntp.br\nLocation=Rio\n",
     false, 4, 30, 5, {"a.ntp.br", "b.ntp.br"}, {"NTP.br - São Paulo", "Rio"}},
    // The configuration wizard writes the section as "Geral": the same section.
    {"NomesEmOutraCaixa", "[Geral]\ntipo sincronismo=2\nPERIODO=15\n", false, 2, 15, 10, {}, {}},
    {"Espacos", "[GERAL]\nPeriodo =  45  \nTentativa= 3\n", false, 0, 45, 3, {}, {}},
    // A server with an empty URL is left out, and its location with it.
    {"UrlVaziaEntreServidores",
     "[ServidorTempo0]\nURL=a\nLocation=La\n[ServidorTempo1]\nURL=\nLocation=Lb\n"
     "[ServidorTempo2]\nLocation=Lc\n[ServidorTempo3]\nURL=d\nLocation=Ld\n",
     false, 0, 60, 10, {"a", "d"}, {"La", "Ld"}},
    {"ServidorSemLocalizacao", "[ServidorTempo5]\nURL=e\n", false, 0, 60, 10, {"e"}, {""}},
    // Sections 0 to 200 are read; 201 is not.
    {"UltimaSecao", "[ServidorTempo200]\nURL=z\nLocation=Lz\n[ServidorTempo201]\nURL=y\nLocation=Ly\n", false, 0, 60,
     10, {"z"}, {"Lz"}},
    {"TipoNaoNumerico", "[GERAL]\nTipo Sincronismo=quatro\n", true, 0, 0, 0, {}, {}},
    {"PeriodoVazio", "[GERAL]\nPeriodo=\n", true, 0, 0, 0, {}, {}},
    {"TentativaForaDoIntervalo", "[GERAL]\nTentativa=99999999999\n", true, 0, 0, 0, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Casos, FonteParametrosSincronismoIniTest, ::testing::ValuesIn(kCasosFonte),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(FonteParametrosSincronismoIni, ArquivoDoUsuarioAntesDoDaPastaDoPrograma) {
    orv::testing::TempStateTree arvore;
    const fs::path programa = arvore.root() / "programa";
    gravar(programa / "OrvSincronizer.ini", "[GERAL]\nPeriodo=30\n[ServidorTempo0]\nURL=padrao\n");
    FonteParametrosSincronismoIni fonte(programa / "OrvSigner");
    EXPECT_EQ(fonte.ler().periodoMinutos, 30);
    EXPECT_EQ(fonte.ler().servidores, Lista{"padrao"});

    // Read afresh on every call: the user's copy, once there, wins.
    gravar(arvore.configDir() / "OrvSincronizer.ini", "[GERAL]\nPeriodo=90\n[ServidorTempo0]\nURL=usuario\n");
    const ParametrosSincronismo p = fonte.ler();
    EXPECT_EQ(p.periodoMinutos, 90);
    EXPECT_EQ(p.servidores, Lista{"usuario"});
}

}  // namespace
}  // namespace orv::desktop
