// The viewer module through the COM runtime (printing, the native image the
// imaging control frees), the text decoding, the private copies and the
// LibreOffice converter run against a stand-in program.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPdfWriter>

#include <poppler-qt6.h>
#include <sys/stat.h>

#include <fstream>

#include "AmbienteDocumento.h"
#include "DocumentosTeste.h"
#include "ServicosTeste.h"
#include "desktop/ui/documento/ConversorOffice.h"
#include "desktop/ui/documento/CopiaPrivada.h"
#include "desktop/ui/documento/TTFrmDocTxt.h"
#include "desktop/ui/documento/TfDocumentoGenerico.h"
#include "desktop/ui/documento/imaging/IVisualizadorImagem.h"
#include "platform/com/Bstr.h"
#include "platform/com/Runtime.h"
#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"

namespace orv::desktop::ui::testes {
namespace {

namespace img = orv::imaging;

// Drives a three-page PDF through the generic viewer. The page callback reports 1 on display, 2
// after proximaPagina and 3 after irParaPagina(3). irParaPagina(9) is past the last page and must
// leave the current page at 3.
TEST(Visualizador, PrintsEveryPageAndFreesItsNativeImage) {
    AmbienteDocumento ambiente;
    escreverPdf(ambiente.pasta() / "tres.pdf", 3);
    ServicosTeste s;
    TfDocumentoGenerico v(s.servicos);
    // Without the imaging control there is nothing for the rest of the test to drive, so it stops
    // here rather than failing on every later check.
    ASSERT_TRUE(v.controleDisponivel());
    v.setArquivo(QString::fromStdString((ambiente.pasta() / "tres.pdf").string()));
    int paginaVista = 0;
    // Set before exibirDocumento so that the page change made by displaying the document is seen
    // as page 1.
    v.aoMudarPagina = [&](int p) { paginaVista = p; };
    v.exibirDocumento();
    ASSERT_TRUE(v.documentoExibido());
    EXPECT_EQ(paginaVista, 1);
    v.proximaPagina();
    EXPECT_EQ(paginaVista, 2);
    v.irParaPagina(3);
    EXPECT_EQ(paginaVista, 3);
    v.irParaPagina(9);
    EXPECT_EQ(v.getPaginaAtual(), 3);

    const QString saida = QString::fromStdString((ambiente.pasta() / "impresso.pdf").string());
    {
        // The writer lives in its own scope so that its destructor finishes the PDF file before
        // Poppler loads it back below.
        QPdfWriter w(saida);
        // imprimir returns the number of pages it printed, and all three pages must reach the
        // writer. Reading the output back with Poppler checks that the three pages were really
        // written, not only counted.
        EXPECT_EQ(v.imprimir(w), 3);
    }
    auto doc = Poppler::Document::load(saida);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->numPages(), 3);

    // Closing the document resets the viewer to no document and zero pages.
    v.fecharDocumento();
    EXPECT_FALSE(v.documentoExibido());
    EXPECT_EQ(v.getNumeroPaginas(), 0);
}

// Creates the viewer and image objects through the COM runtime by ProgID and shows a PNG in the
// viewer. It then closes the native image twice: the first close returns 0 and the second returns
// 1, because that id is no longer open.
TEST(Visualizador, ImagingControlFreesOnlyOpenImages) {
    AmbienteDocumento ambiente;
    escreverImagem(ambiente.pasta() / "a.png", "png", 10, 10, Qt::red);
    orv::com::ComPtr<img::IVisualizador> viewer;
    orv::com::ComPtr<img::IImagem> imagem;
    ASSERT_EQ(orv::com::createInstance(img::kProgIdVisualizador, viewer), orv::com::S_OK);
    ASSERT_EQ(orv::com::createInstance(img::kProgIdImagem, imagem), orv::com::S_OK);
    // Starts at -1 so that a DisplayFromFile that never writes its result fails the assertion,
    // instead of passing by chance.
    orv::com::INT r = -1;
    const orv::com::Bstr caminho((ambiente.pasta() / "a.png").string());
    viewer->DisplayFromFile(caminho.get(), &r);
    ASSERT_EQ(r, img::ExibicaoOk);
    orv::com::INT id = 0;
    viewer->GetNativeImageID(&id);
    // A nonzero id means the display left a native image open for the imaging object to close.
    EXPECT_NE(id, 0);
    imagem->CloseNativeImage(id, &r);
    EXPECT_EQ(r, 0);
    imagem->CloseNativeImage(id, &r);
    EXPECT_EQ(r, 1);
}

// One decoding case: the name that becomes the test's suffix and its printed form, the raw bytes,
// and the expected text.
struct CasoTexto {
    const char* nome;
    QByteArray bytes;
    QString esperado;
};

// Makes gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CasoTexto& c, std::ostream* os) { *os << c.nome; }

class DecodificacaoTexto : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(DecodificacaoTexto, Utf8ElseLatin1) { EXPECT_EQ(decodificarTexto(GetParam().bytes), GetParam().esperado); }

// The final lambda names each instantiation after `nome`. The truncated case's expected value is
// built with fromLatin1, so an incomplete UTF-8 sequence must fall back to Latin-1. Empty input
// must give a null QString.
INSTANTIATE_TEST_SUITE_P(
    Textos, DecodificacaoTexto,
    ::testing::Values(CasoTexto{"Utf8", QByteArray("a\xc3\xa7\xc3\xa3o"), QStringLiteral("ação")},
                      CasoTexto{"Utf8ComBom", QByteArray("\xef\xbb\xbf" "abc"), QStringLiteral("abc")},
                      CasoTexto{"Latin1", QByteArray("a\xe7\xe3o"), QStringLiteral("ação")},
                      CasoTexto{"Utf8Truncado", QByteArray("a\xc3"), QString::fromLatin1("a\xc3")},
                      CasoTexto{"Vazio", QByteArray(), QString()}),
    [](const auto& i) { return std::string(i.param.nome); });

// A 5000-character file with no line break must display with its text intact. The .xml file loaded
// afterwards into the same viewer is reported as not displayed.
TEST(Texto, NoLineBreakFillsOneLineAndOtherTypesShowThePanel) {
    orv::testing::TempStateTree arvore;
    const fs::path pasta = arvore.root() / "d";
    fs::create_directories(pasta);
    escreverBytes(pasta / "LINHA.TXT", std::string(5000, 'x'));
    escreverBytes(pasta / "dados.xml", "<a/>");
    ServicosTeste s;
    TTFrmDocTxt v(s.servicos);
    v.carregar(QString::fromStdString((pasta / "LINHA.TXT").string()));
    EXPECT_TRUE(v.documentoExibido());
    EXPECT_EQ(v.texto(), QString(5000, QLatin1Char('x')));
    v.carregar(QString::fromStdString((pasta / "dados.xml").string()));
    EXPECT_FALSE(v.documentoExibido());
}

TEST(CopiaPrivada, EachCopyInANewFolderOnlyTheUserReads) {
    orv::testing::TempStateTree arvore;
    const fs::path doc = arvore.root() / "contrato.pdf";
    escreverBytes(doc, "%PDF-1.4 conteudo");
    const auto a = criarCopiaPrivada(QString::fromStdString(doc.string()));
    const auto b = criarCopiaPrivada(QString::fromStdString(doc.string()));
    const auto entregue = criarCopiaEntregue(QString::fromStdString(doc.string()));
    ASSERT_TRUE(a && b && entregue);
    // Two copies of the same file must get different paths, since each copy goes into a new
    // folder.
    EXPECT_NE(*a, *b);
    for (const QString& c : {*a, *b, *entregue}) {
        const fs::path p = c.toStdString();
        EXPECT_EQ(p.filename(), "contrato.pdf");
        // The program's own copies go with it; the handed-over one stays.
        EXPECT_EQ(p.parent_path().parent_path(),
                  c == *entregue ? orv::os::handedOverTempDir() : orv::os::privateTempDir());
        // stat is called on the copy's folder, not on the file, because the folder's mode is what
        // keeps other users out.
        struct stat st {};
        ASSERT_EQ(::stat(p.parent_path().c_str(), &st), 0);
        // Masking with 0777 drops the file-type bits, so only the permission bits are compared
        // against owner-only rwx.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::ifstream in(p);
        std::string conteudo((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(conteudo, "%PDF-1.4 conteudo");
    }
    // Only regular files are copied.
    EXPECT_FALSE(criarCopiaPrivada(QString::fromStdString(arvore.root().string())));
    // A path that does not exist gives no copy of either kind.
    EXPECT_FALSE(criarCopiaPrivada(QStringLiteral("/nao/existe.pdf")));
    EXPECT_FALSE(criarCopiaEntregue(QStringLiteral("/nao/existe.pdf")));
    // Removing the private temp folders must take the private copies with them and leave the
    // handed-over copy in place.
    orv::os::removePrivateTempDirs();
    EXPECT_FALSE(fs::exists(a->toStdString()));
    EXPECT_TRUE(fs::exists(entregue->toStdString()));
}

// A stand-in for soffice: records its arguments and writes the PDF where
// LibreOffice would, or sleeps past the time-out.
fs::path programaFalso(const fs::path& pasta, bool demorar) {
    // The script writes each argument on its own line to argumentos.txt. When `demorar` is set, it
    // execs a 30-second sleep and never reaches the copy. Otherwise it takes the last argument as
    // the source, and the argument after --outdir as the output folder. It strips the extension
    // and copies modelo.pdf to that folder as <base>.pdf.
    const fs::path p = pasta / (demorar ? "soffice-lento" : "soffice");
    std::ofstream(p) << "#!/bin/sh\n"
                     << "printf '%s\\n' \"$@\" > \"" << (pasta / "argumentos.txt").string() << "\"\n"
                     << (demorar ? "exec sleep 30\n" : "")
                     << "for a; do ultimo=$a; done\n"
                     << "saida=''; pega=0\n"
                     << "for a; do if [ $pega = 1 ]; then saida=$a; pega=0; fi; [ \"$a\" = --outdir ] && pega=1; done\n"
                     << "base=$(basename \"$ultimo\"); base=${base%.*}\n"
                     << "cp \"" << (pasta / "modelo.pdf").string() << "\" \"$saida/$base.pdf\"\n";
    // The execute permission lets the converter run the script directly by its path.
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

// The converter's folder: the PDF the fake program copies (`paginas` pages)
// and the document to convert.
fs::path pastaConversao(const orv::testing::TempStateTree& arvore, int paginas, const std::string& documento) {
    const fs::path pasta = arvore.root() / "lo";
    fs::create_directories(pasta);
    escreverPdf(pasta / "modelo.pdf", paginas);
    // The script never reads the document, so two placeholder bytes are enough.
    escreverBytes(pasta / documento, "PK");
    return pasta;
}

TEST(ConversorLibreOffice, ArgumentVectorPrivateProfileAndPdfBesideTheCopy) {
    orv::testing::TempStateTree arvore;
    // The space and the non-ASCII letter in the name check that each argument arrives whole, as
    // its own line in argumentos.txt.
    const fs::path pasta = pastaConversao(arvore, 2, "carta com espaço.docx");
    ConversorLibreOffice conversor(programaFalso(pasta, false).string());
    const auto pdf = conversor.converterParaPdf(QString::fromStdString((pasta / "carta com espaço.docx").string()),
                                                QString::fromStdString(pasta.string()));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->toStdString(), (pasta / "carta com espaço.pdf").string());
    std::ifstream in(pasta / "argumentos.txt");
    std::vector<std::string> args;
    for (std::string l; std::getline(in, l);) args.push_back(l);
    // Exactly ten arguments are expected, though only indexes 0, 1, 6, 8 and 9 are checked by
    // value.
    ASSERT_EQ(args.size(), 10u);
    const std::string perfil = "-env:UserInstallation=file://" + (orv::os::privateTempDir() / "lo-perfil-").string();
    // rfind with position 0 is a prefix test: the profile URL must start under the private temp
    // folder with the lo-perfil- prefix, followed by whatever suffix the converter adds.
    EXPECT_EQ(args[0].rfind(perfil, 0), 0u) << args[0];
    EXPECT_EQ(args[1], "--headless");
    EXPECT_EQ(args[6], "pdf");
    EXPECT_EQ(args[8], pasta.string());
    EXPECT_EQ(args[9], (pasta / "carta com espaço.docx").string());
    // The profile folder is gone once the conversion ended.
    for (const auto& e : fs::directory_iterator(orv::os::privateTempDir()))
        EXPECT_EQ(e.path().filename().string().rfind("lo-perfil-", 0), std::string::npos);
}

TEST(ConversorLibreOffice, TimeOutGivesNoPdf) {
    orv::testing::TempStateTree arvore;
    const fs::path pasta = pastaConversao(arvore, 1, "x.docx");
    // A 500 ms time-out is set against the script's 30-second sleep.
    ConversorLibreOffice conversor(programaFalso(pasta, true).string(), std::chrono::milliseconds(500));
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(conversor.converterParaPdf(QString::fromStdString((pasta / "x.docx").string()),
                                            QString::fromStdString(pasta.string())));
    // The ten-second bound shows that the converter returned at its time-out instead of waiting
    // for the sleep to end.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
}

}  // namespace
}  // namespace orv::desktop::ui::testes
