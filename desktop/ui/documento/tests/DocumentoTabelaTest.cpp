// One table of documents opened in a document tab offscreen: a PDF of three
// pages, PNG, JPEG, a TIFF of three pages, text in UTF-8 and in Latin-1, a
// Word file through the fake converter, a damaged PDF, an empty file, a PCX
// (netpbm) and a WMF (libwmf) converted off the screen thread, and an EMF
// without LibreOffice; each also inside a .p7s signed by the real signing
// server, verified by the panel, whose state is read right after opening.
// Every case is paged (next, "go to page n"), zoomed and rotated.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "AmbienteDocumento.h"
#include "DocumentosTeste.h"
#include "ServicosTeste.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/documento/PainelArquivo.h"
#include "desktop/ui/documento/TTFrmDocTxt.h"
#include "desktop/ui/documento/TfAssinante.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "desktop/ui/documento/TfDocumentoGenerico.h"
#include "desktop/ui/documento/TfDocumentoOffice.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::idioma;


// Every document of the table, made in `pasta`.
void prepararDocumentos(const fs::path& pasta) {
    escreverPdf(pasta / "contrato.pdf", 3);
    escreverImagem(pasta / "foto.png", "png", 320, 200, Qt::cyan);
    escreverImagem(pasta / "foto.jpg", "jpg", 300, 400, Qt::yellow);
    escreverTiff(pasta / "digitalizado.tif", {Qt::red, Qt::green, Qt::blue}, 60, 80);
    escreverBytes(pasta / "nota-utf8.txt", textoAcentuado().toStdString());
    const QByteArray latin1 = textoAcentuado().toLatin1();
    escreverBytes(pasta / "nota-latin1.txt", std::string(latin1.constData(), latin1.size()));
    escreverBytes(pasta / "proposta.docx", "PK\x03\x04 documento do Word de teste");
    escreverBytes(pasta / "danificado.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> lixo sem fim\n");
    escreverBytes(pasta / "vazio.pdf", "");
    // The raw PNM variants as Qt writes them (P6, P5, P4) under the
    // extensions the original control listed.
    escreverImagem(pasta / "bruto.rppm", "ppm", 120, 90, Qt::red);
    escreverImagem(pasta / "bruto.rpgm", "pgm", 100, 70, Qt::gray);
    escreverImagem(pasta / "bruto.rpbm", "pbm", 64, 48, Qt::black);
    // A 4 x 2 bitmap compressed with RLE8: two runs of four pixels, red then blue.
    static constexpr unsigned char kRle[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,                      // file header
        40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 1, 0, 0, 0, 8, 0, 0, 0,  // info header: BI_RLE8
        0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 255, 0, 255, 0, 0, 0,  // palette: red, blue
        4, 0, 0, 0, 4, 1, 0, 1};     // 4 x index 0, end of line, 4 x index 1, end of bitmap
    escreverBytes(pasta / "comprimido.rle", std::string(reinterpret_cast<const char*>(kRle), sizeof kRle));
    static constexpr char kEmf[] = "\x01\x00\x00\x00\x6c\x00\x00\x00 EMF de teste";
    escreverBytes(pasta / "desenho.emf", std::string(kEmf, sizeof kEmf - 1));
    escreverPcx(pasta / "pintura.pcx", 150, 100, Qt::blue);
    escreverWmf(pasta / "clipart.wmf");
}

enum class Exibe { Documento, Painel };

struct Caso {
    const char* nome;
    const char* arquivo;
    int tipo;
    Exibe exibe;
    int paginas;           // 0 when the document is not shown
    const char* motivo;    // what the file panel says (start of the text), "" none
    int larguraGirada;     // the page's width after a turn, at 100 %: 0 to skip
};

const Caso kCasos[] = {
    {"PdfTresPaginas", "contrato.pdf", TfDocumento::Imagem, Exibe::Documento, 3, "", 0},
    {"Png", "foto.png", TfDocumento::Imagem, Exibe::Documento, 1, "", 200},
    {"Jpeg", "foto.jpg", TfDocumento::Imagem, Exibe::Documento, 1, "", 400},
    {"TiffTresPaginas", "digitalizado.tif", TfDocumento::Imagem, Exibe::Documento, 3, "", 80},
    {"TextoUtf8", "nota-utf8.txt", TfDocumento::Texto, Exibe::Documento, 0, "", 0},
    {"TextoLatin1", "nota-latin1.txt", TfDocumento::Texto, Exibe::Documento, 0, "", 0},
    {"WordConvertido", "proposta.docx", TfDocumento::Office, Exibe::Documento, 2, "", 0},
    {"PdfDanificado", "danificado.pdf", TfDocumento::Imagem, Exibe::Painel, 0, "txtDocumentoIlegivel", 0},
    {"ArquivoVazio", "vazio.pdf", TfDocumento::Imagem, Exibe::Painel, 0, "txtDocumentoVazio", 0},
    {"PpmBruto", "bruto.rppm", TfDocumento::Imagem, Exibe::Documento, 1, "", 90},
    {"PgmBruto", "bruto.rpgm", TfDocumento::Imagem, Exibe::Documento, 1, "", 70},
    {"PbmBruto", "bruto.rpbm", TfDocumento::Imagem, Exibe::Documento, 1, "", 48},
    {"BmpRle", "comprimido.rle", TfDocumento::Imagem, Exibe::Documento, 1, "", 0},
    // Converted: PCX as it is (150 x 100), WMF drawn 1600 wide (its frame is 2 : 1).
    {"Pcx", "pintura.pcx", TfDocumento::Imagem, Exibe::Documento, 1, "", 100},
    {"Wmf", "clipart.wmf", TfDocumento::Imagem, Exibe::Documento, 1, "", 800},
    {"EmfSemLibreOffice", "desenho.emf", TfDocumento::Imagem, Exibe::Painel, 0, "txtInstalarPacoteFormato", 0},
};

QString motivoEsperado(const Caso& c) {
    const std::string m = c.motivo;
    if (m == "txtDocumentoIlegivel") return t(txtDocumentoIlegivel);
    if (m == "txtDocumentoVazio") return t(txtDocumentoVazio);
    if (m == "txtInstalarPacoteFormato")
        return t(txtInstalarPacoteFormato).arg(QStringLiteral("EMF"), QStringLiteral("libreoffice-draw-nogui"));
    return {};
}

struct Parametro {
    Caso caso;
    bool assinado;
};

void PrintTo(const Parametro& p, std::ostream* os) { *os << p.caso.arquivo << (p.assinado ? ".p7s" : ""); }

std::string nomeParametro(const ::testing::TestParamInfo<Parametro>& i) {
    return std::string(i.param.caso.nome) + (i.param.assinado ? "Assinado" : "");
}

class DocumentoTabela : public ::testing::TestWithParam<Parametro> {
protected:
    void SetUp() override { IdiomaAtual = 1; }
};

// The tab over a valid signature: its verdict, paths and tree.
void conferirAssinaturaValida(TfDocumento& aba, const fs::path& aberto, const fs::path& documento) {
    // The verdict is final as soon as the tab has opened the signature.
    EXPECT_EQ(aba.getEstado(), 1);
    ASSERT_NE(aba.painelAssinaturas(), nullptr);
    EXPECT_EQ(aba.painelAssinaturas()->getEstado(), 1);
    EXPECT_EQ(aba.getCaminhoAssinatura().toStdString(), aberto.string());
    EXPECT_EQ(fs::path(aba.getCaminhoDocumento().toStdString()).filename(), documento.filename());
    auto* status = aba.findChild<QToolButton*>(QStringLiteral("btnStatus"));
    EXPECT_EQ(status->toolTip(), t(txtAssinaturasValidas));
    const ModeloAssinantes& m = aba.painelAssinaturas()->modelo();
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.raiz().data().toString(), t(txtAssinaturas));
    ASSERT_EQ(m.rowCount(m.raiz()), 1);
    EXPECT_EQ(m.assinatura(0).data().toString(), QStringLiteral("Assinado por CICLANO CONFORME:12345678909"));
    EXPECT_EQ(m.filho(m.assinatura(0), ModeloAssinantes::TipoVeredito).data().toString(),
              t(txtCaminhoCertificacaoValido));
}

// A document that is not shown: the file panel says why and the toolbar does
// nothing.
void conferirPainelArquivo(TfDocumento& aba, Visualizador* v, const Caso& c) {
    PainelArquivo* painel = c.tipo == TfDocumento::Imagem ? static_cast<TfDocumentoGenerico*>(v)->painelArquivo()
                                                          : nullptr;
    ASSERT_NE(painel, nullptr);
    EXPECT_EQ(painel->motivo(), motivoEsperado(c));
    // The toolbar does nothing on a document that is not shown.
    aba.zoomMaior();
    aba.girar90();
    aba.proximaPagina();
    EXPECT_EQ(static_cast<TfDocumentoGenerico*>(v)->rotacaoAtual(), 0);
    EXPECT_EQ(v->getPaginaAtual(), 0);
}

// Pages: next, then "go to page n" typed and Enter.
void conferirPaginas(TfDocumento& aba, Visualizador* v, QLineEdit* pagina, const Caso& c) {
    EXPECT_EQ(v->getPaginaAtual(), 1);
    if (c.paginas >= 2) {
        aba.proximaPagina();
        EXPECT_EQ(pagina->text(), QStringLiteral("2"));
        pagina->setText(QString::number(c.paginas));
        QTest::keyClick(pagina, Qt::Key_Return);
        EXPECT_EQ(v->getPaginaAtual(), c.paginas);
        EXPECT_EQ(pagina->text(), QString::number(c.paginas));
        pagina->setText(QStringLiteral("1"));
        QTest::keyClick(pagina, Qt::Key_Return);
        EXPECT_EQ(v->getPaginaAtual(), 1);
        // Past the last page nothing moves.
        pagina->setText(QString::number(c.paginas + 1));
        QTest::keyClick(pagina, Qt::Key_Return);
        EXPECT_EQ(v->getPaginaAtual(), 1);
        EXPECT_EQ(pagina->text(), QStringLiteral("1"));
    }
}

// Zoom steps and, on images, rotation.
void conferirZoomERotacao(TfDocumento& aba, Visualizador* v, const Caso& c) {
    // Zoom steps: from "100%" one step up is 120 %.
    TfDocumentoGenerico* g = c.tipo == TfDocumento::Office
                                 ? v->findChild<TfDocumentoGenerico*>(QStringLiteral("pnDoc"))
                                 : static_cast<TfDocumentoGenerico*>(v);
    ASSERT_NE(g, nullptr);
    aba.zoomMaior();
    EXPECT_DOUBLE_EQ(g->zoomAtual(), 1.2);
    aba.zoomMenor();
    aba.zoomMenor();
    EXPECT_DOUBLE_EQ(g->zoomAtual(), 0.9);

    // Rotation (the Office view keeps its pages upright).
    if (c.tipo == TfDocumento::Imagem) {
        aba.zoomSelecionado(3);
        aba.girar90();
        EXPECT_EQ(g->rotacaoAtual(), 90);
        if (c.larguraGirada) {
            auto* imagem = g->findChild<QLabel*>(QStringLiteral("paginaVisualizador"));
            ASSERT_NE(imagem, nullptr);
            EXPECT_EQ(imagem->width(), c.larguraGirada);
        }
        aba.girar270();
        aba.girar270();
        EXPECT_EQ(g->rotacaoAtual(), 270);
    }
}

TEST_P(DocumentoTabela, OpensPagesZoomsAndTurns) {
    const Caso& c = GetParam().caso;
    const bool assinado = GetParam().assinado;
    AmbienteDocumento ambiente;
    prepararDocumentos(ambiente.pasta());
    ServicosTeste s;
    JanelaPrincipalFalsa janela;
    const fs::path documento = ambiente.pasta() / c.arquivo;
    fs::path aberto = documento;

    if (assinado) {
        TOrvCertificado cert(ambiente.conforme());
        TOrvAssinadora assinadora;
        aberto = ambiente.pasta() / (std::string(c.arquivo) + ".p7s");
        const int r = assinadora.assineArquivo(documento.string(), aberto.string(), "Teste", &cert);
        if (fs::file_size(documento) == 0) {
            // The server signs no empty document: nothing to open.
            EXPECT_EQ(r, -30003);
            EXPECT_FALSE(fs::exists(aberto));
            return;
        }
        ASSERT_EQ(r, 1) << c.arquivo;
    }

    TfDocumento aba(janela, s.servicos, {}, nullptr,
                    [] { return std::make_unique<TOrvVerificadora>(AmbienteDocumento::contextoIcp()); });
    aba.resize(900, 700);
    ASSERT_EQ(aba.abrirArquivo(QString::fromStdString(aberto.string())), 1);
    aba.atualizarPaginas();
    if (Visualizador* v = aba.visualizador(); v && v->carregando()) {
        // A conversion: the tab waits, not the screen thread.
        QSignalSpy carregado(v, &Visualizador::documentoCarregado);
        ASSERT_TRUE(carregado.wait(60000));
    }
    EXPECT_TRUE(s.caixa.chamadas.empty()) << s.caixa.chamadas.front().mensagem.toStdString();

    if (assinado) {
        ASSERT_NO_FATAL_FAILURE(conferirAssinaturaValida(aba, aberto, documento));
    } else {
        EXPECT_EQ(aba.getEstado(), 0);
        EXPECT_EQ(aba.painelAssinaturas(), nullptr);
    }

    EXPECT_EQ(aba.getTipoVisualizador(), c.tipo);
    Visualizador* v = aba.visualizador();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->documentoExibido(), c.exibe == Exibe::Documento);
    auto* total = aba.findChild<QLabel*>(QStringLiteral("lbTotalPag"));
    auto* pagina = aba.findChild<QLineEdit*>(QStringLiteral("edtPagAtual"));
    EXPECT_EQ(total->text().toInt(), c.paginas);

    if (c.exibe == Exibe::Painel) {
        ASSERT_NO_FATAL_FAILURE(conferirPainelArquivo(aba, v, c));
        return;
    }

    if (c.tipo == TfDocumento::Texto) {
        EXPECT_EQ(static_cast<TTFrmDocTxt*>(v)->texto(), textoAcentuado());
        return;
    }

    conferirPaginas(aba, v, pagina, c);
    ASSERT_NO_FATAL_FAILURE(conferirZoomERotacao(aba, v, c));
}

std::vector<Parametro> parametros() {
    std::vector<Parametro> p;
    for (bool assinado : {false, true})
        for (const Caso& c : kCasos) p.push_back({c, assinado});
    return p;
}

INSTANTIATE_TEST_SUITE_P(Documentos, DocumentoTabela, ::testing::ValuesIn(parametros()), nomeParametro);

}  // namespace
}  // namespace orv::desktop::ui::testes
