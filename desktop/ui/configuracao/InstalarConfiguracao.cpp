#include "desktop/ui/configuracao/InstalarConfiguracao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/ui/configuracao/TUConfiguracao.h"
#include "desktop/ui/configuracao/TfrmOrientacao.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmTelaSelecaoCarimbo.h"
#include "platform/ui/ExecutorModal.h"

namespace orv::desktop::ui {

namespace {

std::filesystem::path iniPrograma() {
    if (!orv::inicio::CaminhoIniPrograma.empty()) return orv::inicio::CaminhoIniPrograma;
    return orv::configuracao::localizarOrvSignerIni();
}

DependenciasConfiguracao comPrincipal(DependenciasConfiguracao deps, IJanelaPrincipal& principal) {
    deps.principal = &principal;
    return deps;
}

}  // namespace

void instalarConfiguracao(FabricasJanelas& fabricas) { instalarConfiguracao(fabricas, DependenciasConfiguracao{}); }

void instalarConfiguracao(FabricasJanelas& fabricas, const DependenciasConfiguracao& deps) {
    fabricas.seletorCertificado = [deps](IJanelaPrincipal& principal) -> std::unique_ptr<ISeletorCertificado> {
        // The store is opened here; a failure reaches the caller, which
        // reports "Erro ao iniciar formulário repositório".
        return std::make_unique<TfrmSelCertificado>(comPrincipal(deps, principal), principal.janela());
    };
    fabricas.configuracao = [deps](IJanelaPrincipal& principal) -> std::unique_ptr<IConfiguracao> {
        return std::make_unique<TUConfiguracao>(comPrincipal(deps, principal), principal.janela());
    };
    fabricas.selecaoCarimbo = [deps](IJanelaPrincipal& principal) -> std::unique_ptr<ISelecaoCarimbo> {
        return std::make_unique<TfrmTelaSelecaoCarimbo>(iniPrograma(), comPrincipal(deps, principal),
                                                        principal.janela());
    };
    fabricas.assistente = [deps](IJanelaPrincipal& principal) -> int {
        TfrmOrientacao assistente(comPrincipal(deps, principal), principal.janela());
        return orv::ui::executorModal().executar(assistente);
    };
}

}  // namespace orv::desktop::ui
