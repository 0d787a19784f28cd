#include "desktop/ui/configuracao/InstalarConfiguracao.h"

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/ui/configuracao/TUConfiguracao.h"
#include "desktop/ui/configuracao/TfrmOrientacao.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmTelaSelecaoCarimbo.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "platform/ui/ExecutorModal.h"

#include <QApplication>

namespace orv::desktop::ui {

namespace {

std::filesystem::path iniPrograma() {
    if (!orv::inicio::CaminhoIniPrograma.empty()) return orv::inicio::CaminhoIniPrograma;
    return orv::configuracao::localizarOrvSignerIni();
}

// The main window, and the CRL download dialog of the slots when the
// program has one (looked up when the chooser needs it: the verification
// windows may be installed after this group).
DependenciasConfiguracao comPrincipal(DependenciasConfiguracao deps, IJanelaPrincipal& principal,
                                      const FabricasJanelas* fabricas) {
    deps.principal = &principal;
    if (!deps.baixarLCR && fabricas != nullptr) {
        deps.baixarLCR = [fabricas, &principal](TOrvCertificado& certificado) {
            if (fabricas->downloadLCR) {
                fabricas->downloadLCR(principal, certificado);
                return;
            }
            QApplication::setOverrideCursor(Qt::WaitCursor);
            try {
                certificado.baixarCRL();
            } catch (...) {
                QApplication::restoreOverrideCursor();
                throw;
            }
            QApplication::restoreOverrideCursor();
        };
    }
    return deps;
}

}  // namespace

void instalarConfiguracao(FabricasJanelas& fabricas) { instalarConfiguracao(fabricas, DependenciasConfiguracao{}); }

void instalarConfiguracao(FabricasJanelas& alvo, const DependenciasConfiguracao& deps) {
    // The slots live as long as the program's composition root.
    const FabricasJanelas* fabricas = &alvo;
    alvo.seletorCertificado = [deps, fabricas](IJanelaPrincipal& principal) -> std::unique_ptr<ISeletorCertificado> {
        // The store is opened here; a failure reaches the caller, which
        // reports "Erro ao iniciar formulário repositório".
        return std::make_unique<TfrmSelCertificado>(comPrincipal(deps, principal, fabricas), principal.janela());
    };
    alvo.configuracao = [deps, fabricas](IJanelaPrincipal& principal) -> std::unique_ptr<IConfiguracao> {
        return std::make_unique<TUConfiguracao>(comPrincipal(deps, principal, fabricas), principal.janela());
    };
    alvo.selecaoCarimbo = [deps, fabricas](IJanelaPrincipal& principal) -> std::unique_ptr<ISelecaoCarimbo> {
        return std::make_unique<TfrmTelaSelecaoCarimbo>(iniPrograma(), comPrincipal(deps, principal, fabricas),
                                                        principal.janela());
    };
    alvo.assistente = [deps, fabricas](IJanelaPrincipal& principal) -> int {
        TfrmOrientacao assistente(comPrincipal(deps, principal, fabricas), principal.janela());
        return orv::ui::executorModal().executar(assistente);
    };
}

}  // namespace orv::desktop::ui
