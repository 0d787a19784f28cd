// OrvSigner's program group: the main window (folder tab in front, then a
// document tab), the splash, the comment dialog, the about box, the repair
// dialog at each of its steps and the notice of a server that did not start.
// The other groups' windows are stood in for by plain demo widgets.

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <set>

#include "RegistroCenas.h"
#include "desktop/core/services/VerificaComponentes.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/principal/TfPrincipal.h"
#include "desktop/ui/principal/TfrmComentario.h"
#include "desktop/ui/principal/TfrmSplash.h"
#include "desktop/ui/principal/TfrmVerificaComponentesDialog.h"
#include "desktop/ui/principal/Tfsobre.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/TdmSkins.h"

namespace {

using namespace orv::desktop;
using namespace orv::desktop::ui;
using orv::galeria::ContextoCena;
namespace id = orv::idioma;

QString t(const id::TTextoIdioma& e) { return QString::fromUtf8(id::texto(e)); }

// Nobody answers in a picture.
class CaixaMuda final : public orv::ui::CaixaMensagem {
public:
    int MessageDlg(const QString&, orv::ui::TMsgDlgType, orv::ui::TMsgDlgButtons) override { return orv::ui::mrOk; }
};
CaixaMuda caixaMuda;

// A folder list with demo files, standing in for the folder tab.
class PastaDemo final : public IAbaPasta {
public:
    PastaDemo() : w_(std::make_unique<QTreeWidget>()) {
        w_->setHeaderLabels({t(id::txtNome), QStringLiteral("Tamanho"), QStringLiteral("Modificado")});
        const char* linhas[][3] = {{"contrato-locacao.pdf", "182 KB", "15/03/2026 10:12"},
                                   {"contrato-locacao.pdf.p7s", "191 KB", "15/03/2026 10:14"},
                                   {"nota-fiscal-0042.xml", "12 KB", "14/03/2026 17:40"},
                                   {"procuracao (v2).pdf", "96 KB", "13/03/2026 09:05"}};
        for (auto& l : linhas)
            new QTreeWidgetItem(w_.get(), {QString::fromUtf8(l[0]), QString::fromUtf8(l[1]), QString::fromUtf8(l[2])});
        w_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    QWidget* widget() override { return w_.get(); }
    void mudeIdioma() override {}
    void setModoExibicao(ModoExibicao) override {}
    void setFiltro(const QString&, const QString&) override {}
    void setPainelRepositorioVisivel(bool) override {}
    bool isPainelRepositorioVisivel() const override { return true; }
    void setPainelExplorarVisivel(bool) override {}
    bool isPainelExplorarVisivel() const override { return true; }
    QString pastaAtual() const override { return QStringLiteral("/home/demo/Documentos"); }
    QStringList arquivosSelecionados() const override { return {}; }
    bool listaComFoco() const override { return false; }
    void executarPadrao() override {}
    void mostrarPropriedades() override {}

private:
    std::unique_ptr<QTreeWidget> w_;
};

class DocumentoDemo final : public IDocumento {
public:
    DocumentoDemo() : w_(std::make_unique<QLabel>()) {
        w_->setAlignment(Qt::AlignCenter);
        w_->setStyleSheet(QStringLiteral("background: #ffffff; color: #50627a;"));
    }
    QWidget* widget() override { return w_.get(); }
    int abrirArquivo(const QString& caminho) override {
        w_->setText(caminho);
        return 1;
    }
    void atualizarPaginas() override {}
    void esconderIconeAssinado() override {}
    void mudeIdioma() override {}
    void recarregarSincronizacao() override {}
    void assinar() override {}
    void carimbar() override {}
    void assinarECarimbar() override {}

private:
    std::unique_ptr<QLabel> w_;
};

std::unique_ptr<TfPrincipal> principal(const ContextoCena& c, bool documento) {
    DependenciasPrincipal d;
    d.caixa = &caixaMuda;
    d.skins = &c.skins;
    d.fabricas.abaPasta = [](IJanelaPrincipal&, QWidget*) { return std::make_unique<PastaDemo>(); };
    d.fabricas.documento = [](IJanelaPrincipal&, QWidget*) { return std::make_unique<DocumentoDemo>(); };
    auto j = std::make_unique<TfPrincipal>(std::move(d));
    c.skins.bsMain->aplicar(*j);
    j->resize(1000, 620);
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
    }
    return j;
}

ORV_CENA_GALERIA(principal_janela, "principal-janela",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> { return principal(c, false); });

ORV_CENA_GALERIA(principal_documento, "principal-documento",
                 [](const ContextoCena& c) -> std::unique_ptr<QWidget> { return principal(c, true); });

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
                     auto d = m.criarDialogo(t(id::txtServidoresIndisponiveis) +
                                                 QStringLiteral("\n\nOrvSignerCOM.Assinador\nOrvTSPKCom.TSPK"),
                                             orv::ui::mtWarning, {orv::ui::mbOK});
                     m.Idioma = antes;
                     return d;
                 });

}  // namespace
