#include "desktop/ui/documento/InstalarDocumento.h"

#include <memory>

#include "desktop/ui/documento/ConversorImagem.h"
#include "desktop/ui/documento/ConversorOffice.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "platform/os/Process.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "platform/os/DesktopApplications.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/EscolhaPrograma.h"
#include "platform/ui/TbsSkinMessage.h"

namespace orv::desktop::ui {

// Builds the program's default document services. The message box, file dialogs and program
// chooser are function-level statics, created on the first call and shared by every
// ServicosDocumento returned later. The converters are located anew on each call.
ServicosDocumento servicosPadrao() {
    // One of each for the process: the message box keeps language 1, as the
    // program's one instance does.
    static orv::ui::TbsSkinMessage caixa;
    static orv::ui::DialogosArquivoQt dialogos;
    static orv::ui::EscolhaProgramaQt escolha(dialogos);
    ServicosDocumento s;
    s.caixa = &caixa;
    s.dialogos = &dialogos;
    s.abrirAssociado = [](const std::string& caminho) { return orv::os::openDocument(caminho); };
    s.programasDoTipo = [](const std::vector<std::string>& tipos) {
        // Names in the program's language, where the entries have them.
        static const char* const kLocais[] = {"pt_BR", "en", "es"};
        // Languages 1 to 3 map to the locale at index i-1, so 2 gives "en"; any other value falls
        // back to "pt_BR".
        const int i = orv::idioma::IdiomaAtual;
        return orv::os::applicationsForTypes(tipos, orv::os::ApplicationSearch::fromEnvironment(),
                                             kLocais[(i >= 1 && i <= 3) ? i - 1 : 0]);
    };
    s.escolhaPrograma = &escolha;
    s.iniciarPrograma = [](const std::vector<std::string>& argv) { return orv::os::startDetached(argv); };
    s.conversor = ConversorLibreOffice::localizar();
    // The image converter uses the same Office converter, which is null when LibreOffice is
    // absent.
    s.conversorImagem = ConversorImagemExterno::localizar(s.conversor);
    return s;
}

// Installs the document factory with servicosPadrao().
void instalarDocumento(FabricasJanelas& fabricas) { instalarDocumento(fabricas, servicosPadrao()); }

void instalarDocumento(FabricasJanelas& fabricas, ServicosDocumento servicos) {
    // The lambdas keep a pointer to `fabricas` and read its members only when called, so
    // `fabricas` must outlive them. Factories set after installation are still picked up.
    FabricasJanelas* f = &fabricas;
    // Each tab makes its own dialogs with the program's factories, looked up
    // when the tab first needs one.
    JanelasDocumento& j = servicos.janelas;
    // Only factories the caller left empty are filled in; those supplied in `servicos` are kept.
    if (!j.seletor)
        j.seletor = [f](IJanelaPrincipal& janela) -> std::unique_ptr<ISeletorCertificado> {
            return f->seletorCertificado ? f->seletorCertificado(janela) : nullptr;
        };
    if (!j.comentario)
        j.comentario = [f](IJanelaPrincipal& janela) -> std::unique_ptr<IComentario> {
            return f->comentario ? f->comentario(janela.janela()) : nullptr;
        };
    if (!j.selecao)
        j.selecao = [f](IJanelaPrincipal& janela) -> std::unique_ptr<ISelecaoCarimbo> {
            return f->selecaoCarimbo ? f->selecaoCarimbo(janela) : nullptr;
        };
    // One immutable copy of the services, kept alive by the factory and shared by reference with
    // every TfDocumento it makes.
    auto s = std::make_shared<const ServicosDocumento>(std::move(servicos));
    fabricas.documento = [s, f](IJanelaPrincipal& janela, QWidget* pai) -> std::unique_ptr<IDocumento> {
        TfDocumento::AbrirDetalhes detalhes;
        // Without a verification-details factory the handler stays empty. The handler captures the
        // window by reference, so it must not outlive that window.
        if (f->detalhesVerificacao) {
            auto slot = f->detalhesVerificacao;
            detalhes = [slot, &janela](orv::desktop::TOrvVerificadora& v) { return slot(janela, v); };
        }
        return std::make_unique<TfDocumento>(janela, *s, std::move(detalhes), pai);
    };
}

}  // namespace orv::desktop::ui
