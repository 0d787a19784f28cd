// The verification windows with fixed demo data: the details window (an
// unstamped signature with a path warning selected, then a stamped
// ICP-Brasil one), the time-stamp details (both pages), the CRL download
// dialog, the two pages of the verification report (in halves) and the
// certificate and CRL windows.

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include "RegistroCenas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/verificacao/TfVerificaDetalhesTSPK.h"
#include "desktop/ui/verificacao/TfrmDetalhesVerificacao.h"
#include "desktop/ui/verificacao/TfrmDownloadLCR.h"
#include "desktop/ui/verificacao/InstalarVerificacao.h"
#include "desktop/ui/verificacao/TfrmRelatorio.h"
#include "platform/ui/DialogoCertificado.h"
#include "platform/ui/DialogoLCR.h"
#include "desktop/ui/comum/Texto.h"

namespace {

using namespace orv::desktop::ui;
using orv::galeria::ContextoCena;
namespace txt = orv::idioma;

QString semCr(QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

ModeloAssinatura carimbada() {
    ModeloAssinatura m;
    m.nome = QStringLiteral("MARIA DA SILVA:12345678909");
    m.imagem = imgPassou;
    m.veredictos = {imgPassou, imgPassou, imgPassou, imgPassou, imgPassou};
    m.caminho = {{QStringLiteral("AC Raiz Brasileira v10"), imgCaminhoConforme, {}, true},
                 {QStringLiteral("AC Certificadora Exemplo v5"), imgCaminhoConforme, {}, true},
                 {QStringLiteral("MARIA DA SILVA:12345678909"), imgCaminhoConforme, {}, false}};
    m.detalhes = {
        {t(txt::txtICPBrasilTipo) + QStringLiteral("A3\n"), true},
        {t(txt::txtUsosCertificado) +
             QStringLiteral("\nAssinatura Digital(128)\nNão Repúdio(64)\nCodificação de Chaves(32)\n"),
         false},
        {t(txt::txtFinalidadesCertificado) +
             QStringLiteral("\nAutenticação de Cliente(1.3.6.1.5.5.7.3.2)\nEmail Seguro(1.3.6.1.5.5.7.3.4)\n"),
         false},
        {t(txt::txtDadosPessoais) + QStringLiteral("\n"), true},
        {QStringLiteral("    ") + t(txt::txtNome) + QStringLiteral(" = MARIA DA SILVA:12345678909\n") +
             QStringLiteral("    E-mail = maria@exemplo.com.br\n\n    ") + t(txt::txtDataNascimento) +
             QStringLiteral(" = 15/08/1980\n    CPF = 12345678909\n    RG = 123456789\n\n"),
         false},
        {QStringLiteral("\n") + semCr(t(txt::txtComentarioAssinatura)) + QStringLiteral("Contrato aprovado."), false}};
    m.datas = t(txt::txtDataCarimboAssinatura) + QStringLiteral("\n") + t(txt::txtDataLocal) +
              QStringLiteral(":15/03/2026 11:29:58\n") + t(txt::txtDataUTC) + QStringLiteral(":15/03/2026 14:29:58");
    m.temCarimbo = m.carimboValido = true;
    return m;
}

ModeloAssinatura semCarimbo() {
    ModeloAssinatura m;
    m.nome = QStringLiteral("JOAO PEREIRA");
    // A signer with a warning: the overall result is that warning, although
    // an authority of its path has an error (shown on that authority).
    m.imagem = imgAlerta;
    m.veredictos = {imgPassou, imgAlerta, imgAlerta, imgAlerta, imgAlerta};
    m.caminho = {{QStringLiteral("AC Raiz Teste Orv"), imgCaminhoConforme, {}, true},
                 {QStringLiteral("AC Intermediaria Teste Orv"), imgCaminhoErro,
                  {QStringLiteral("O certificado está revogado")}, true},
                 {QStringLiteral("JOAO PEREIRA"), imgCaminhoAlerta,
                  {QStringLiteral("Este certificado não contém sua LCR instalada!!")}, false}};
    m.detalhes = {{t(txt::txtCertificadoTipoDesconhecido) + QStringLiteral("\n"), true},
                  {t(txt::txtUsosCertificado) + QStringLiteral("\nAssinatura Digital(128)\n"), false},
                  {t(txt::txtDadosPessoais) + QStringLiteral("\n"), true},
                  {QStringLiteral("    ") + t(txt::txtNome) + QStringLiteral(" = JOAO PEREIRA\n\n"), false}};
    m.datas = semCr(t(txt::txtDataRelogioAssinanteQuebra)) + QStringLiteral("\n") + t(txt::txtDataUTC) +
              QStringLiteral(":15/03/2026 14:10:00\n") + t(txt::txtDataLocal) + QStringLiteral(":15/03/2026 11:10:00");
    return m;
}

std::unique_ptr<TfrmDetalhesVerificacao> detalhes(int selecionada) {
    auto w = std::make_unique<TfrmDetalhesVerificacao>(nullptr, nullptr);
    w->setModelos({carimbada(), semCarimbo()});
    w->selecionarAssinatura(selecionada);
    if (selecionada == 1) w->selecionarCaminho(2);
    return w;
}

ModeloCarimbo carimbo() {
    ModeloCarimbo m;
    // A 160-bit serial number, shown whole.
    m.numeroSerial = QStringLiteral("1461501637330902918203684832716283019655932542975");
    m.dataUTC = QStringLiteral("15/03/2026 14:29:58");
    m.dataLocal = QStringLiteral("15/03/2026 11:29:58");
    m.emitidoPor = QStringLiteral("ACT Carimbo do Tempo Teste Orv");
    m.certificadoValido = m.carimboValido = true;
    m.emissor = {QStringLiteral("ACT Carimbo do Tempo Teste Orv"), QStringLiteral("ICP-Brasil Teste"), {}, {}, {},
                 QStringLiteral("BR"), {}};
    const QString dp = QStringLiteral(": ");
    m.campos = {
        {t(txt::txtVersao) + dp, QStringLiteral("1")},
        {t(txt::txtPoliticaDatacao) + dp, QStringLiteral("1.3.6.1.4.1.13579.1.1"), 1},
        {t(txt::txtTipo) + QStringLiteral(" ") + t(txt::txtResumoCriptografico) + dp, QStringLiteral("SHA256"), 2},
        {t(txt::txtResumoCriptografico) + dp,
         QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"), 3},
        {t(txt::txtNumeroSerial) + dp, m.numeroSerial, 4},
        {t(txt::txtDataHora) + QStringLiteral("(Local): "), m.dataLocal},
        {t(txt::txtDataHora) + QStringLiteral("(UTC): "), m.dataUTC},
        {t(txt::txtPrecisao) + QStringLiteral(" (s.ms.us)") + dp, QStringLiteral("1.0.0")},
        {QStringLiteral("Nonce") + dp, QStringLiteral("1234567")},
        {t(txt::txtEmitidoPor) + dp, QStringLiteral("ACT Carimbo do Tempo Teste Orv, ICP-Brasil Teste, BR")}};
    return m;
}

DadosRelatorio relatorio(const ContextoCena& c) {
    DadosRelatorio d;
    d.nomeArquivo = QStringLiteral("contrato-prestacao-servicos.pdf");
    d.tamanhoArquivo = 48213;
    d.hash = QStringLiteral("2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12");
    d.dataRelatorio = c.agora.toUTC();
    PaginaRelatorio a;
    a.veredictos = {1, 1, 1, 1, 1};
    a.assinante = a.emitidoPara = QStringLiteral("MARIA DA SILVA:12345678909");
    a.dataAssinatura = QStringLiteral("15/03/2026 11:29:50");
    a.tipo = QStringLiteral("ICP-Brasil Tipo A3");
    a.emitidoPor = QStringLiteral("AC Certificadora Exemplo v5");
    a.email = QStringLiteral("maria@exemplo.com.br");
    a.validoDe = QStringLiteral("01/02/2025 10:00:00");
    a.validoAte = QStringLiteral("01/02/2028 10:00:00");
    a.numeroSerie = QStringLiteral("00BA5F0C91B2");
    a.carimboEmitidoPor = QStringLiteral("ACT Carimbo do Tempo Teste Orv");
    a.carimboSerial = QStringLiteral("1461501637330902918203684832716283019655932542975");
    a.carimboDataLocal = QStringLiteral("15/03/2026 11:29:58");
    a.carimboDataUTC = QStringLiteral("15/03/2026 14:29:58");
    PaginaRelatorio b;
    b.veredictos = {1, 3, 3, 3, 3};
    b.assinante = b.emitidoPara = QStringLiteral("JOAO PEREIRA");
    b.dataAssinatura = QStringLiteral("15/03/2026 11:10:00");
    b.tipo = QStringLiteral("Genérico");
    b.emitidoPor = QStringLiteral("AC Intermediaria Teste Orv");
    b.validoDe = QStringLiteral("01/01/2020 00:00:00");
    b.validoAte = QStringLiteral("01/01/2098 00:00:00");
    b.numeroSerie = QStringLiteral("0A0201");
    b.carimboEmitidoPor = b.carimboSerial = b.carimboDataLocal = b.carimboDataUTC = QStringLiteral("não consta");
    b.outrasInformacoes = {QStringLiteral("Este certificado não contém sua LCR instalada!!"),
                           QStringLiteral("O certificado está revogado"),
                           QStringLiteral("O certificado da assinatura não é ICP-Brasil"),
                           QStringLiteral("A assinatura não possui um carimbo do tempo")};
    d.paginas = {a, b};
    return d;
}

// Half a page (0 the top, 1 the bottom) at a readable size: a whole A4 page
// does not fit the gallery's screen.
std::unique_ptr<QWidget> pagina(const ContextoCena& c, int k, int metade) {
    TfrmRelatorio r(relatorio(c));
    r.setLogo({});
    const QImage inteira = r.imagemPagina(k, 760);
    const int altura = inteira.height() / 2;
    auto w = std::make_unique<QLabel>();
    w->setPixmap(QPixmap::fromImage(inteira.copy(0, metade * altura, inteira.width(), altura)));
    w->setStyleSheet(QStringLiteral("background: white"));
    // A top-level label is otherwise sized to a fraction of the screen.
    w->setFixedSize(w->pixmap().size());
    return w;
}

ORV_CENA_GALERIA(verificacaoDetalhes, "verificacao-detalhes", [](const ContextoCena&) { return detalhes(1); });
ORV_CENA_GALERIA(verificacaoDetalhesCarimbo, "verificacao-detalhes-carimbada",
                 [](const ContextoCena&) { return detalhes(0); });

ORV_CENA_GALERIA(verificacaoCarimboGeral, "verificacao-carimbo-geral",
                 [](const ContextoCena&) { return std::make_unique<TfVerificaDetalhesTSPK>(carimbo()); });
ORV_CENA_GALERIA(verificacaoCarimboDetalhes, "verificacao-carimbo-detalhes", [](const ContextoCena&) {
    auto w = std::make_unique<TfVerificaDetalhesTSPK>(carimbo());
    w->findChild<QTabWidget*>(QStringLiteral("bsDetalhes"))->setCurrentIndex(1);
    w->selecionarCampo(9);
    return w;
});

ORV_CENA_GALERIA(verificacaoDownloadLcr, "verificacao-download-lcr", [](const ContextoCena&) {
    auto w = std::make_unique<TfrmDownloadLCR>();
    w->setEspera(3600 * 1000);  // the first state, "Iniciando procedimento..."
    return w;
});

ORV_CENA_GALERIA(verificacaoRelatorio1a, "verificacao-relatorio-pagina-1-topo",
                 [](const ContextoCena& c) { return pagina(c, 0, 0); });
ORV_CENA_GALERIA(verificacaoRelatorio1b, "verificacao-relatorio-pagina-1-base",
                 [](const ContextoCena& c) { return pagina(c, 0, 1); });
ORV_CENA_GALERIA(verificacaoRelatorio2a, "verificacao-relatorio-pagina-2-topo",
                 [](const ContextoCena& c) { return pagina(c, 1, 0); });
ORV_CENA_GALERIA(verificacaoRelatorio2b, "verificacao-relatorio-pagina-2-base",
                 [](const ContextoCena& c) { return pagina(c, 1, 1); });

// The certificate and CRL windows the servers open through the process's viewers.
orv::ui::DadosCertificadoVisualizacao certificado() {
    const orv::ui::TextosVisualizacao t = textosVisualizacao();
    orv::ui::DadosCertificadoVisualizacao d;
    d.emitidoPara = QStringLiteral("MARIA DA SILVA:12345678909");
    d.emitidoPor = QStringLiteral("AC Certificadora Exemplo v5");
    d.validoDe = QStringLiteral("01/02/2025 10:00:00");
    d.validoAte = QStringLiteral("01/02/2028 10:00:00");
    // Named as the viewer names them, from the translated table.
    for (const QString& oid : {QStringLiteral("1.3.6.1.5.5.7.3.2"), QStringLiteral("1.3.6.1.5.5.7.3.4")})
        for (const auto& [chave, nome] : t.nomesFinalidades)
            if (chave == oid) d.finalidades << nome;
    d.situacao = t.certificadoOk;
    d.campos = {{QStringLiteral("Versão"), QStringLiteral("V3")},
                {QStringLiteral("Número de série"), QStringLiteral("3A 5F 0C 91 B2")},
                {QStringLiteral("Algoritmo de assinatura"), QStringLiteral("sha256WithRSAEncryption")},
                {QStringLiteral("Emissor"), QStringLiteral("CN = AC Certificadora Exemplo v5\nO = ICP-Brasil\nC = BR")},
                {QStringLiteral("Válido a partir de"), d.validoDe},
                {QStringLiteral("Válido até"), d.validoAte},
                {QStringLiteral("Requerente"), QStringLiteral("CN = MARIA DA SILVA:12345678909\nO = ICP-Brasil\nC = BR")},
                {QStringLiteral("Chave pública"), QStringLiteral("rsaEncryption (2048 Bits)")},
                {QStringLiteral("X509v3 Key Usage"), QStringLiteral("Digital Signature, Non Repudiation, Key Encipherment")},
                {QStringLiteral("Impressão digital (SHA-1)"), QStringLiteral("E3439835D94042B843CDD87A44D044917E368E5D")}};
    d.caminho = {{QStringLiteral("AC Raiz Brasileira v10"), true, t.certificadoOk},
                 {QStringLiteral("AC Certificadora Exemplo v5"), true, t.certificadoOk},
                 {QStringLiteral("MARIA DA SILVA:12345678909"), true, t.certificadoOk}};
    return d;
}

ORV_CENA_GALERIA(visualizadorCertificado, "visualizador-certificado-geral", [](const ContextoCena&) {
    return std::make_unique<orv::ui::DialogoCertificado>(certificado(), textosVisualizacao());
});
ORV_CENA_GALERIA(visualizadorCertificadoDetalhes, "visualizador-certificado-detalhes", [](const ContextoCena&) {
    auto w = std::make_unique<orv::ui::DialogoCertificado>(certificado(), textosVisualizacao());
    w->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
    auto* lista = w->findChild<QTreeWidget*>(QStringLiteral("lvCampos"));
    lista->setCurrentItem(lista->topLevelItem(3));
    return w;
});
ORV_CENA_GALERIA(visualizadorCertificadoCaminho, "visualizador-certificado-caminho", [](const ContextoCena&) {
    auto w = std::make_unique<orv::ui::DialogoCertificado>(certificado(), textosVisualizacao());
    w->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(2);
    return w;
});

orv::ui::DadosLCRVisualizacao lcr() {
    orv::ui::DadosLCRVisualizacao d;
    d.campos = {{QStringLiteral("Versão"), QStringLiteral("V2")},
                {QStringLiteral("Emissor"), QStringLiteral("CN = AC Intermediaria Teste Orv\nO = ICP-Brasil Teste\nC = BR")},
                {QStringLiteral("Data de vigência"), QStringLiteral("01/03/2026 00:00:00")},
                {QStringLiteral("Próxima atualização"), QStringLiteral("08/03/2026 00:00:00")},
                {QStringLiteral("Algoritmo de assinatura"), QStringLiteral("sha256WithRSAEncryption")},
                {QStringLiteral("X509v3 CRL Number"), QStringLiteral("2")}};
    d.revogados = std::make_shared<orv::ui::RevogadosLCREmLista>(std::vector<orv::ui::EntradaLCRVisualizacao>{
        {QStringLiteral("0A 02 05"), QStringLiteral("15/06/2010 12:00:00"),
         {{QStringLiteral("X509v3 CRL Reason Code"), QStringLiteral("1")}}, 1},
        {QStringLiteral("0A 02 07"), QStringLiteral("03/11/2018 16:45:10"),
         {{QStringLiteral("X509v3 CRL Reason Code"), QStringLiteral("4")}}, 4},
        {QStringLiteral("0A 02 09"), QStringLiteral("02/02/2026 09:30:00"), {}, std::nullopt}});
    return d;
}

ORV_CENA_GALERIA(visualizadorLcr, "visualizador-lcr-geral", [](const ContextoCena&) {
    return std::make_unique<orv::ui::DialogoLCR>(lcr(), textosVisualizacao());
});
ORV_CENA_GALERIA(visualizadorLcrRevogados, "visualizador-lcr-revogados", [](const ContextoCena&) {
    auto w = std::make_unique<orv::ui::DialogoLCR>(lcr(), textosVisualizacao());
    w->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
    auto* lista = w->findChild<QTreeView*>(QStringLiteral("lvRevogados"));
    lista->setCurrentIndex(lista->model()->index(0, 0));
    return w;
});

}  // namespace
