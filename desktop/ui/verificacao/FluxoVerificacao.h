#pragma once
// The verification command of the main window and of the folder tab: takes
// the folder tab's selected file, takes the document beside a detached
// signature (or asks for it when there is none), runs the verification driver and opens the details
// window for the results that carry signatures. Main thread only.
//
// The verification runs on the main thread (the servers' objects belong to
// it) behind a busy cursor and the loading window, with no event processing
// while it runs, so no window can close under it; a command that arrives
// while one runs (from inside the details window's modal loop) is ignored.

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/verificacao/ServicosVerificacao.h"

namespace orv::desktop::ui {

class FluxoVerificacao {
public:
    explicit FluxoVerificacao(ServicosVerificacao servicos = {});

    // btnVerificarClick.
    void verificar(IJanelaPrincipal& janela);
    // The details window over `verificadora`'s last results, modal; true when
    // CRLs were installed by download while it was open. Nothing is shown
    // for an empty result list.
    bool detalhes(QWidget* pai, TOrvVerificadora& verificadora);

    bool emExecucao() const { return emExecucao_; }
    const ServicosVerificacao& servicos() const { return servicos_; }

private:
    ServicosVerificacao servicos_;
    bool emExecucao_ = false;
};

}  // namespace orv::desktop::ui
