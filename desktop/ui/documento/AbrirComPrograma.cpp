/*
 * Opens a document in another program, working on a handed-over copy rather than the document
 * itself. The copy is refused outright when orv::os::mayOpenDocument rejects it. Its MIME type and
 * all the type's ancestors are collected, and the services are asked which installed programs
 * declare any of them. The desktop's own opener is tried only when at least one program declares
 * the type; otherwise, or when that opener fails, the chooser lists those programs. The program
 * picked there is started with an argument vector built from its executable or its desktop entry.
 * Every entry of ServicosDocumento is optional, and a missing one leads to Falhou.
 */
#include "desktop/ui/documento/AbrirComPrograma.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <stdexcept>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/documento/CopiaPrivada.h"
#include "desktop/ui/documento/ServicosDocumento.h"
#include "platform/os/Process.h"
#include "platform/ui/EscolhaPrograma.h"

namespace orv::desktop::ui {

using namespace orv::idioma;

namespace {

// Gathers the chooser's labels from the text table in the current language, so they are built
// fresh on each call.
orv::ui::TextosEscolhaPrograma textosEscolha() {
    orv::ui::TextosEscolhaPrograma t;
    t.titulo = orv::idioma::t(txtAbrirCom);
    t.pergunta = orv::idioma::t(txtEscolhaProgramaAbrir);
    t.nenhum = orv::idioma::t(txtNenhumProgramaDeclaraTipo);
    t.outro = orv::idioma::t(txtOutroPrograma);
    t.tituloOutro = orv::idioma::t(txtEscolherPrograma);
    t.abrir = orv::idioma::t(txtAbrir);
    t.cancelar = orv::idioma::t(txtCancelar);
    return t;
}

}  // namespace

DesfechoAbertura abrirEmOutroPrograma(const ServicosDocumento& servicos, QWidget* pai, const QString& documento) {
    // The program may read it after OrvSigner has closed: it is kept.
    const auto copia = criarCopiaEntregue(documento);
    if (!copia) return DesfechoAbertura::Falhou;
    const std::string caminho = copia->toStdString();
    // Refused before any program is asked, the chosen one included.
    if (!orv::os::mayOpenDocument(caminho)) return DesfechoAbertura::Falhou;

    // The type is looked up on the copy, not the original, so it comes from the copy's own name
    // and content.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(*copia);
    // The exact type comes first, then every ancestor, so a program declaring only a parent type
    // is still offered.
    std::vector<std::string> tipos = {mime.name().toStdString()};
    for (const QString& a : mime.allAncestors()) tipos.push_back(a.toStdString());
    const auto programas = servicos.programasDoTipo ? servicos.programasDoTipo(tipos)
                                                     : std::vector<orv::os::DesktopApplication>{};
    // An empty list skips the desktop opener: no installed program declares the type, so the
    // chooser shows "none" and offers another program file. A false return from the opener also
    // falls through to the chooser.
    if (!programas.empty() && servicos.abrirAssociado && servicos.abrirAssociado(caminho))
        return DesfechoAbertura::Aberto;
    if (!servicos.escolhaPrograma || !servicos.iniciarPrograma) return DesfechoAbertura::Falhou;

    orv::ui::PedidoEscolhaPrograma pedido;
    pedido.arquivo = QFileInfo(*copia).fileName();
    // Shows the readable description when the database has one, otherwise the raw type name.
    pedido.tipo = mime.comment().isEmpty() ? mime.name() : mime.comment();
    for (const auto& p : programas)
        pedido.programas.push_back({QString::fromStdString(p.id), QString::fromStdString(p.name),
                                    QString::fromStdString(p.icon)});
    pedido.textos = textosEscolha();
    const auto escolha = servicos.escolhaPrograma->escolher(pai, pedido);
    // No choice means the user dismissed the chooser, which is reported as Cancelado rather than
    // Falhou.
    if (!escolha) return DesfechoAbertura::Cancelado;

    std::vector<std::string> argv;
    // A program file picked by hand runs with exactly two arguments: its path, then the copy's
    // path.
    if (!escolha->executavel.isEmpty()) {
        argv = {escolha->executavel.toStdString(), caminho};
    } else {
        // The identifier returned by the chooser must match one of the listed programs; an
        // identifier outside that list ends in Falhou.
        const auto it = std::find_if(programas.begin(), programas.end(), [&](const orv::os::DesktopApplication& p) {
            return p.id == escolha->identificador.toStdString();
        });
        if (it == programas.end()) return DesfechoAbertura::Falhou;
        try {
            // Expands the entry's exec line with the copy's path; a line it cannot parse throws
            // invalid_argument, which becomes Falhou.
            argv = orv::os::execArguments(it->exec, caminho);
        } catch (const std::invalid_argument&) {
            return DesfechoAbertura::Falhou;
        }
    }
    return servicos.iniciarPrograma(argv) ? DesfechoAbertura::Aberto : DesfechoAbertura::Falhou;
}

}  // namespace orv::desktop::ui
