#include "desktop/ui/pasta/InstalarPasta.h"

#include "desktop/ui/comum/JanelaPrincipalVazia.h"
#include "desktop/ui/pasta/FluxosPasta.h"
#include "desktop/ui/pasta/TOrvSignerFacade.h"
#include "desktop/ui/pasta/TfDiretorio.h"
#include "platform/ui/TbsSkinMessage.h"

namespace orv::desktop::ui {

namespace {

// The message box of this group's windows and runs: one for the process, its
// titles and buttons in Portuguese as the program's one box keeps them.
orv::ui::CaixaMensagem& caixa() {
    static auto* unica = new orv::ui::TbsSkinMessage();  // kept to the end of the process
    return *unica;
}

}  // namespace

void instalarPasta(FabricasJanelas& fabricas) {
    fabricas.abaPasta = [](IJanelaPrincipal& principal, QWidget* pai) -> std::unique_ptr<IAbaPasta> {
        return std::make_unique<TfDiretorio>(principal, caixa(), pai);
    };
    fabricas.operacaoPasta = [](IJanelaPrincipal& principal, OperacaoArquivo operacao) {
        FluxosPasta fluxos(principal, caixa(), [&principal] { return criarProgressoLoteQt(principal.janela()); });
        fluxos.executar(operacao);
    };
    FabricasJanelas* f = &fabricas;
    fabricas.execucaoSemJanela = [f](const QStringList& argumentos) -> int {
        // The command-line run has no main window: the dialogs it makes
        // through the shared slots see one that holds nothing.
        JanelaPrincipalVazia semJanela;
        DialogosFacade dialogos;
        dialogos.seletor = [f, &semJanela]() -> std::unique_ptr<ISeletorCertificado> {
            return f->seletorCertificado ? f->seletorCertificado(semJanela) : nullptr;
        };
        dialogos.selecao = [f, &semJanela]() -> std::unique_ptr<ISelecaoCarimbo> {
            return f->selecaoCarimbo ? f->selecaoCarimbo(semJanela) : nullptr;
        };
        dialogos.comentario = [f]() -> std::unique_ptr<IComentario> {
            return f->comentario ? f->comentario(nullptr) : nullptr;
        };
        try {
            TOrvSignerFacade facade(std::move(dialogos), caixa());
            return facade.executar(argumentos);
        } catch (const std::exception& e) {
            // A server that cannot be started: the run ends with its message.
            caixa().MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
            return 1;
        }
    };
}

}  // namespace orv::desktop::ui
