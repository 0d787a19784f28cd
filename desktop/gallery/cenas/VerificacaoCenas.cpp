// The verification windows with fixed demo data: the details window (an
// unstamped signature with a path warning selected, then a stamped
// ICP-Brasil one), the time-stamp details (both pages), the CRL download
// dialog and the two pages of the verification report.

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include "RegistroCenas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/verificacao/TfVerificaDetalhesTSPK.h"
#include "desktop/ui/verificacao/TfrmDetalhesVerificacao.h"
#include "desktop/ui/verificacao/TfrmDownloadLCR.h"
#include "desktop/ui/verificacao/TfrmRelatorio.h"

namespace {

using namespace orv::desktop::ui;
using orv::galeria::ContextoCena;
namespace tx = orv::idioma;

QString t(const tx::TTextoIdioma& e) { return QString::fromUtf8(tx::texto(e)); }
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
        {t(tx::txtICPBrasilTipo) + QStringLiteral("A3\n"), true},
        {t(tx::txtUsosCertificado) +
             QStringLiteral("\nAssinatura Digital(128)\nNão Repúdio(64)\nCodificação de Chaves(32)\n"),
         false},
        {t(tx::txtFinalidadesCertificado) +
             QStringLiteral("\nAutenticação de Cliente(1.3.6.1.5.5.7.3.2)\nEmail Seguro(1.3.6.1.5.5.7.3.4)\n"),
         false},
        {t(tx::txtDadosPessoais) + QStringLiteral("\n"), true},
        {QStringLiteral("    ") + t(tx::txtNome) + QStringLiteral(" = MARIA DA SILVA:12345678909\n") +
             QStringLiteral("    E-mail = maria@exemplo.com.br\n\n    ") + t(tx::txtDataNascimento) +
             QStringLiteral(" = 15/08/1980\n    CPF = 12345678909\n    RG = 123456789\n\n"),
         false},
        {QStringLiteral("\n") + semCr(t(tx::txtComentarioAssinatura)) + QStringLiteral("Contrato aprovado."), false}};
    m.datas = t(tx::txtDataCarimboAssinatura) + QStringLiteral("\n") + t(tx::txtDataLocal) +
              QStringLiteral(":15/03/2026 11:29:58\n") + t(tx::txtDataUTC) + QStringLiteral(":15/03/2026 14:29:58");
    m.temCarimbo = m.carimboValido = true;
    return m;
}

ModeloAssinatura semCarimbo() {
    ModeloAssinatura m;
    m.nome = QStringLiteral("JOAO PEREIRA");
    m.imagem = imgFalhou;
    m.veredictos = {imgPassou, imgAlerta, imgFalhou, imgAlerta, imgAlerta};
    m.caminho = {{QStringLiteral("AC Raiz Teste Orv"), imgCaminhoConforme, {}, true},
                 {QStringLiteral("AC Intermediaria Teste Orv"), imgCaminhoErro,
                  {QStringLiteral("O certificado está revogado")}, true},
                 {QStringLiteral("JOAO PEREIRA"), imgCaminhoAlerta,
                  {QStringLiteral("Este certificado não contém sua LCR instalada!!")}, false}};
    m.detalhes = {{t(tx::txtCertificadoTipoDesconhecido) + QStringLiteral("\n"), true},
                  {t(tx::txtUsosCertificado) + QStringLiteral("\nAssinatura Digital(128)\n"), false},
                  {t(tx::txtDadosPessoais) + QStringLiteral("\n"), true},
                  {QStringLiteral("    ") + t(tx::txtNome) + QStringLiteral(" = JOAO PEREIRA\n\n"), false}};
    m.datas = semCr(t(tx::txtDataRelogioAssinanteQuebra)) + QStringLiteral("\n") + t(tx::txtDataUTC) +
              QStringLiteral(":15/03/2026 14:10:00\n") + t(tx::txtDataLocal) + QStringLiteral(":15/03/2026 11:10:00");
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
    m.numeroSerial = QStringLiteral("4F2A9C01");
    m.dataUTC = QStringLiteral("15/03/2026 14:29:58");
    m.dataLocal = QStringLiteral("15/03/2026 11:29:58");
    m.emitidoPor = QStringLiteral("ACT Carimbo do Tempo Teste Orv");
    m.certificadoValido = m.carimboValido = true;
    m.emissor = {QStringLiteral("ACT Carimbo do Tempo Teste Orv"), QStringLiteral("ICP-Brasil Teste"), {}, {}, {},
                 QStringLiteral("BR"), {}};
    const QString dp = QStringLiteral(": ");
    m.campos = {
        {t(tx::txtVersao) + dp, QStringLiteral("1")},
        {t(tx::txtPoliticaDatacao) + dp, QStringLiteral("1.3.6.1.4.1.13579.1.1"), 1},
        {t(tx::txtTipo) + QStringLiteral(" ") + t(tx::txtResumoCriptografico) + dp, QStringLiteral("SHA256"), 2},
        {t(tx::txtResumoCriptografico) + dp,
         QStringLiteral("9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"), 3},
        {t(tx::txtNumeroSerial) + dp, m.numeroSerial, 4},
        {t(tx::txtDataHora) + QStringLiteral("(Local): "), m.dataLocal},
        {t(tx::txtDataHora) + QStringLiteral("(UTC): "), m.dataUTC},
        {t(tx::txtPrecisao) + QStringLiteral(" (s.ms.us)") + dp, QStringLiteral("1.0.0")},
        {QStringLiteral("Nonce") + dp, QStringLiteral("1234567")},
        {t(tx::txtEmitidoPor) + dp, QStringLiteral("ACT Carimbo do Tempo Teste Orv, ICP-Brasil Teste, BR")}};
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
    a.numeroSerie = QStringLiteral("3A5F0C91B2");
    a.carimboEmitidoPor = QStringLiteral("ACT Carimbo do Tempo Teste Orv");
    a.carimboSerial = QStringLiteral("4F2A9C01");
    a.carimboDataLocal = QStringLiteral("15/03/2026 11:29:58");
    a.carimboDataUTC = QStringLiteral("15/03/2026 14:29:58");
    PaginaRelatorio b;
    b.veredictos = {1, 3, 2, 3, 3};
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

std::unique_ptr<QWidget> pagina(const ContextoCena& c, int k) {
    TfrmRelatorio r(relatorio(c));
    r.setLogo({});
    auto w = std::make_unique<QLabel>();
    w->setPixmap(QPixmap::fromImage(r.imagemPagina(k, 794)));
    w->setStyleSheet(QStringLiteral("background: white"));
    w->adjustSize();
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

ORV_CENA_GALERIA(verificacaoRelatorio1, "verificacao-relatorio-pagina-1",
                 [](const ContextoCena& c) { return pagina(c, 0); });
ORV_CENA_GALERIA(verificacaoRelatorio2, "verificacao-relatorio-pagina-2",
                 [](const ContextoCena& c) { return pagina(c, 1); });

}  // namespace
