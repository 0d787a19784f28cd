/*
 * Fills in default services for the verification windows, builds the certificate and CRL viewers'
 * texts in the program's language, and wires the window factories. The factories share a single
 * FluxoVerificacao.
 */
#include "desktop/ui/verificacao/InstalarVerificacao.h"
#include "desktop/ui/verificacao/Imagens.h"

#include <QDateTime>

#include <memory>

#include "desktop/core/services/Internet.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/verificacao/FluxoVerificacao.h"
#include "desktop/ui/verificacao/ModeloVerificacao.h"
#include "desktop/ui/verificacao/TfrmDownloadLCR.h"
#include "desktop/ui/verificacao/TfrmRelatorio.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/visualizadores/VisualizadoresSistema.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

ServicosVerificacao ServicosVerificacao::completo() const {
    // Members that are already set are kept, and only empty ones get the program's own
    // implementation, so callers can pass their own fakes.
    ServicosVerificacao s = *this;
    // The program's box keeps language 1: Portuguese titles and buttons, the
    // messages in the user's language.
    if (!s.caixa) s.caixa = std::make_shared<orv::ui::TbsSkinMessage>();
    if (!s.dialogos) s.dialogos = std::make_shared<orv::ui::DialogosArquivoQt>();
    // Each call builds a new TInternet and asks it whether the machine is connected.
    if (!s.conectado) s.conectado = [] { return TInternet().isConectado(); };
    if (!s.baixarLCR)
        s.baixarLCR = [](QWidget* pai, TOrvCertificado& c) {
            // The download window lives on the stack for one modal run, and its result is
            // returned.
            TfrmDownloadLCR janela(pai);
            janela.setCertificado(c);
            return orv::ui::executorModal().executar(janela);
        };
    if (!s.agora) s.agora = [] { return QDateTime::currentDateTime(); };
    if (!s.opcoesICPBrasil)
        s.opcoesICPBrasil = [] { return OpcoesICPBrasil::de(orv::configuracao::lerConfigVerificacaoCertificado()); };
    if (!s.exibirRelatorio)
        s.exibirRelatorio = [agora = s.agora](QWidget* pai, const TRelatorio& r) {
            TfrmRelatorio(montarDadosRelatorio(r, agora())).visualizar(pai);
        };
    return s;
}

orv::ui::TextosVisualizacao textosVisualizacao() {
    namespace txt = orv::idioma;
    orv::ui::TextosVisualizacao v;
    // Each text is taken in the current language when this function runs.
    v.tituloCertificado = t(txt::txtVisTituloCertificado);
    v.tituloLCR = t(txt::txtVisTituloLCR);
    v.geral = t(txt::txtGeral);
    v.detalhes = t(txt::txtDetalhes);
    v.caminho = t(txt::txtVisCaminho);
    v.informacoes = t(txt::txtVisInformacoes);
    v.finalidades = t(txt::txtVisFinalidades);
    v.emitidoPara = t(txt::txtVisEmitidoPara);
    v.emitidoPor = t(txt::txtVisEmitidoPor);
    v.validoDe = t(txt::txtVisValidade);
    v.campo = t(txt::txtCampo);
    v.valor = t(txt::txtValor);
    v.statusCertificado = t(txt::txtVisStatusCertificado);
    v.informacoesLCR = t(txt::txtVisInformacoesLCR);
    v.revogados = t(txt::txtVisRevogacao);
    v.certificadosRevogados = t(txt::txtVisCertificadosRevogados);
    v.numeroSerie = t(txt::txtVisNumeroSerie);
    v.dataRevogacao = t(txt::txtVisDataRevogacao);
    v.motivo = t(txt::txtVisMotivo);
    // The names are picked by position from 0 to 10, and position 7 holds an empty string.
    v.nomesMotivos = {t(txt::txtVisMotivo0), t(txt::txtVisMotivo1), t(txt::txtVisMotivo2), t(txt::txtVisMotivo3),
                      t(txt::txtVisMotivo4), t(txt::txtVisMotivo5), t(txt::txtVisMotivo6), QString(),
                      t(txt::txtVisMotivo8), t(txt::txtVisMotivo9), t(txt::txtVisMotivo10)};
    v.fechar = t(txt::txtFechar);
    v.certificadoOk = t(txt::txtVisCertificadoOk);
    v.problemaValidade = t(txt::txtVisProblemaValidade);
    v.problemaRevogado = t(txt::txtVisProblemaRevogado);
    v.problemaRaiz = t(txt::txtVisProblemaRaiz);
    v.problemaCadeia = t(txt::txtVisProblemaCadeia);
    v.problemaAssinatura = t(txt::txtVisProblemaAssinatura);
    v.problemaOutro = t(txt::txtVisProblemaOutro);
    v.todasFinalidades = t(txt::txtVisTodasFinalidades);
    // Names the extended key usages by their object identifiers. 2.5.29.37.0, the "any purpose"
    // identifier, reads as all purposes.
    v.nomesFinalidades = {
        {QStringLiteral("1.3.6.1.5.5.7.3.1"), t(txt::txtVisFinServidor)},
        {QStringLiteral("1.3.6.1.5.5.7.3.2"), t(txt::txtVisFinCliente)},
        {QStringLiteral("1.3.6.1.5.5.7.3.3"), t(txt::txtVisFinCodigo)},
        {QStringLiteral("1.3.6.1.5.5.7.3.4"), t(txt::txtVisFinEmail)},
        {QStringLiteral("1.3.6.1.5.5.7.3.8"), t(txt::txtVisFinCarimbo)},
        {QStringLiteral("1.3.6.1.5.5.7.3.9"), t(txt::txtVisFinOcsp)},
        {QStringLiteral("1.3.6.1.4.1.311.20.2.2"), t(txt::txtVisFinCartao)},
        {QStringLiteral("1.3.6.1.4.1.311.10.3.12"), t(txt::txtVisFinDocumentos)},
        {QStringLiteral("2.5.29.37.0"), t(txt::txtVisTodasFinalidades)},
    };
    // The same pictures as the verification windows: one verdict, one picture.
    v.iconeOk = iconeSinal(Sinal::Passou);
    v.iconeAlerta = iconeSinal(Sinal::Alerta);
    v.iconeFalha = iconeSinal(Sinal::Falhou);
    return v;
}

// With empty services, FluxoVerificacao's constructor fills every member through completo.
void instalarVerificacao(FabricasJanelas& fabricas) { instalarVerificacao(fabricas, ServicosVerificacao{}); }

void instalarVerificacao(FabricasJanelas& fabricas, ServicosVerificacao servicos) {
    // "Exibir Certificado" and "Exibir LCR" reach the servers, which show the
    // certificate or CRL through the process's viewers: ours, in the program's language.
    orv::ui::instalarVisualizadores(&textosVisualizacao);
    // A single flow serves all three factories, so its in-progress flag also ignores a
    // verification command that arrives from the details window. The shared pointer keeps the flow
    // alive as long as any factory copy exists.
    auto fluxo = std::make_shared<FluxoVerificacao>(std::move(servicos));
    fabricas.verificar = [fluxo](IJanelaPrincipal& janela) { fluxo->verificar(janela); };
    fabricas.detalhesVerificacao = [fluxo](IJanelaPrincipal& janela, TOrvVerificadora& v) {
        return fluxo->detalhes(janela.janela(), v);
    };
    fabricas.downloadLCR = [fluxo](IJanelaPrincipal& janela, TOrvCertificado& certificado) {
        // The flow's services are already complete, so baixarLCR is set here. The dialog's result
        // is not used.
        fluxo->servicos().baixarLCR(janela.janela(), certificado);
    };
}

}  // namespace orv::desktop::ui
