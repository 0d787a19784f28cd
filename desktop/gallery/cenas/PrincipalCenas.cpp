// OrvSigner's program group: the main window (folder tab in front, then a
// document tab), the splash, the comment dialog, the about box, the repair
// dialog at each of its steps and the notice of a server that did not start.
// The folder tab is the real one, over a demo folder; a document tab is
// stood in for by a plain demo widget.

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <set>

#include "PastaDemo.h"
#include "RegistroCenas.h"
#include "desktop/core/services/VerificaComponentes.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/pasta/InstalarPasta.h"
#include "desktop/ui/pasta/TfDiretorio.h"
#include "desktop/ui/principal/TfPrincipal.h"
#include "desktop/ui/principal/TfrmComentario.h"
#include "desktop/ui/principal/TfrmSplash.h"
#include "desktop/ui/principal/TfrmVerificaComponentesDialog.h"
#include "desktop/ui/principal/Tfsobre.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/TdmSkins.h"
#include "desktop/ui/comum/Texto.h"

namespace {

using namespace orv::desktop;
using namespace orv::desktop::ui;
using orv::galeria::ContextoCena;
namespace txt = orv::idioma;


// Nobody answers in a picture.
class CaixaMuda final : public orv::ui::CaixaMensagem {
public:
    int MessageDlg(const QString&, orv::ui::TMsgDlgType, orv::ui::TMsgDlgButtons) override { return orv::ui::mrOk; }
};
CaixaMuda caixaMuda;

class DocumentoDemo final : public IDocumento {
public:
    explicit DocumentoDemo(IJanelaPrincipal& janela) : janela_(janela), w_(std::make_unique<QLabel>()) {
        w_->setAlignment(Qt::AlignCenter);
        w_->setStyleSheet(QStringLiteral("background: #ffffff; color: #50627a;"));
    }
    QWidget* widget() override { return w_.get(); }
    int abrirArquivo(const QString& caminho) override {
        caminho_ = caminho;
        w_->setText(caminho);
        return 1;
    }
    void atualizarPaginas() override {}
    void esconderIconeAssinado() override {}
    // The demo signature's verdict: a warning (its root is no ICP-Brasil root).
    int getEstado() const override { return 2; }
    void mudeIdioma() override {}
    void recarregarSincronizacao() override {}
    // As a signing run from the tab ends: the signature beside the
    // document, and the tab becomes its tab.
    void assinar() override {
        const QString p7s = caminho_ + QStringLiteral(".p7s");
        QFile f(p7s);
        if (f.open(QIODevice::WriteOnly)) f.write("demo");
        w_->setText(p7s);
        janela_.documentoAssinado(*this, p7s);
    }
    void carimbar() override {}
    void assinarECarimbar() override {}

private:
    IJanelaPrincipal& janela_;
    QString caminho_;
    std::unique_ptr<QLabel> w_;
};

std::unique_ptr<TfPrincipal> principal(const ContextoCena& c, bool documento, bool assinado = false) {
    DependenciasPrincipal d;
    d.caixa = &caixaMuda;
    d.skins = &c.skins;
    // The real folder tab, as users see it, rooted at the demo folder with a
    // signature selected.
    instalarPasta(d.fabricas);
    auto feita = std::make_shared<QPointer<TfDiretorio>>();
    d.fabricas.abaPasta = [real = d.fabricas.abaPasta, feita, hoje = c.agora.date()](IJanelaPrincipal& j,
                                                                                      QWidget* pai) {
        std::unique_ptr<IAbaPasta> aba = real(j, pai);
        if (auto* p = dynamic_cast<TfDiretorio*>(aba.get())) {
            p->setDataAtual(hoje);
            p->abrirPasta(orv::galeria::pastaDemo());
            p->selecionar({QStringLiteral("contrato-locacao.pdf.p7s")});
            *feita = p;
        }
        return aba;
    };
    d.fabricas.documento = [](IJanelaPrincipal& j, QWidget*) { return std::make_unique<DocumentoDemo>(j); };
    auto j = std::make_unique<TfPrincipal>(std::move(d));
    c.skins.bsMain->aplicar(*j);
    j->resize(1000, 620);
    if (TfDiretorio* pasta = *feita) {
        // Shown while it settles: a list lays its items out once it has a size.
        j->show();
        orv::galeria::esperar([pasta] { return pasta->arquivosSelecionados().size() == 1; });
    }
    if (documento) {
        // Opened as the program opens files: the unsigned one's caption
        // carries the suffix in the scene's language.
        static const QString pasta = [] {
            const QString p = QDir::tempPath() + QStringLiteral("/orv-galeria-principal");
            QDir().mkpath(p);
            for (const char* n : {"procuracao (v2).pdf", "contrato-locacao.pdf.p7s"}) {
                QFile f(p + QLatin1Char('/') + QString::fromUtf8(n));
                f.open(QIODevice::WriteOnly);
                f.write("demo");
            }
            return p;
        }();
        j->abrirArquivo(pasta + QStringLiteral("/contrato-locacao.pdf.p7s"));
        j->abrirArquivo(pasta + QStringLiteral("/procuracao (v2).pdf"));
        // The unsigned document signed from its tab: the tab is now the
        // signature's (caption without the suffix, the signed icon).
        if (assinado && j->documentoAtivo()) j->documentoAtivo()->assinar();
    }
    return j;
}

ORV_CENA_GALERIA(principal_janela, "principal-janela",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> { return principal(c, false); });

// The language menu with its flags, the scene's language ticked.
ORV_CENA_GALERIA(principal_menu_idioma, "principal-menu-idioma", [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
    auto j = principal(c, false);
    auto fundo = std::make_unique<QWidget>();
    fundo->setWindowTitle(QStringLiteral("mn_idioma1"));
    auto* layout = new QVBoxLayout(fundo.get());
    auto* imagem = new QLabel(fundo.get());
    if (QMenu* m = j->findChild<QMenu*>(QStringLiteral("mn_idioma1"))) {
        m->adjustSize();
        imagem->setPixmap(m->grab());
    }
    layout->addWidget(imagem);
    fundo->resize(std::max(240, imagem->sizeHint().width() + 40), imagem->sizeHint().height() + 30);
    return fundo;
});

ORV_CENA_GALERIA(principal_documento, "principal-documento",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> { return principal(c, true); });

ORV_CENA_GALERIA(principal_documento_assinado, "principal-documento-assinado",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> { return principal(c, true, true); });

ORV_CENA_GALERIA(principal_splash, "principal-splash",
                 [](const ContextoCena&) -> std::unique_ptr<QWidget> { return std::make_unique<TfrmSplash>(); });

ORV_CENA_GALERIA(principal_comentario, "principal-comentario", [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
    auto d = std::make_unique<TfrmComentario>(nullptr);
    c.skins.bsInternas->aplicar(*d);
    return d;
});

ORV_CENA_GALERIA(principal_sobre, "principal-sobre", [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
    auto d = std::make_unique<Tfsobre>(QCoreApplication::applicationDirPath().toStdString());
    c.skins.bsInternas->aplicar(*d);
    return d;
});

// The installation checker of the repair scenes: nothing in a folder that
// does not exist, nothing creatable, and a registration that fails.
class NadaCria final : public CriadorComponentes {
public:
    bool podeCriar(Componente) override { return false; }
};

TVerificaComponentes& verificadorDemo() {
    static TVerificaComponentes v = [] {
        OpcoesVerificacao o;
        o.pastaPrograma = "/nonexistent/orvsigner";
        o.programaRegistro = {"/bin/false"};
        TVerificaComponentes r(o, std::make_unique<NadaCria>());
        r.verificar();
        return r;
    }();
    return v;
}

std::unique_ptr<TfrmVerificaComponentesDialog> reparo(const ContextoCena& c) {
    auto d = std::make_unique<TfrmVerificaComponentesDialog>(verificadorDemo(), caixaMuda);
    c.skins.bsInternas->aplicar(*d);
    return d;
}

ORV_CENA_GALERIA(principal_reparo_pergunta, "principal-reparo-pergunta",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> { return reparo(c); });

ORV_CENA_GALERIA(principal_reparo_detalhes, "principal-reparo-detalhes",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
                     auto d = reparo(c);
                     d->alternarDetalhes();
                     return d;
                 });

// Details opened and closed again: the window is back to its first height.
ORV_CENA_GALERIA(principal_reparo_detalhes_fechados, "principal-reparo-detalhes-fechados",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
                     auto d = reparo(c);
                     d->show();
                     d->alternarDetalhes();
                     d->alternarDetalhes();
                     return d;
                 });

ORV_CENA_GALERIA(principal_reparo_processo, "principal-reparo-processo",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
                     auto d = reparo(c);
                     d->solucionar();
                     return d;
                 });

ORV_CENA_GALERIA(principal_reparo_resultado, "principal-reparo-resultado",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
                     auto d = reparo(c);
                     d->solucionar();
                     d->avancar();
                     return d;
                 });

ORV_CENA_GALERIA(principal_servidores, "principal-servidores-indisponiveis",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> {
                     orv::ui::TbsSkinMessage& m = *c.skins.bsSkinMessage;
                     const int antes = m.Idioma;
                     m.Idioma = c.idioma;
                     auto d = m.criarDialogo(t(txt::txtServidoresIndisponiveis) +
                                                 QStringLiteral("\n\nOrvSignerCOM.Assinador\nOrvTSPKCom.TSPK"),
                                             orv::ui::mtWarning, {orv::ui::mbOK});
                     m.Idioma = antes;
                     return d;
                 });

}  // namespace
