// The formats shown through another program's conversion when that program
// is missing or misbehaves, the EMF through the Office converter, and "open
// with" when the desktop has no program for the type: the chooser scripted
// to pick a program, to pick another program file, and to cancel.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>

#include <mutex>

#include "AmbienteDocumento.h"
#include "DocumentosTeste.h"
#include "ServicosTeste.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/documento/ConversorImagem.h"
#include "desktop/ui/documento/PainelArquivo.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "desktop/ui/documento/TfDocumentoGenerico.h"
#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"
#include "platform/ui/Tarefa.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::idioma;
using orv::ui::mrNo;
using orv::ui::mrYes;
using orv::ui::ProgramaEscolhido;

// Opens `arquivo` in a viewer and waits for a conversion to end.
void exibirEsperando(TfDocumentoGenerico& v, const fs::path& arquivo) {
    // Sets the path before asking for the display; when the format needs a conversion,
    // exibirDocumento returns with carregando() true and the result arrives later through
    // documentoCarregado.
    v.setArquivo(QString::fromStdString(arquivo.string()));
    v.exibirDocumento();
    // Waits only while a conversion runs; the ASSERT below ends just this helper, so callers go on
    // to check the panel even after a timeout.
    if (v.carregando()) {
        QSignalSpy carregado(&v, &Visualizador::documentoCarregado);
        ASSERT_TRUE(carregado.wait(60000));
    }
}

// One format with no program to convert it: the file written in the test folder, the package the
// panel must name, and the language set before opening.
struct CasoSemFerramenta {
    const char* arquivo;
    const char* pacote;
    int idioma;
};

class SemFerramenta : public ::testing::TestWithParam<CasoSemFerramenta> {};

TEST_P(SemFerramenta, ThePanelNamesThePackageInTheLanguage) {
    const auto& c = GetParam();
    IdiomaAtual = c.idioma;
    AmbienteDocumento ambiente;
    escreverPcx(ambiente.pasta() / "pintura.pcx", 30, 20, Qt::red);
    escreverWmf(ambiente.pasta() / "clipart.wmf");
    escreverBytes(ambiente.pasta() / "desenho.emf", std::string("\x01\x00\x00\x00 EMF", 9));
    ServicosTeste s;
    // No netpbm, no libwmf, no LibreOffice.
    s.servicos.conversorImagem = std::make_shared<ConversorImagemExterno>(ConversorImagemExterno::Programas{});
    TfDocumentoGenerico v(s.servicos);
    exibirEsperando(v, ambiente.pasta() / c.arquivo);
    // Nothing is shown; the reason is read from the viewer's file panel.
    EXPECT_FALSE(v.documentoExibido());
    // The format is named by the upper-case suffix, e.g. "clipart.wmf" gives "WMF", which fills
    // the template's first argument and the package its second.
    const QString ext = QFileInfo(QString::fromLatin1(c.arquivo)).suffix().toUpper();
    EXPECT_EQ(v.painelArquivo()->motivo(), t(txtInstalarPacoteFormato).arg(ext, QString::fromLatin1(c.pacote)));
    // Checked apart from the full text because both sides above come from the same template, so a
    // template that dropped the package would still pass there.
    EXPECT_TRUE(v.painelArquivo()->motivo().contains(QString::fromLatin1(c.pacote)));
    // The message follows a change of language.
    IdiomaAtual = c.idioma == 1 ? 2 : 1;
    // mudeIdioma must rebuild the reason from the stored format and package; the expected text is
    // made again from the new language.
    v.mudeIdioma();
    EXPECT_EQ(v.painelArquivo()->motivo(), t(txtInstalarPacoteFormato).arg(ext, QString::fromLatin1(c.pacote)));
    // IdiomaAtual is global, so it is set back to 1 before the next test runs.
    IdiomaAtual = 1;
    // A missing tool is shown in the panel, not as a message box.
    EXPECT_TRUE(s.caixa.chamadas.empty());
}

INSTANTIATE_TEST_SUITE_P(Formatos, SemFerramenta,
                         ::testing::Values(CasoSemFerramenta{"pintura.pcx", "netpbm", 1},
                                           CasoSemFerramenta{"clipart.wmf", "libwmf-bin", 2},
                                           CasoSemFerramenta{"desenho.emf", "libreoffice-draw-nogui", 3}));

TEST(Conversao, ADecodedPictureOverTheCapIsRefusedAsUnreadable) {
    IdiomaAtual = 1;
    AmbienteDocumento ambiente;
    escreverPcx(ambiente.pasta() / "grande.pcx", 400, 300, Qt::green);
    ServicosTeste s;
    ConversorImagemExterno::Programas p;
    // With pcxtoppm given, the conversion itself can run; the limit is the third constructor
    // argument, 100 << 10 = 102400 bytes, against the 360000 the picture decodes to.
    p.pcxtoppm = "pcxtoppm";
    // 400 x 300 x 3 bytes do not fit in 100 kB.
    s.servicos.conversorImagem =
        std::make_shared<ConversorImagemExterno>(p, std::chrono::seconds(30), std::size_t(100) << 10);
    TfDocumentoGenerico v(s.servicos);
    exibirEsperando(v, ambiente.pasta() / "grande.pcx");
    EXPECT_FALSE(v.documentoExibido());
    // Going over the limit is reported like a damaged file, not as a missing package.
    EXPECT_EQ(v.painelArquivo()->motivo(), t(txtDocumentoIlegivel));
}

TEST(Conversao, DamagedPcxIsUnreadable) {
    IdiomaAtual = 1;
    AmbienteDocumento ambiente;
    // Text under a .pcx name, with the converter ServicosTeste sets up by default; it must end as
    // unreadable rather than as a missing package.
    escreverBytes(ambiente.pasta() / "lixo.pcx", "isto nao e um PCX");
    ServicosTeste s;
    TfDocumentoGenerico v(s.servicos);
    exibirEsperando(v, ambiente.pasta() / "lixo.pcx");
    EXPECT_FALSE(v.documentoExibido());
    EXPECT_EQ(v.painelArquivo()->motivo(), t(txtDocumentoIlegivel));
}

// LibreOffice's stand-in for an EMF: a PDF of three pages where the real
// one would write it. Called on the conversion's thread.
class OfficeDeTeste final : public ConversorOffice {
public:
    // modelo_ is the PDF copied for every call; it must exist before the conversion starts.
    explicit OfficeDeTeste(fs::path modelo) : modelo_(std::move(modelo)) {}
    std::optional<QString> converterParaPdf(const QString& origem, const QString& pastaSaida) override {
        // The lock guards origens, which is written on the conversion's thread; the test reads it
        // only after documentoCarregado.
        std::lock_guard l(m_);
        origens.push_back(origem);
        // The output keeps the source's base name, so "desenho.emf" becomes "desenho.pdf" inside
        // pastaSaida.
        const fs::path pdf = fs::path(pastaSaida.toStdString()) / (QFileInfo(origem).completeBaseName().toStdString() + ".pdf");
        // With default options copy_file throws if the target exists, so a second conversion of
        // the same name into the same folder would fail.
        fs::copy_file(modelo_, pdf);
        return QString::fromStdString(pdf.string());
    }
    std::vector<QString> origens;

private:
    std::mutex m_;
    fs::path modelo_;
};

TEST(Conversao, EmfGoesThroughTheOfficeConverterIntoAPrivateFolder) {
    IdiomaAtual = 1;
    AmbienteDocumento ambiente;
    escreverPdf(ambiente.pasta() / "modelo.pdf", 3);
    escreverBytes(ambiente.pasta() / "desenho.emf", std::string("\x01\x00\x00\x00 EMF", 9));
    ServicosTeste s;
    auto office = std::make_shared<OfficeDeTeste>(ambiente.pasta() / "modelo.pdf");
    ConversorImagemExterno::Programas p;
    p.office = office;
    s.servicos.conversorImagem = std::make_shared<ConversorImagemExterno>(p);

    JanelaPrincipalFalsa janela;
    TfDocumento aba(janela, s.servicos, {});
    aba.resize(900, 700);
    // abrirArquivo returns 1 when the tab accepts the file; the EMF is then converted in the
    // background.
    ASSERT_EQ(aba.abrirArquivo(QString::fromStdString((ambiente.pasta() / "desenho.emf").string())), 1);
    aba.atualizarPaginas();
    auto* v = static_cast<TfDocumentoGenerico*>(aba.visualizador());
    ASSERT_TRUE(v->carregando());
    // Meanwhile the busy page says what happens and the toolbar waits.
    auto* lbl = v->findChild<QLabel*>(QStringLiteral("lblConvertendo"));
    ASSERT_NE(lbl, nullptr);
    EXPECT_EQ(lbl->text(), t(txtConvertendoDocumento));
    EXPECT_FALSE(aba.findChild<QWidget*>(QStringLiteral("bsPanelPagina"))->isEnabled());
    QSignalSpy carregado(v, &Visualizador::documentoCarregado);
    ASSERT_TRUE(carregado.wait(60000));

    EXPECT_TRUE(v->documentoExibido());
    EXPECT_EQ(v->getNumeroPaginas(), 3);
    EXPECT_EQ(aba.findChild<QLabel*>(QStringLiteral("lbTotalPag"))->text(), QStringLiteral("3"));
    EXPECT_TRUE(aba.findChild<QWidget*>(QStringLiteral("bsPanelPagina"))->isEnabled());
    ASSERT_EQ(office->origens.size(), 1u);
    EXPECT_EQ(office->origens[0].toStdString(), (ambiente.pasta() / "desenho.emf").string());
    // The PDF is written in the private temporary folder, not beside the document.
    const fs::path pdf = v->arquivoExibido().toStdString();
    // Two parent_path steps: the PDF sits in a subfolder of privateTempDir, not directly in it.
    EXPECT_EQ(pdf.parent_path().parent_path(), orv::os::privateTempDir());
    EXPECT_FALSE(fs::exists(ambiente.pasta() / "desenho.pdf"));
}

TEST(Conversao, ClosingDuringAConversionDropsItsResult) {
    IdiomaAtual = 1;
    AmbienteDocumento ambiente;
    escreverPcx(ambiente.pasta() / "pintura.pcx", 30, 20, Qt::red);
    ServicosTeste s;
    {
        // The viewer goes out of scope with its conversion still running.
        TfDocumentoGenerico v(s.servicos);
        v.setArquivo(QString::fromStdString((ambiente.pasta() / "pintura.pcx").string()));
        v.exibirDocumento();
        EXPECT_TRUE(v.carregando());
    }
    // Waits for the background task to end after its viewer is gone, so the task finishes with no
    // viewer left to receive its result.
    orv::ui::aguardarTarefasPendentes();
}

// ---- "Open with" ----------------------------------------------------------

class AbrirCom : public ::testing::Test {
protected:
    void SetUp() override {
        IdiomaAtual = 1;
        escreverPdf(ambiente.pasta() / "contrato.pdf", 1);
    }
    QString caminho(const char* nome) const { return QString::fromStdString((ambiente.pasta() / nome).string()); }
    // Opens the tab on `nome` and presses its "open" button, answering Yes.
    void abrir(const char* nome) {
        aba = std::make_unique<TfDocumento>(janela, s.servicos, TfDocumento::AbrirDetalhes{});
        aba->abrirArquivo(caminho(nome));
        // Yes to the question; OK to an error box, when one comes.
        s.caixa.responder({mrYes, orv::ui::mrOk});
        aba->abrirEmProgramaAssociado();
    }
    AmbienteDocumento ambiente;
    ServicosTeste s;
    JanelaPrincipalFalsa janela;
    std::unique_ptr<TfDocumento> aba;
};

TEST_F(AbrirCom, AnAssociatedProgramOpensWithoutTheChooser) {
    abrir("contrato.pdf");
    EXPECT_EQ(s.abertos.size(), 1u);
    EXPECT_TRUE(s.escolha.pedidos.empty());
    ASSERT_FALSE(s.tiposPedidos.empty());
    // The type looked up for the file is application/pdf.
    EXPECT_EQ(s.tiposPedidos[0].front(), "application/pdf");
}

TEST_F(AbrirCom, NoProgramForTheTypeOffersTheChooserAndRunsTheProgramFilePicked) {
    // With programas cleared no program is associated with the type, so the chooser is offered
    // with an empty list.
    s.programas.clear();
    // An empty first field and a path in the second stand for picking a program file rather than a
    // listed program.
    s.escolha.respostas.push_back(ProgramaEscolhido{{}, QStringLiteral("/usr/bin/visualizador de pdf")});
    abrir("contrato.pdf");
    EXPECT_TRUE(s.abertos.empty());
    ASSERT_EQ(s.escolha.pedidos.size(), 1u);
    const auto& pedido = s.escolha.pedidos[0];
    EXPECT_EQ(pedido.arquivo, QStringLiteral("contrato.pdf"));
    EXPECT_TRUE(pedido.programas.empty());
    EXPECT_EQ(pedido.textos.titulo, t(txtAbrirCom));
    EXPECT_EQ(pedido.textos.outro, t(txtOutroPrograma));
    ASSERT_EQ(s.iniciados.size(), 1u);
    ASSERT_EQ(s.iniciados[0].size(), 2u);
    EXPECT_EQ(s.iniciados[0][0], "/usr/bin/visualizador de pdf");
    const fs::path copia = s.iniciados[0][1];
    EXPECT_EQ(copia.filename(), "contrato.pdf");
    // Handed to another program: kept after the program ends.
    EXPECT_EQ(copia.parent_path().parent_path(), orv::os::handedOverTempDir());
    // Only the question was shown: no error.
    EXPECT_EQ(s.caixa.chamadas.size(), 1u);
}

TEST_F(AbrirCom, WhenTheDesktopCannotOpenItTheDeclaredProgramIsChosenAndItsExecExpanded) {
    // The default association fails, so the chooser is offered with the program ServicosTeste
    // declares for the type.
    s.servicos.abrirAssociado = [](const std::string&) { return false; };  // no xdg-open
    s.escolha.respostas.push_back(ProgramaEscolhido{QStringLiteral("visualizador.desktop"), {}});
    // Quotes, a semicolon and $(x) in the name: they must reach the program as part of one
    // argument.
    escreverPdf(ambiente.pasta() / "nome com \"aspas\"; $(x).pdf", 1);
    abrir("nome com \"aspas\"; $(x).pdf");
    ASSERT_EQ(s.escolha.pedidos.size(), 1u);
    ASSERT_EQ(s.escolha.pedidos[0].programas.size(), 1u);
    EXPECT_EQ(s.escolha.pedidos[0].programas[0].nome, QStringLiteral("Visualizador"));
    ASSERT_EQ(s.iniciados.size(), 1u);
    ASSERT_EQ(s.iniciados[0].size(), 3u);
    EXPECT_EQ(s.iniciados[0][0], "visualizador");
    EXPECT_EQ(s.iniciados[0][1], "--arquivo");
    EXPECT_EQ(fs::path(s.iniciados[0][2]).filename(), "nome com \"aspas\"; $(x).pdf");
    EXPECT_EQ(s.caixa.chamadas.size(), 1u);
}

TEST_F(AbrirCom, CancellingTheChooserSaysNothing) {
    s.programas.clear();
    abrir("contrato.pdf");  // the script has no answer: cancelled
    EXPECT_EQ(s.escolha.pedidos.size(), 1u);
    // Nothing started and only the question box: cancelling shows no error.
    EXPECT_TRUE(s.iniciados.empty());
    EXPECT_EQ(s.caixa.chamadas.size(), 1u);
}

TEST_F(AbrirCom, AProgramThatDoesNotStartIsAnError) {
    s.programas.clear();
    // The picked program fails to start, which leads to the error box after the question.
    s.servicos.iniciarPrograma = [](const std::vector<std::string>&) { return false; };
    s.escolha.respostas.push_back(ProgramaEscolhido{{}, QStringLiteral("/nao/existe")});
    abrir("contrato.pdf");
    ASSERT_EQ(s.caixa.chamadas.size(), 2u);
    EXPECT_EQ(s.caixa.chamadas[1].mensagem, t(txtErroAbrirArquivo));
}

TEST_F(AbrirCom, AnExecutableTypeIsNeverOfferedToAnyProgram) {
    s.programas.clear();
    escreverBytes(ambiente.pasta() / "instalar.sh", "echo oi\n");
    // A shell script: neither the association nor the chooser is tried, and an error box follows
    // the question.
    abrir("instalar.sh");
    EXPECT_TRUE(s.escolha.pedidos.empty());
    EXPECT_TRUE(s.abertos.empty());
    ASSERT_EQ(s.caixa.chamadas.size(), 2u);
    EXPECT_EQ(s.caixa.chamadas[1].mensagem, t(txtErroAbrirArquivo));
}

TEST_F(AbrirCom, TheFilePanelOffersTheChooserToo) {
    s.programas.clear();
    s.escolha.respostas.push_back(ProgramaEscolhido{{}, QStringLiteral("/usr/bin/impress")});
    escreverBytes(ambiente.pasta() / "slides.pptx", "PK\x03\x04 apresentação");
    PainelArquivo painel(s.servicos);
    painel.setArquivo(caminho("slides.pptx"));
    // Three answers for two presses: No to the first question; Yes, then OK, to the second.
    s.caixa.responder({mrNo, mrYes, orv::ui::mrOk});
    painel.abrirEmProgramaAssociado();  // No: nothing
    EXPECT_TRUE(s.escolha.pedidos.empty());
    painel.abrirEmProgramaAssociado();
    ASSERT_EQ(s.iniciados.size(), 1u);
    EXPECT_EQ(fs::path(s.iniciados[0][1]).filename(), "slides.pptx");
    // Only the two questions were shown; the start succeeded, so no error box followed.
    EXPECT_EQ(s.caixa.chamadas.size(), 2u);
}

}  // namespace
}  // namespace orv::desktop::ui::testes
