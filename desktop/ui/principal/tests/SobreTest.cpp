// The about box and the version note: the versions come from the note the
// build writes into each binary (this test program and the signing server
// carry one), four zeros without it; the labels in each language.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <fstream>
#include <string>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/principal/TfrmSplash.h"
#include "desktop/ui/principal/Tfsobre.h"
#include "desktop/ui/principal/VersaoArquivo.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop::ui {
namespace {

namespace fs = std::filesystem;
namespace txt = orv::idioma;

std::string esteExecutavel() { return fs::read_symlink("/proc/self/exe").string(); }

TEST(VersaoArquivo, NotaDoProprioBinario) {
    EXPECT_EQ(textoVersaoArquivo(esteExecutavel()), ORV_VERSAO_ARQUIVO);
}

TEST(VersaoArquivo, NotaDoServidorDeAssinatura) {
    EXPECT_EQ(textoVersaoArquivo(ORV_SERVIDOR_ASSINATURA), ORV_VERSAO_ARQUIVO);
}

struct CasoSemVersao {
    const char* nome;
    std::string conteudo;  // empty: no file
};

class SemVersao : public ::testing::TestWithParam<CasoSemVersao> {};

TEST_P(SemVersao, QuatroZeros) {
    orv::testing::TempStateTree arvore;
    const fs::path arquivo = arvore.root() / "arquivo";
    if (!GetParam().conteudo.empty()) std::ofstream(arquivo, std::ios::binary) << GetParam().conteudo;
    EXPECT_FALSE(lerVersaoArquivo(arquivo).has_value());
    EXPECT_EQ(textoVersaoArquivo(arquivo), "0.0.0.0");
}

std::string elfTruncado() {
    std::ifstream in(esteExecutavel(), std::ios::binary);
    std::string s(200, '\0');
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}

// An ELF header whose section table points far past the end of the file.
std::string elfMentiroso() {
    std::string s = elfTruncado().substr(0, 64);
    s[0x28] = '\xff';
    s[0x29] = '\xff';
    s[0x2a] = '\xff';
    s[0x3c] = 10;  // ten sections
    return s;
}

INSTANTIATE_TEST_SUITE_P(Arquivos, SemVersao,
                         ::testing::Values(CasoSemVersao{"Ausente", ""}, CasoSemVersao{"Texto", "não é um binário\n"},
                                           CasoSemVersao{"ElfTruncado", elfTruncado()},
                                           CasoSemVersao{"TabelaForaDoArquivo", elfMentiroso()}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST(VersaoArquivo, BinarioSemNota) {
    // The shell is an ELF file without our note.
    if (!fs::exists("/bin/sh")) GTEST_SKIP();
    EXPECT_EQ(textoVersaoArquivo(fs::canonical("/bin/sh")), "0.0.0.0");
}

class IdiomaSobre : public ::testing::TestWithParam<int> {};

TEST_P(IdiomaSobre, Rotulos) {
    const int i = GetParam();
    txt::IdiomaAtual = i;
    orv::testing::TempStateTree arvore;
    fs::copy_file(ORV_SERVIDOR_ASSINATURA, arvore.root() / kArquivoOrvSignerCOM);
    Tfsobre sobre(arvore.root(), nullptr, esteExecutavel());
    auto rotulo = [&](const char* n) { return sobre.findChild<QLabel*>(QString::fromLatin1(n))->text(); };
    EXPECT_EQ(sobre.windowTitle(), QString::fromUtf8(txt::txtSobreOrvSigner[i]).trimmed());
    EXPECT_EQ(rotulo("lb_sobre1"), QStringLiteral("Orv Signer"));
    EXPECT_EQ(rotulo("lversao1"), QString::fromUtf8(txt::txtVersaoProduto[i]) + QStringLiteral(ORV_VERSAO_ARQUIVO));
    EXPECT_EQ(rotulo("lversao2"), QStringLiteral("OrvSignerCOM: " ORV_VERSAO_ARQUIVO));
    // The signature library is not installed here.
    EXPECT_EQ(rotulo("lversao3"), QStringLiteral("OrvSignerSig: 0.0.0.0"));
    EXPECT_TRUE(rotulo("lbPlataforma").startsWith(QStringLiteral("SO: ")));
    EXPECT_TRUE(rotulo("lbPlataforma").endsWith(QLatin1Char(')')));
    EXPECT_FALSE(rotulo("Label6").isEmpty());
    EXPECT_TRUE(rotulo("Label3").contains(QStringLiteral("href=")));
    EXPECT_EQ(sobre.findChild<QPushButton*>(QStringLiteral("bsSkinButton1"))->text(), QStringLiteral("Ok"));
    txt::IdiomaAtual = 1;
}

INSTANTIATE_TEST_SUITE_P(Idiomas, IdiomaSobre, ::testing::Values(1, 2, 3));


// The product picture as drawn on screen: the white page and the green seal
// of the icon both appear inside `area` of the window's own rendering (no
// image plugin is needed for it).
void esperarImagemProduto(QWidget& janela, const QRect& area) {
    const QImage tela = janela.grab().toImage();
    ASSERT_FALSE(tela.isNull());
    const qreal escala = tela.devicePixelRatio();
    int brancos = 0, verdes = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = tela.pixelColor(qRound(x * escala), qRound(y * escala));
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) ++brancos;
            if (qAbs(c.red() - 0x2e) < 24 && qAbs(c.green() - 0x9d) < 24 && qAbs(c.blue() - 0x5b) < 24) ++verdes;
        }
    const int total = area.width() * area.height();
    EXPECT_GT(brancos, total / 8) << "the page of the picture";
    EXPECT_GT(verdes, total / 40) << "the seal of the picture";
}

TEST(ImagemProduto, SobreMostraAImagem) {
    orv::testing::TempStateTree arvore;
    Tfsobre sobre(arvore.root(), nullptr, esteExecutavel());
    sobre.show();
    auto* imagem = sobre.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(imagem, nullptr);
    ASSERT_FALSE(imagem->pixmap().isNull());
    EXPECT_EQ(imagem->pixmap().deviceIndependentSize().toSize(), QSize(96, 96));
    const QRect r = imagem->geometry();
    // The label keeps the picture at its top, centred across.
    esperarImagemProduto(sobre, QRect(r.center().x() - 48, r.top(), 96, 96) & sobre.rect());
}

TEST(ImagemProduto, SplashMostraAImagem) {
    TfrmSplash splash;
    splash.resize(560, 249);
    splash.show();
    esperarImagemProduto(splash, QRect(splash.width() - 72 - 28, 24, 72, 72));
}

}  // namespace
}  // namespace orv::desktop::ui
