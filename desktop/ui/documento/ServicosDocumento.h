#pragma once
// What the document tab and its viewers need from outside the window: the
// message box, the file dialogs, how a document is opened in the associated
// program or in one the user chooses, how an Office document becomes a PDF
// and an image the viewer module cannot read becomes one it can, the clock,
// and the folder whose OrvSigner.ini gives the ICP-Brasil checker's options.
// The program gets the real ones from instalarDocumento; tests script them.

#include <QDateTime>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/ui/comum/DeclaracoesServicos.h"
#include "desktop/ui/comum/Janelas.h"
#include "platform/os/DesktopApplications.h"

namespace orv::ui {
class EscolhaPrograma;
}

namespace orv::desktop::ui {

class ConversorImagem;
class ConversorOffice;

// How a document tab makes its own objects. Empty servers' factories make the
// real wrappers; an empty dialog factory means the tab has no such dialog.
struct JanelasDocumento {
    std::function<std::unique_ptr<TOrvAssinadora>()> assinadora;
    std::function<std::unique_ptr<TOrvCarimbadora>()> carimbadora;
    std::function<std::unique_ptr<ISeletorCertificado>(IJanelaPrincipal&)> seletor;
    std::function<std::unique_ptr<IComentario>(IJanelaPrincipal&)> comentario;
    std::function<std::unique_ptr<ISelecaoCarimbo>(IJanelaPrincipal&)> selecao;
};

struct ServicosDocumento {
    orv::ui::CaixaMensagem* caixa = nullptr;       // not owned; required
    orv::ui::DialogosArquivo* dialogos = nullptr;  // not owned; required
    // Opens a document with the desktop's handler; false when it could not
    // (platform/os openDocument: executable types are refused).
    std::function<bool(const std::string& caminho)> abrirAssociado;
    // The programs that open a file of these MIME types (the type, then its
    // ancestors), the associated one first; none means the desktop has no
    // program for the type, and the "open with" chooser is offered.
    std::function<std::vector<orv::os::DesktopApplication>(const std::vector<std::string>& tipos)>
        programasDoTipo;
    // The "open with" chooser (not owned); null: an error box instead.
    orv::ui::EscolhaPrograma* escolhaPrograma = nullptr;
    // Starts the program the user chose, as an argument vector.
    std::function<bool(const std::vector<std::string>& argv)> iniciarPrograma;
    // Null: Office documents show the file panel.
    std::shared_ptr<ConversorOffice> conversor;
    // Null: PCX, WMF and EMF show the file panel.
    std::shared_ptr<ConversorImagem> conversorImagem;
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };
    // The tab's own signer, stamper and dialogs; instalarDocumento takes the
    // dialogs from the program's window factories.
    JanelasDocumento janelas;
};

// The program's services: the skinned message box in language 1 (its titles
// and buttons stay Portuguese), Qt's file dialogs through the modal runner,
// xdg-open, the desktop's applications with the "open with" window, and the
// converters over LibreOffice, netpbm and libwmf where installed.
ServicosDocumento servicosPadrao();

}  // namespace orv::desktop::ui
