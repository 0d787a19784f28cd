#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/os/testing/Executar.h"
#include "platform/os/testing/Regex.h"
#include "platform/os/testing/TempStateTree.h"

namespace {

namespace fs = std::filesystem;

// The scene names the gallery lists (Qt may add notices to the output).
std::vector<std::string> cenasListadas(const std::string& texto) {
    static const std::regex nome("^[a-z0-9-]+$");
    std::vector<std::string> v;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, nome)) v.push_back(l);
    return v;
}

// Distinct colours of a sample of pixels: a blank image has one.
std::size_t cores(const QImage& img) {
    std::set<QRgb> c;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) c.insert(img.pixel(x, y));
    return c.size();
}

TEST(Galeria, RendersEverySceneInTheThreeLanguages) {
    orv::testing::TempStateTree tree;
    const auto lista = orv::testing::executarProcesso({ORV_GALLERY, "--listar"});
    ASSERT_EQ(lista.codigo, 0) << lista.saida;
    const auto cenas = cenasListadas(lista.saida);
    ASSERT_GE(cenas.size(), 5u);
    for (const char* c : {"mensagem-informacao", "mensagem-erro", "mensagem-advertencia", "mensagem-confirmacao",
                          "mensagem-todos-os-botoes"})
        EXPECT_NE(std::find(cenas.begin(), cenas.end(), c), cenas.end()) << c;

    const fs::path saida = tree.root() / "galeria";
    const auto r = orv::testing::executarProcesso({ORV_GALLERY, saida.string()});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    std::size_t arquivos = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(saida)) ++arquivos;
    EXPECT_EQ(arquivos, cenas.size() * 3);
    for (const auto& cena : cenas)
        for (const char* idioma : {"pt", "en", "es"}) {
            const fs::path png = saida / (cena + "-" + idioma + ".png");
            SCOPED_TRACE(png.string());
            QImage img;
            ASSERT_TRUE(img.load(QString::fromStdString(png.string()), "PNG"));
            EXPECT_GE(img.width(), 100);
            EXPECT_GE(img.height(), 60);
            EXPECT_LE(img.width(), 2000);
            EXPECT_GT(cores(img), 8u) << "nothing drawn";
        }
}

TEST(Galeria, OnlyTheChosenScenesAndAFailureForBadArguments) {
    orv::testing::TempStateTree tree;
    const fs::path saida = tree.root() / "uma";
    const auto r = orv::testing::executarProcesso({ORV_GALLERY, saida.string(), "--cena", "mensagem-erro"});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    std::size_t arquivos = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(saida)) ++arquivos;
    EXPECT_EQ(arquivos, 3u);
    EXPECT_EQ(orv::testing::executarProcesso({ORV_GALLERY}).codigo, 2);
    EXPECT_EQ(orv::testing::executarProcesso({ORV_GALLERY, saida.string(), "--cena", "nenhuma"}).codigo, 1);
}

}  // namespace
