#pragma once
// AbasPrincipal: the main window's page control `pagecontrolPrincipal`. Tab 0
// is the folder tab, each further tab one opened document, both made by the
// program's factories (FabricasJanelas: `abaPasta`, `documento`). It opens a
// file into a tab (the same unsigned document twice goes back to its tab; a
// signature whose verification fails opens none), closes tabs, names each
// document tab "aba" and a free number below 10000 with its document "Doc"
// and that name, and captions every tab from what it was opened with, so
// that a language change relabels them all.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "desktop/ui/comum/Janelas.h"

class QTabWidget;
class QWidget;

namespace orv::ui {
class CaixaMensagem;
}

namespace orv::desktop::ui {

class TfrmCarregando;

class AbasPrincipal final : public QObject {
    Q_OBJECT
public:
    // The page control is made in `dono` (the window places it); the
    // factories' windows are told `janela`. `fabricas` and `caixa` must
    // outlive this object.
    AbasPrincipal(QWidget& dono, IJanelaPrincipal& janela, const FabricasJanelas& fabricas,
                  orv::ui::CaixaMensagem& caixa);
    // Closes every tab, the documents first.
    ~AbasPrincipal() override;
    AbasPrincipal(const AbasPrincipal&) = delete;
    AbasPrincipal& operator=(const AbasPrincipal&) = delete;

    QTabWidget* paginas() const { return pagecontrolPrincipal; }
    // The folder tab, made by the factory; without one the tab says plainly
    // that no folder view exists. Null when there is none.
    IAbaPasta* abrirPasta();
    IAbaPasta* abaPasta() const { return abaPasta_.get(); }
    bool naPasta() const;
    IDocumento* documentoAtivo() const;

    // "Arquivo inexistente" for a file that is not there; otherwise a tab
    // for it (signed when its extension is ".p7s") while the loading window
    // shows.
    void abrirArquivo(const QString& caminho);
    // The document of a tab became the signature `assinatura`: the tab is
    // now the signature's. False when no tab holds `documento`.
    bool documentoAssinado(IDocumento& documento, const QString& assinatura);
    // The tab in front; errors are swallowed.
    void fecharAtiva();
    void fecharTodas();
    // Every caption in IdiomaAtual.
    void mudeIdioma();

Q_SIGNALS:
    // Another tab came to the front (or none is left).
    void abaMudou();

private:
    enum class TipoAba { Pasta = 1, Assinado = 2, NaoAssinado = 3 };
    // What a tab was opened with: its caption is rebuilt from this, never
    // from the caption shown.
    struct Aba {
        QWidget* pagina = nullptr;
        TipoAba tipo = TipoAba::Pasta;
        QString nomeArquivo;
        QString caminho;
        std::unique_ptr<IDocumento> documento;
    };

    void abrirAba(const QString& legenda, const QString& caminho, TipoAba tipo);
    QString legendaAba(const Aba& aba) const;
    QString nomeLivreAba() const;
    void fecharPagina(int indice);
    const Aba* abaDe(QWidget* pagina) const;
    void informar(const QString& texto, int tipo);

    QWidget& dono_;
    IJanelaPrincipal& janela_;
    const FabricasJanelas& fabricas_;
    orv::ui::CaixaMensagem& caixa_;
    QTabWidget* pagecontrolPrincipal = nullptr;
    QPointer<TfrmCarregando> carregando_;
    std::unique_ptr<IAbaPasta> abaPasta_;
    std::vector<std::unique_ptr<Aba>> abas_;
};

}  // namespace orv::desktop::ui
