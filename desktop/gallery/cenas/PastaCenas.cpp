// The folder group: the folder tab in its view modes with a signature and a
// document selected, its popup menu for each, the progress of a long run,
// and the boxes the signing, stamping and sign-then-stamp runs and the
// command-line run show, in the box's own look.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QVBoxLayout>

#include "PastaDemo.h"
#include "RegistroCenas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/JanelaPrincipalVazia.h"
#include "desktop/ui/comum/ComandoAssinatura.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/pasta/FluxosPasta.h"
#include "desktop/ui/pasta/TOrvSignerFacade.h"
#include "desktop/ui/pasta/TfDiretorio.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/TdmSkins.h"
#include "desktop/ui/comum/Texto.h"

namespace {

using namespace orv::ui;
using orv::desktop::ui::IAbaPasta;
using orv::desktop::ui::JanelaPrincipalVazia;
using orv::desktop::ui::TfDiretorio;
using orv::galeria::ContextoCena;
using orv::galeria::esperar;
using orv::galeria::pastaDemo;


// A main window that holds nothing: the tab only reports to it.
JanelaPrincipalVazia& principal() {
    static JanelaPrincipalVazia p;
    return p;
}

class CaixaMuda final : public CaixaMensagem {
public:
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
};

CaixaMuda& caixaMuda() {
    static CaixaMuda c;
    return c;
}

std::unique_ptr<TfDiretorio> aba(const ContextoCena& c, IAbaPasta::ModoExibicao modo, const QStringList& selecao) {
    auto w = std::make_unique<TfDiretorio>(principal(), caixaMuda());
    w->setWindowTitle(QStringLiteral("Orv Signer"));
    w->setDataAtual(c.agora.date());
    w->setFiltro(QStringLiteral("*"), t(orv::idioma::txtTodosArquivos));
    w->resize(960, 560);
    const QString pasta = pastaDemo();
    w->abrirPasta(pasta);
    w->setModoExibicao(modo);
    w->selecionar(selecao);
    // Shown while it settles: a list lays its items out once it has a size.
    w->show();
    TfDiretorio* p = w.get();
    esperar([p] { return p->arquivosSelecionados().size() == 1; });
    return w;
}

ORV_CENA_GALERIA(pastaDetalhes, "pasta-aba-detalhes", [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
    return aba(c, IAbaPasta::ModoExibicao::Detalhes, {QStringLiteral("contrato-locacao.pdf.p7s")});
});

ORV_CENA_GALERIA(pastaIcones, "pasta-aba-icones-grandes", [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
    return aba(c, IAbaPasta::ModoExibicao::IconesGrandes, {QStringLiteral("peticao-inicial.pdf")});
});

ORV_CENA_GALERIA(pastaIconesPequenos, "pasta-aba-icones-pequenos", [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
    return aba(c, IAbaPasta::ModoExibicao::IconesPequenos, {QStringLiteral("procuracao.docx.p7s")});
});

ORV_CENA_GALERIA(pastaLista, "pasta-aba-lista", [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
    return aba(c, IAbaPasta::ModoExibicao::Lista, {QStringLiteral("declaracao.sig")});
});

// The popup menu as the list shows it, on a plain background.
std::unique_ptr<QWidget> menu(const ContextoCena& c, const QString& selecionado) {
    auto a = aba(c, IAbaPasta::ModoExibicao::Detalhes, {selecionado});
    QMenu* m = a->menuPopup();
    m->adjustSize();
    auto fundo = std::make_unique<QWidget>();
    fundo->setWindowTitle(QStringLiteral("PopupMenu2 - ") + selecionado);
    auto* layout = new QVBoxLayout(fundo.get());
    auto* imagem = new QLabel(fundo.get());
    imagem->setPixmap(m->grab());
    layout->addWidget(imagem);
    fundo->resize(std::max(320, imagem->sizeHint().width() + 40), imagem->sizeHint().height() + 30);
    return fundo;
}

ORV_CENA_GALERIA(pastaMenuAssinatura, "pasta-menu-assinatura", [](const ContextoCena& c) {
    return menu(c, QStringLiteral("procuracao.docx.p7s"));
});

ORV_CENA_GALERIA(pastaMenuDocumento, "pasta-menu-documento", [](const ContextoCena& c) {
    return menu(c, QStringLiteral("orcamento.txt"));
});

ORV_CENA_GALERIA(pastaProgresso, "pasta-progresso-lote", [](const ContextoCena&) -> std::unique_ptr<QWidget> {
    auto d = orv::desktop::ui::criarDialogoProgresso(nullptr, 10);
    orv::desktop::ui::mostrarProgresso(*d, 3, 10, pastaDemo() + QStringLiteral("/nota-fiscal-0231.xml"));
    d->adjustSize();
    return d;
});

// A file's stamp awaited from the authority: busy, and Cancel.
ORV_CENA_GALERIA(pastaAguardandoCarimbo, "pasta-progresso-carimbo", [](const ContextoCena&) -> std::unique_ptr<QWidget> {
    auto d = orv::desktop::ui::criarDialogoProgresso(nullptr, 1);
    orv::desktop::ui::mostrarProgresso(*d, 0, 1, pastaDemo() + QStringLiteral("/contrato-locacao.pdf.p7s"));
    orv::desktop::ui::mostrarAguardando(*d);
    d->adjustSize();
    return d;
});

// The CRL of the signing certificate's path awaited before a file is
// signed: whose CRL, for which file, busy, and Cancel.
ORV_CENA_GALERIA(pastaAguardandoLcr, "pasta-progresso-lcr", [](const ContextoCena&) -> std::unique_ptr<QWidget> {
    const QString arquivo = pastaDemo() + QStringLiteral("/contrato-locacao.pdf");
    auto d = orv::desktop::ui::criarDialogoProgresso(nullptr, 3);
    orv::desktop::ui::mostrarProgresso(*d, 0, 3, arquivo);
    orv::desktop::ui::mostrarAguardando(
        *d, orv::desktop::ui::textoAguardandoLCR(QStringLiteral("AC Intermediária de Teste v5"), arquivo));
    d->adjustSize();
    return d;
});

// The boxes keep the program's one box look: titles and buttons in
// Portuguese, the message in the user's language.
std::unique_ptr<QWidget> caixa(const ContextoCena& c, const QString& texto, TMsgDlgType tipo, TMsgDlgButtons botoes) {
    return c.skins.bsSkinMessage->criarDialogo(texto, tipo, botoes);
}

QString data(const ContextoCena& c) { return QLocale::system().toString(c.agora, QLocale::ShortFormat); }

ORV_CENA_GALERIA(resumoAssinatura, "pasta-resumo-assinar", [](const ContextoCena& c) {
    const QString p = pastaDemo();
    QString s;
    for (const char* n : {"contrato-locacao.pdf", "procuracao.docx"})
        s += t(orv::idioma::txtDocumentoAssinadoCorretamente) + QStringLiteral(": ") + p + QLatin1Char('/') +
             QString::fromLatin1(n) + QLatin1Char('\n') + t(orv::idioma::txtAssinaturaGeradaDataHora) +
             QStringLiteral(": ") + data(c) + QLatin1Char('\n');
    s += QString::fromStdString(orv::desktop::ui::getMensagemErroAssinatura(-30019)) + QStringLiteral(": ") + p +
         QStringLiteral("/orcamento.txt\n");
    return caixa(c, s, mtInformation, {mbOK});
});

ORV_CENA_GALERIA(resumoCarimbo, "pasta-resumo-carimbar", [](const ContextoCena& c) {
    const QString p = pastaDemo();
    QString s = t(orv::idioma::txtArquivosCarimbados) + p + QStringLiteral("/contrato-locacao.pdf.p7s\n") +
                t(orv::idioma::txtExtensaoInvalidaNaoP7s) + QStringLiteral(": ") + p + QStringLiteral("/orcamento.txt\n") +
                QString::fromStdString(orv::desktop::ui::getMensagemErroCarimbo(-50203)) + QStringLiteral(": ") + p +
                QStringLiteral("/procuracao.docx.p7s\n");
    return caixa(c, s, mtInformation, {mbOK});
});

// Stamping a signature already stamped (nothing asked, nothing written) beside
// one stamped now, as the command words them.
ORV_CENA_GALERIA(resumoCarimboJaFeito, "pasta-resumo-carimbar-ja-carimbado", [](const ContextoCena& c) {
    using namespace orv::desktop::ui;
    const QString p = pastaDemo();
    ResultadoArquivo feito;
    feito.operacao = OperacaoArquivo::Carimbar;
    feito.saida = p + QStringLiteral("/contrato-locacao.pdf.p7s");
    ResultadoArquivo jaFeito = feito;
    jaFeito.saida = p + QStringLiteral("/procuracao.docx.p7s");
    jaFeito.jaCarimbado = true;
    return caixa(c, textoCarimbado(feito) + QLatin1Char('\n') + textoCarimbado(jaFeito) + QLatin1Char('\n'),
                 mtInformation, {mbOK});
});

// Sign then stamp with the authority down: the stamp's error, and that the
// file was neither signed nor stamped.
ORV_CENA_GALERIA(resumoAssinarCarimbarFalha, "pasta-resumo-assinar-carimbar-falha", [](const ContextoCena& c) {
    using namespace orv::desktop::ui;
    ResultadoArquivo r;
    r.operacao = OperacaoArquivo::AssinarECarimbar;
    r.arquivo = pastaDemo() + QStringLiteral("/peticao-inicial.pdf");
    r.falha = EtapaFalha::Carimbo;
    r.status = -50201;
    return caixa(c, textoFalha(r) + QLatin1Char('\n'), mtInformation, {mbOK});
});

// A run of two files whose first output is refused (`falha`), nothing
// written for it; the second file was signed.
std::unique_ptr<QWidget> resumoSaidaRecusada(const ContextoCena& c, orv::desktop::ui::EtapaFalha falha,
                                             const QString& segundo) {
    using namespace orv::desktop::ui;
    ResultadoArquivo r;
    r.operacao = OperacaoArquivo::Assinar;
    r.arquivo = pastaDemo() + QStringLiteral("/contrato-locacao.pdf");
    r.falha = falha;
    return caixa(c,
                 textoFalha(r) + QLatin1Char('\n') + t(orv::idioma::txtDocumentoAssinadoCorretamente) +
                     QStringLiteral(": ") + pastaDemo() + QLatin1Char('/') + segundo + QLatin1Char('\n') +
                     t(orv::idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + data(c) + QLatin1Char('\n'),
                 mtInformation, {mbOK});
}

// A signature whose name is a link to its own document.
ORV_CENA_GALERIA(resumoSaidaSobreODocumento, "pasta-resumo-saida-sobre-o-documento", [](const ContextoCena& c) {
    return resumoSaidaRecusada(c, orv::desktop::ui::EtapaFalha::SaidaEntrada, QStringLiteral("procuracao.docx"));
});

// Two documents of one run, the signature's name of the first a link to the
// second: the first is refused, the second signed as itself.
ORV_CENA_GALERIA(resumoSaidaSobreOutroDocumento, "pasta-resumo-saida-sobre-outro-documento", [](const ContextoCena& c) {
    return resumoSaidaRecusada(c, orv::desktop::ui::EtapaFalha::SaidaOutroDocumento, QStringLiteral("procuracao.pdf"));
});

// With an output folder, a document changed since its signature and that
// signature in one run: both outputs are one file; the first is written,
// the second refused, naming it.
ORV_CENA_GALERIA(resumoSaidaSobreOutraSaida, "pasta-resumo-saida-sobre-outra-saida", [](const ContextoCena& c) {
    using namespace orv::desktop::ui;
    const QString documento = pastaDemo() + QStringLiteral("/contrato-locacao.pdf");
    ResultadoArquivo r;
    r.operacao = OperacaoArquivo::Assinar;
    r.arquivo = documento + QStringLiteral(".p7s");
    r.saida = pastaDemo() + QStringLiteral("/Assinados/contrato-locacao.pdf.p7s");
    r.falha = EtapaFalha::SaidaOutraSaida;
    r.arquivoAnterior = documento;
    return caixa(c,
                 t(orv::idioma::txtDocumentoAssinadoCorretamente) + QStringLiteral(": ") + documento +
                     QLatin1Char('\n') + t(orv::idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + data(c) +
                     QLatin1Char('\n') + textoFalha(r) + QLatin1Char('\n'),
                 mtInformation, {mbOK});
});

ORV_CENA_GALERIA(resumoAssinarCarimbar, "pasta-resumo-assinar-carimbar", [](const ContextoCena& c) {
    const QString p = pastaDemo();
    QString s = t(orv::idioma::txtArquivosCarimbados) + p + QStringLiteral("/Assinados/peticao-inicial.pdf.p7s\n") +
                t(orv::idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + data(c) + QLatin1Char('\n');
    return caixa(c, s, mtInformation, {mbOK});
});

ORV_CENA_GALERIA(sobrescrever, "pasta-confirmar-sobrescrita", [](const ContextoCena& c) {
    return caixa(c, orv::desktop::ui::textoSobrescrita(pastaDemo() + QStringLiteral("/contrato-locacao.pdf.p7s")),
                 mtConfirmation, {mbYes, mbNo});
});

// The existing output is a link: the question names the file it leads to.
ORV_CENA_GALERIA(sobrescreverLigacao, "pasta-confirmar-sobrescrita-ligacao", [](const ContextoCena& c) {
    return caixa(c,
                 orv::desktop::ui::textoSobrescrita(pastaDemo() + QStringLiteral("/contrato-locacao.pdf.p7s"),
                                                    pastaDemo() + QStringLiteral("/Arquivo/contrato-locacao-2023.pdf.p7s")),
                 mtConfirmation, {mbYes, mbNo});
});

ORV_CENA_GALERIA(preSelecionado, "pasta-certificado-nao-encontrado", [](const ContextoCena& c) {
    // Portuguese in every language, as the runs show it.
    return caixa(c, QString::fromUtf8(orv::idioma::txtCertificadoPreSelecionadoNaoEncontrado[orv::idioma::Portugues]),
                 mtConfirmation, {mbYes, mbNo});
});

ORV_CENA_GALERIA(semSelecao, "pasta-nada-selecionado", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtVoceNaoSelecionouArquivo), mtInformation, {mbOK});
});

ORV_CENA_GALERIA(erroCopia, "pasta-erro-salvar-na-pasta", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtProblemaSalvarArquivoPasta), mtError, {mbOK});
});

ORV_CENA_GALERIA(erroPorta, "pasta-erro-porta-servidor", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtConfigurePortaServidor) + QStringLiteral("act.exemplo.com.br"), mtError, {mbOK});
});

ORV_CENA_GALERIA(erroAct, "pasta-erro-sem-act", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtNaoExisteACTHabilitada), mtError, {mbOK});
});

ORV_CENA_GALERIA(linhaComandoAssinado, "pasta-linha-comando-assinado", [](const ContextoCena& c) {
    return caixa(c,
                 t(orv::idioma::txtDocumentoAssinadoCorretamente) + QLatin1Char('\n') +
                     t(orv::idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + data(c) + QLatin1Char('\n'),
                 mtInformation, {mbOK});
});

ORV_CENA_GALERIA(linhaComandoErro, "pasta-linha-comando-erro-carimbo", [](const ContextoCena& c) {
    return caixa(c,
                 QString::fromStdString(orv::desktop::ui::mensagemErroCarimboFacade(-50400)) + QStringLiteral(": ") +
                     pastaDemo() + QStringLiteral("/peticao-inicial.pdf"),
                 mtError, {mbOK});
});

}  // namespace
