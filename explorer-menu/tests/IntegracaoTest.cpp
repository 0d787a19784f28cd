// The file managers' menus written from the live context menu: the Dolphin
// service menu, the Nautilus scripts (run here as Nautilus runs them) and
// OrvSigner's entry with the .p7s type; and the quoting of their commands.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "MenuSupport.h"
#include "explorer-menu/host/IntegracaoArquivos.h"

namespace orv::menu::testes {
namespace {

// Reads the whole file byte for byte; the result is empty if the file cannot be opened.
std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True only when owner, group and others can all execute the file, as mode 0755 gives.
bool executavel(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && (st.st_mode & 0111) == 0111;
}

// Runs the integration command as a separate process against a data folder inside the test tree,
// then checks each generated file.
TEST(Integracao, WrittenFromTheLiveMenuAndRunThroughTheHandler) {
    ArvoreMenu arvore;
    const fs::path dados = arvore.arvore().root() / "dados";
    const auto r = orv::testing::executarProcesso({ORV_MENU_HOST, "integration", dados.string()});
    ASSERT_EQ(r.codigo, 0) << r.saida;

    const fs::path dolphin = dados / "kio" / "servicemenus" / "orvsigner-menu.desktop";
    ASSERT_TRUE(fs::exists(dolphin)) << r.saida;
    EXPECT_TRUE(executavel(dolphin));
    const std::string servico = ler(dolphin);
    EXPECT_NE(servico.find("MimeType=all/all;\n"), std::string::npos);
    EXPECT_NE(servico.find("X-KDE-Submenu=Orv Signer\n"), std::string::npos);
    // One action per menu item, numbered from 0 in menu order.
    EXPECT_NE(servico.find("Actions=orvsigner0;orvsigner1;orvsigner2;orvsigner3;\n"), std::string::npos);
    const std::string host = ORV_MENU_HOST;
    for (const char* item : {"Abrir", "Assinar", "Carimbar", "Assinar e Carimbar"}) {
        EXPECT_NE(servico.find(std::string("Name=") + item + "\n"), std::string::npos) << item;
        // Each action runs the host's invoke with the full caption path in double quotes, then
        // "--", then %F for the selected files.
        EXPECT_NE(servico.find("Exec=" + orv::menu::host::argumentoExec(host) + " invoke \"Orv Signer/" + item +
                               "\" -- %F\n"),
                  std::string::npos)
            << item;
        EXPECT_TRUE(executavel(dados / "nautilus" / "scripts" / "Orv Signer" / item)) << item;
    }

    const std::string entrada = ler(dados / "applications" / "orvsigner.desktop");
    EXPECT_NE(entrada.find("MimeType=application/pkcs7-signature;\n"), std::string::npos);
    EXPECT_NE(entrada.find("Exec=" + orv::menu::host::argumentoExec(ORV_FAKE_ORVSIGNER) + " %f\n"), std::string::npos);
    EXPECT_NE(ler(dados / "mime" / "packages" / "orvsigner-p7s.xml").find("<glob pattern=\"*.p7s\"/>"),
              std::string::npos);

    // Nautilus runs a script with the selected names as arguments.
    const fs::path script = dados / "nautilus" / "scripts" / "Orv Signer" / "Carimbar";
    const fs::path doc = arvore.documentos() / "contrato.pdf.p7s";
    std::ofstream(doc) << "x";
    // Runs the script directly with an absolute path as its argument, the way a selection is
    // passed to it.
    const auto carimbar = orv::testing::executarProcesso({script.string(), doc.string()});
    ASSERT_EQ(carimbar.codigo, 0) << carimbar.saida;
    // Carimbar is the third item, so the program receives the path and the digit 2.
    EXPECT_EQ(arvore.argumentosRecebidos(), (std::vector<std::string>{doc.string(), "2"}));
    // A name the handler refuses starts nothing, however the script is reached.
    const auto recusado = orv::testing::executarProcesso({script.string(), (arvore.documentos() / "a\nb").string()});
    EXPECT_EQ(recusado.codigo, 1);
    // Waits 300 ms and expects no recorded arguments, meaning nothing was started.
    EXPECT_FALSE(arvore.argumentosRecebidos(std::chrono::milliseconds(300)).has_value());
}

struct CasoExec {
    const char* nome;
    std::string argumento;
    std::string exec;
    std::string sh;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CasoExec& caso, std::ostream* os) { *os << caso.nome; }

class ArgumentoGerado : public ::testing::TestWithParam<CasoExec> {};

TEST_P(ArgumentoGerado, QuotedForDesktopEntriesAndForSh) {
    EXPECT_EQ(orv::menu::host::argumentoExec(GetParam().argumento), GetParam().exec);
    EXPECT_EQ(orv::menu::host::argumentoSh(GetParam().argumento), GetParam().sh);
}

// Each case gives the input, its Exec form and its sh form. In "Quote", the " becomes \" inside
// double quotes, and that backslash is then doubled for the key's own escapes, giving "/a\\"b". In
// "Percent" the % is doubled. In "SingleQuote", sh needs '\'' while Exec needs only the
// surrounding double quotes.
INSTANTIATE_TEST_SUITE_P(
    Casos, ArgumentoGerado,
    ::testing::Values(CasoExec{"Plain", "/usr/bin/orv-menu-host", "/usr/bin/orv-menu-host", "'/usr/bin/orv-menu-host'"},
                      CasoExec{"Blank", "/opt/Orv Signer/bin/x", "\"/opt/Orv Signer/bin/x\"", "'/opt/Orv Signer/bin/x'"},
                      CasoExec{"Quote", "/a\"b", "\"/a\\\\\"b\"", "'/a\"b'"},
                      CasoExec{"Dollar", "/a$b", "\"/a\\\\$b\"", "'/a$b'"},
                      CasoExec{"Percent", "/a%f", "\"/a%%f\"", "'/a%f'"},
                      CasoExec{"SingleQuote", "/a'b", "\"/a'b\"", "'/a'\\''b'"}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::menu::testes
