#include "desktop/ui/documento/InstalarDocumento.h"

#include <memory>

#include "desktop/ui/documento/ConversorOffice.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "platform/os/Process.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/TbsSkinMessage.h"

namespace orv::desktop::ui {

ServicosDocumento servicosPadrao() {
    // One of each for the process: the message box keeps language 1, as the
    // program's one instance does.
    static orv::ui::TbsSkinMessage caixa;
    static orv::ui::DialogosArquivoQt dialogos;
    ServicosDocumento s;
    s.caixa = &caixa;
    s.dialogos = &dialogos;
    s.abrirAssociado = [](const std::string& caminho) { return orv::os::openDocument(caminho); };
    s.conversor = ConversorLibreOffice::localizar();
    return s;
}

void instalarDocumento(FabricasJanelas& fabricas) { instalarDocumento(fabricas, servicosPadrao()); }

void instalarDocumento(FabricasJanelas& fabricas, ServicosDocumento servicos) {
    auto s = std::make_shared<const ServicosDocumento>(std::move(servicos));
    FabricasJanelas* f = &fabricas;
    fabricas.documento = [s, f](IJanelaPrincipal& janela, QWidget* pai) -> std::unique_ptr<IDocumento> {
        TfDocumento::AbrirDetalhes detalhes;
        if (f->detalhesVerificacao) {
            auto slot = f->detalhesVerificacao;
            detalhes = [slot, &janela](orv::desktop::TOrvVerificadora& v) { return slot(janela, v); };
        }
        return std::make_unique<TfDocumento>(janela, *s, std::move(detalhes), pai);
    };
}

}  // namespace orv::desktop::ui
