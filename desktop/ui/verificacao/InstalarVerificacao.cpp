#include "desktop/ui/verificacao/InstalarVerificacao.h"

#include <QDateTime>

#include <memory>

#include "desktop/core/services/Internet.h"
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

namespace orv::desktop::ui {

ServicosVerificacao ServicosVerificacao::completo() const {
    ServicosVerificacao s = *this;
    // The program's box keeps language 1: Portuguese titles and buttons, the
    // messages in the user's language.
    if (!s.caixa) s.caixa = std::make_shared<orv::ui::TbsSkinMessage>();
    if (!s.dialogos) s.dialogos = std::make_shared<orv::ui::DialogosArquivoQt>();
    if (!s.conectado) s.conectado = [] { return TInternet().isConectado(); };
    if (!s.baixarLCR)
        s.baixarLCR = [](QWidget* pai, TOrvCertificado& c) {
            TfrmDownloadLCR janela(pai);
            janela.setCertificado(c);
            return orv::ui::executorModal().executar(janela);
        };
    if (!s.agora) s.agora = [] { return QDateTime::currentDateTime(); };
    if (!s.exibirRelatorio)
        s.exibirRelatorio = [agora = s.agora](QWidget* pai, const TRelatorio& r) {
            TfrmRelatorio(montarDadosRelatorio(r, agora())).visualizar(pai);
        };
    return s;
}

orv::ui::TextosVisualizacao textosVisualizacao() {
    namespace tx = orv::idioma;
    auto t = [](const tx::TTextoIdioma& e) { return QString::fromUtf8(tx::texto(e)); };
    orv::ui::TextosVisualizacao v;
    v.tituloCertificado = t(tx::txtVisTituloCertificado);
    v.tituloLCR = t(tx::txtVisTituloLCR);
    v.geral = t(tx::txtGeral);
    v.detalhes = t(tx::txtDetalhes);
    v.caminho = t(tx::txtVisCaminho);
    v.informacoes = t(tx::txtVisInformacoes);
    v.finalidades = t(tx::txtVisFinalidades);
    v.emitidoPara = t(tx::txtVisEmitidoPara);
    v.emitidoPor = t(tx::txtVisEmitidoPor);
    v.validoDe = t(tx::txtVisValidade);
    v.campo = t(tx::txtCampo);
    v.valor = t(tx::txtValor);
    v.statusCertificado = t(tx::txtVisStatusCertificado);
    v.informacoesLCR = t(tx::txtVisInformacoesLCR);
    v.revogados = t(tx::txtVisRevogacao);
    v.certificadosRevogados = t(tx::txtVisCertificadosRevogados);
    v.numeroSerie = t(tx::txtVisNumeroSerie);
    v.dataRevogacao = t(tx::txtVisDataRevogacao);
    v.fechar = t(tx::txtFechar);
    v.certificadoOk = t(tx::txtVisCertificadoOk);
    v.problemaValidade = t(tx::txtVisProblemaValidade);
    v.problemaRevogado = t(tx::txtVisProblemaRevogado);
    v.problemaRaiz = t(tx::txtVisProblemaRaiz);
    v.problemaCadeia = t(tx::txtVisProblemaCadeia);
    v.problemaAssinatura = t(tx::txtVisProblemaAssinatura);
    v.problemaOutro = t(tx::txtVisProblemaOutro);
    v.todasFinalidades = t(tx::txtVisTodasFinalidades);
    return v;
}

void instalarVerificacao(FabricasJanelas& fabricas) { instalarVerificacao(fabricas, ServicosVerificacao{}); }

void instalarVerificacao(FabricasJanelas& fabricas, ServicosVerificacao servicos) {
    // "Exibir Certificado" and "Exibir LCR" reach the servers, which show the
    // certificate or CRL through the process's viewers: ours, in the program's language.
    orv::ui::instalarVisualizadores(&textosVisualizacao);
    auto fluxo = std::make_shared<FluxoVerificacao>(std::move(servicos));
    fabricas.verificar = [fluxo](IJanelaPrincipal& janela) { fluxo->verificar(janela); };
    fabricas.detalhesVerificacao = [fluxo](IJanelaPrincipal& janela, TOrvVerificadora& v) {
        return fluxo->detalhes(janela.janela(), v);
    };
    fabricas.downloadLCR = [fluxo](IJanelaPrincipal& janela, TOrvCertificado& certificado) {
        fluxo->servicos().baixarLCR(janela.janela(), certificado);
    };
}

}  // namespace orv::desktop::ui
