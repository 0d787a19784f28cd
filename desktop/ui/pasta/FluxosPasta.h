#pragma once
// The folder tab's signing, stamping and sign-then-stamp runs over the
// selected files, through the one signing command with the main window's
// objects: its configuration window's options, its dialogs, its signer and
// stamper, its kept certificate. The folder tab's part is the selection and
// one summary box with a line per file.
//
// A run over several files shows its progress and stops between two files
// when the user cancels, or at once while a file's stamp is awaited (that
// file is not stamped): the lines of the files done are shown with the
// cancellation text after them. The user's cancellation of a dialog ends the
// run silently; any other error is shown in an error box and nothing of the
// partly built summary.

#include <QString>

#include <functional>
#include <memory>

#include "desktop/ui/comum/ComandoAssinatura.h"
#include "desktop/ui/comum/Janelas.h"
#include "platform/ui/CaixaMensagem.h"

namespace orv::desktop::ui {

class FluxosPasta {
public:
    using FabricaProgresso = ComandoAssinatura::FabricaProgresso;

    // `progresso` null: no progress is shown (tests).
    FluxosPasta(IJanelaPrincipal& principal, orv::ui::CaixaMensagem& caixa, FabricaProgresso progresso = {});

    void executar(OperacaoArquivo operacao);
    void assinarSelecionados();
    void carimbarSelecionados();
    void assinarECarimbarSelecionados();

    // The date and time written after each signed file (the system's short
    // format); tests fix it.
    std::function<QString()> agora;

private:
    QString resumo(OperacaoArquivo operacao, const ResultadoComando& resultado) const;
    void mostrar(const QString& texto, orv::ui::TMsgDlgType tipo);

    IJanelaPrincipal& principal_;
    orv::ui::CaixaMensagem& caixa_;
    FabricaProgresso progresso_;
};

}  // namespace orv::desktop::ui
