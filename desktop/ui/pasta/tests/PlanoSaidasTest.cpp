// The outputs of one run, planned before any question: outputs that land on
// one file (one name, a link, a hard link, one folder reached by two paths)
// keep only the first of the run's order; an output over a document of the
// run is refused; a .p7s keeps its own in-place output. And just before
// each write, one look at the output catches a link made during the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/ui/comum/PlanoSaidas.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop::ui {
namespace {

namespace fs = std::filesystem;

void gravar(const fs::path& p, const std::string& texto) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
}

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// A run over files made under `raiz`, with or without the output folder
// `raiz/saida`, and the expected plan of each file: its destination and,
// for a repeated output, the earlier file (index) it would replace.
struct Esperado {
    DestinoSaida destino;
    int anterior = -1;
};

struct CasoPlano {
    const char* nome;
    OperacaoArquivo operacao;
    bool pastaSaida;
    // Makes the files and returns the run's list (paths under `raiz`).
    std::function<std::vector<fs::path>(const fs::path& raiz)> preparar;
    std::vector<Esperado> esperado;
};

void PrintTo(const CasoPlano& c, std::ostream* os) { *os << c.nome; }

class Plano : public ::testing::TestWithParam<CasoPlano> {
protected:
    orv::testing::TempStateTree arvore;
};

TEST_P(Plano, OneFilePerOutputAndNoneOverADocument) {
    const CasoPlano& c = GetParam();
    const fs::path raiz = arvore.root() / "docs";
    fs::create_directories(raiz / "saida");
    QStringList arquivos;
    for (const fs::path& p : c.preparar(raiz)) arquivos << q(p);
    const PastaSaida pasta{c.pastaSaida, q(raiz / "saida")};
    const PlanoSaidas plano(c.operacao, arquivos, pasta);
    ASSERT_EQ(plano.tamanho(), static_cast<int>(c.esperado.size()));
    for (int i = 0; i < plano.tamanho(); ++i) {
        SCOPED_TRACE(arquivos[i].toStdString());
        EXPECT_EQ(plano.destino(i), c.esperado[static_cast<std::size_t>(i)].destino);
        EXPECT_EQ(plano.anterior(i), c.esperado[static_cast<std::size_t>(i)].anterior);
    }
}

using D = DestinoSaida;
constexpr auto kAssinar = OperacaoArquivo::Assinar;
constexpr auto kCarimbar = OperacaoArquivo::Carimbar;
constexpr auto kAssinarECarimbar = OperacaoArquivo::AssinarECarimbar;

INSTANTIATE_TEST_SUITE_P(
    Casos, Plano,
    ::testing::Values(
        CasoPlano{"distinct_outputs", kAssinar, true,
                  [](const fs::path& r) {
                      gravar(r / "a.txt", "a");
                      gravar(r / "b.txt", "b");
                      return std::vector<fs::path>{r / "a.txt", r / "b.txt"};
                  },
                  {{D::Livre}, {D::Livre}}},
        // a.txt (changed since) and its earlier signature a.txt.p7s: both go to
        // <folder>/a.txt.p7s; the first of the run is written.
        CasoPlano{"one_name_in_the_output_folder", kAssinar, true,
                  [](const fs::path& r) {
                      gravar(r / "a.txt", "a, changed");
                      gravar(r / "a.txt.p7s", "old signature");
                      return std::vector<fs::path>{r / "a.txt", r / "a.txt.p7s"};
                  },
                  {{D::Livre}, {D::SobreOutraSaida, 0}}},
        CasoPlano{"one_name_the_other_order", kAssinarECarimbar, true,
                  [](const fs::path& r) {
                      gravar(r / "a.txt", "a, changed");
                      gravar(r / "a.txt.p7s", "old signature");
                      return std::vector<fs::path>{r / "a.txt.p7s", r / "a.txt"};
                  },
                  {{D::Livre}, {D::SobreOutraSaida, 0}}},
        // Two documents of one name from two folders, with an output folder.
        CasoPlano{"same_name_from_two_folders", kAssinar, true,
                  [](const fs::path& r) {
                      gravar(r / "x" / "ata.pdf", "x");
                      gravar(r / "y" / "ata.pdf", "y");
                      gravar(r / "z" / "outra.pdf", "z");
                      return std::vector<fs::path>{r / "x" / "ata.pdf", r / "z" / "outra.pdf", r / "y" / "ata.pdf"};
                  },
                  {{D::Livre}, {D::Livre}, {D::SobreOutraSaida, 0}}},
        // Without the folder, a.txt's output is a document of the run.
        CasoPlano{"output_is_another_document", kAssinar, false,
                  [](const fs::path& r) {
                      gravar(r / "a.txt", "a");
                      gravar(r / "a.txt.p7s", "old signature");
                      return std::vector<fs::path>{r / "a.txt", r / "a.txt.p7s"};
                  },
                  {{D::SobreOutroDocumento}, {D::Livre}}},
        // b.txt.p7s is a link to a.txt.p7s: both outputs land on one file.
        CasoPlano{"by_a_link", kAssinar, false,
                  [](const fs::path& r) {
                      gravar(r / "a.txt", "a");
                      gravar(r / "b.txt", "b");
                      gravar(r / "a.txt.p7s", "old");
                      fs::create_symlink(r / "a.txt.p7s", r / "b.txt.p7s");
                      return std::vector<fs::path>{r / "a.txt", r / "b.txt"};
                  },
                  {{D::Livre}, {D::SobreOutraSaida, 0}}},
        // A link that leads to no file yet: the file it would create is a.txt.p7s.
        CasoPlano{"by_a_link_to_nothing_yet", kAssinar, false,
                  [](const fs::path& r) {
                      gravar(r / "a.txt", "a");
                      gravar(r / "b.txt", "b");
                      fs::create_symlink("a.txt.p7s", r / "b.txt.p7s");
                      return std::vector<fs::path>{r / "b.txt", r / "a.txt"};
                  },
                  {{D::Livre}, {D::SobreOutraSaida, 0}}},
        CasoPlano{"by_a_hard_link", kAssinar, true,
                  [](const fs::path& r) {
                      gravar(r / "a.txt", "a");
                      gravar(r / "b.txt", "b");
                      gravar(r / "saida" / "a.txt.p7s", "old");
                      fs::create_hard_link(r / "saida" / "a.txt.p7s", r / "saida" / "b.txt.p7s");
                      return std::vector<fs::path>{r / "a.txt", r / "b.txt"};
                  },
                  {{D::Livre}, {D::SobreOutraSaida, 0}}},
        // One folder reached by two names: x and a link to x.
        CasoPlano{"one_folder_by_two_paths", kAssinar, false,
                  [](const fs::path& r) {
                      gravar(r / "x" / "a.txt", "a");
                      fs::create_directory_symlink(r / "x", r / "ligada");
                      return std::vector<fs::path>{r / "x" / "a.txt", r / "ligada" / "a.txt"};
                  },
                  {{D::Livre}, {D::SobreOutraSaida, 0}}},
        // A stamp rewrites its .p7s in place; the same .p7s twice is stamped once.
        CasoPlano{"stamp_in_place_and_a_second_name_of_it", kCarimbar, true,
                  [](const fs::path& r) {
                      gravar(r / "a.p7s", "sig a");
                      gravar(r / "b.p7s", "sig b");
                      fs::create_hard_link(r / "a.p7s", r / "c.p7s");
                      gravar(r / "d.txt", "not a signature");
                      return std::vector<fs::path>{r / "a.p7s", r / "b.p7s", r / "d.txt", r / "c.p7s"};
                  },
                  {{D::Livre}, {D::Livre}, {D::Livre}, {D::SobreOutraSaida, 0}}},
        // A document's own output that is the document (a link beside it).
        CasoPlano{"output_is_the_document_itself", kAssinar, false,
                  [](const fs::path& r) {
                      gravar(r / "a.pdf", "a");
                      fs::create_symlink(r / "a.pdf", r / "a.pdf.p7s");
                      return std::vector<fs::path>{r / "a.pdf"};
                  },
                  {{D::SobreOProprio}}},
        // A missing document writes nothing, so it claims no output.
        CasoPlano{"a_missing_document_claims_nothing", kAssinar, true,
                  [](const fs::path& r) {
                      gravar(r / "y" / "a.txt", "a");
                      return std::vector<fs::path>{r / "x" / "a.txt", r / "y" / "a.txt"};
                  },
                  {{D::Livre}, {D::Livre}}}),
    [](const ::testing::TestParamInfo<CasoPlano>& i) { return std::string(i.param.nome); });

// Just before the write: an output swapped for a link to a document of the
// run, or to an output the run already wrote, is refused at one look.
TEST(PlanoNaGravacao, ALinkMadeDuringTheRunIsCaughtAtTheWrite) {
    orv::testing::TempStateTree arvore;
    const fs::path r = arvore.root() / "docs";
    gravar(r / "a.txt", "a");
    gravar(r / "b.txt", "b");
    gravar(r / "c.txt", "c");
    PlanoSaidas plano(kAssinar, {q(r / "a.txt"), q(r / "b.txt"), q(r / "c.txt")}, PastaSaida{});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(plano.destino(i), D::Livre);

    // a.txt.p7s is written; then b.txt.p7s turns into a link to it, and
    // c.txt.p7s into a link to the document b.txt.
    gravar(r / "a.txt.p7s", "signature of a");
    plano.gravada(0);
    fs::create_symlink(r / "a.txt.p7s", r / "b.txt.p7s");
    fs::create_symlink(r / "b.txt", r / "c.txt.p7s");

    const auto alvo = [](const fs::path& p) { return *orv::os::fileIdentity(p.string()); };
    EXPECT_EQ(plano.conferir(1, alvo(r / "b.txt.p7s")), D::SobreOutraSaida);
    EXPECT_EQ(plano.anterior(1), 0);
    EXPECT_EQ(plano.destino(1), D::SobreOutraSaida);
    EXPECT_EQ(plano.conferir(2, alvo(r / "c.txt.p7s")), D::SobreOutroDocumento);
    // The file's own output, written again (a retry), is its own.
    EXPECT_EQ(plano.conferir(0, alvo(r / "a.txt.p7s")), D::Livre);
}

}  // namespace
}  // namespace orv::desktop::ui
