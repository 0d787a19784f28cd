#pragma once
// TOrvSignerFacade: the windowless run of one command given on the command
// line (the Explorer menu's "Assinar", "Carimbar", "Assinar e Carimbar"):
// argument 1 the file, argument 2 the command (1 sign or co-sign a .p7s, 2
// stamp a .p7s, 3 sign then stamp). Its settings come from OrvSigner.ini,
// not from the configuration window; the chooser, the comment dialog and the
// server selection appear as top-level windows, made on first use and kept
// for the run; one message box tells the outcome.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "desktop/core/wrappers/ContextoCom.h"
#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/comum/ComandoAssinatura.h"

namespace orv::ui {
class CaixaMensagem;
}

namespace orv::desktop::ui {

// How the facade makes its dialogs (each called once, on first use; a null
// result counts as a dialog that cannot be shown).
struct DialogosFacade {
    std::function<std::unique_ptr<ISeletorCertificado>()> seletor;
    std::function<std::unique_ptr<IComentario>()> comentario;
    std::function<std::unique_ptr<ISelecaoCarimbo>()> selecao;
};

class TOrvSignerFacade {
public:
    // Makes the signer and the stamper: raises ErroDesktop when either
    // server object cannot be made. `ini` null: the user's OrvSigner.ini,
    // else the program folder's.
    TOrvSignerFacade(DialogosFacade dialogos, orv::ui::CaixaMensagem& caixa,
                     std::filesystem::path ini = {},
                     std::shared_ptr<const ContextoCom> contexto = ContextoCom::padrao());
    ~TOrvSignerFacade();
    TOrvSignerFacade(const TOrvSignerFacade&) = delete;
    TOrvSignerFacade& operator=(const TOrvSignerFacade&) = delete;

    // Runs the command; reports in message boxes. The exit code: 0 done or
    // nothing to do, 1 a failure was shown, 2 the user cancelled.
    int executar(const QStringList& argumentos);

    // The date and time written in the messages; tests fix it.
    std::function<QString()> agora;

private:
    orv::configuracao::TOrvConfiguracaoGeral& getConfiguracaoGeral();
    ISeletorCertificado* getFormSelCertificado();
    IComentario* getFormComentario();
    ISelecaoCarimbo* getFormSelecaoCarimbo();
    std::shared_ptr<TOrvCertificado> abrirCertificado(const std::string& thumbprint) const;
    // The run's options, from the settings file read again.
    OpcoesAssinatura opcoes();

    class Contexto;

    DialogosFacade dialogos_;
    orv::ui::CaixaMensagem& caixa_;
    std::filesystem::path caminhoIni_;
    std::shared_ptr<const ContextoCom> contexto_;

    std::unique_ptr<IComentario> comentario_;
    std::unique_ptr<ISeletorCertificado> seletor_;
    std::unique_ptr<orv::configuracao::TOrvConfiguracaoGeral> configuracao_;
    std::shared_ptr<TOrvCertificado> certificado_;
    std::unique_ptr<TOrvAssinadora> assinadora_;
    std::unique_ptr<TOrvCarimbadora> carimbadora_;
    std::unique_ptr<ISelecaoCarimbo> selecao_;
};

// The facade's own stamp-status text: the shared table, except that -50400
// reads with the fallback text.
std::string mensagemErroCarimboFacade(int codigo);

}  // namespace orv::desktop::ui
