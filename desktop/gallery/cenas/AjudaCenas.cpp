// The messages that say why a help-menu command, the mail recipient item or
// the start could not do what was asked: each text composed by the code
// that shows it, then drawn by the message box in the scene's language.

#include <QDialog>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <optional>
#include <string>

#include "RegistroCenas.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/principal/AjudaPrincipal.h"
#include "desktop/ui/principal/InicioPrograma.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/TdmSkins.h"

namespace {

using namespace orv::ui;
using orv::desktop::ui::AjudaPrincipal;
using orv::desktop::ui::AtualizadorPrograma;
using orv::galeria::ContextoCena;

// Keeps the last message and answers Yes, as the person at the web site's
// question would.
class CaixaGravadora final : public CaixaMensagem {
public:
    QString texto;
    TMsgDlgType tipo = mtInformation;
    int MessageDlg(const QString& mensagem, TMsgDlgType t, TMsgDlgButtons) override {
        texto = mensagem;
        tipo = t;
        return mrYes;
    }
};

class SemUpdater final : public AtualizadorPrograma {
public:
    int getUpdateType() const override { return 2; }
    int checkForUpdates() override { return 0; }
    bool isInstalado() const override { return false; }
    void setLanguage(int) override {}
    void setUpdateMode(int) override {}
    void runUpdate() override {}
};

std::unique_ptr<QWidget> caixa(const ContextoCena& c, const QString& texto, TMsgDlgType tipo) {
    TbsSkinMessage& m = *c.skins.bsSkinMessage;
    const int antes = m.Idioma;
    m.Idioma = c.idioma;
    auto d = m.criarDialogo(texto, tipo, {mbOK});
    m.Idioma = antes;
    return d;
}

// Runs one help command with nothing installed and draws what it said.
template <class Comando>
std::unique_ptr<QWidget> ajuda(const ContextoCena& c, Comando comando) {
    CaixaGravadora gravadora;
    QWidget dono;
    AjudaPrincipal::Dependencias d;
    d.caixa = &gravadora;
    d.pastaPrograma = "/opt/orvsigner/bin";
    d.abrirUrl = [](const QUrl&) { return false; };
    d.criarAtualizador = [] { return std::make_unique<SemUpdater>(); };
    AjudaPrincipal a(d, dono);
    comando(a);
    return caixa(c, gravadora.texto, gravadora.tipo);
}

}  // namespace

ORV_CENA_GALERIA(semAjuda, "ajuda-sem-arquivo-de-ajuda",
                 [](const ContextoCena& c) { return ajuda(c, [](AjudaPrincipal& a) { a.abrirAjuda(); }); });

ORV_CENA_GALERIA(semNavegador, "ajuda-site-sem-navegador",
                 [](const ContextoCena& c) { return ajuda(c, [](AjudaPrincipal& a) { a.abrirSite(); }); });

ORV_CENA_GALERIA(semUpdater, "ajuda-atualizacao-sem-updater",
                 [](const ContextoCena& c) { return ajuda(c, [](AjudaPrincipal& a) { a.executarAtualizacao(); }); });

ORV_CENA_GALERIA(semCorreio, "pasta-correio-sem-programa", [](const ContextoCena& c) {
    return caixa(c, t(orv::idioma::txtSemProgramaCorreio), mtInformation);
});

ORV_CENA_GALERIA(semTemporaria, "inicio-pasta-temporaria-indisponivel", [](const ContextoCena& c) {
    const char* antes = std::getenv("TMPDIR");
    const std::optional<std::string> guardado = antes ? std::optional<std::string>(antes) : std::nullopt;
    setenv("TMPDIR", "/nao/existe/tmp", 1);
    const QString texto = orv::desktop::ui::problemaPastaTemporaria();
    if (guardado) setenv("TMPDIR", guardado->c_str(), 1);
    else unsetenv("TMPDIR");
    return caixa(c, texto, mtError);
});
