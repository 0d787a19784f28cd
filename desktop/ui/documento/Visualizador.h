#pragma once
// What the document tab asks of the viewer it holds, whatever its kind.
// Nothing raises out of a viewer: an operation that cannot act does nothing
// (or gives 0).

#include <QWidget>

#include <functional>

class QPagedPaintDevice;

namespace orv::desktop::ui {

class Visualizador : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void exibirDocumento() = 0;
    virtual void ajustarZoom() {}
    virtual void setZoom(int /*percentual*/) {}
    virtual void paginaAnterior() {}
    virtual void proximaPagina() {}
    virtual int getPaginaAtual() const { return 0; }
    virtual int getNumeroPaginas() const { return 0; }
    virtual void irParaPagina(int /*pagina*/) {}
    // Paints the document on a printer or PDF writer the tab set up; the
    // sheets painted.
    virtual int imprimir(QPagedPaintDevice& /*dispositivo*/) { return 0; }
    virtual void girar90() {}
    virtual void girar270() {}
    virtual void fecharDocumento() {}
    virtual void mudeIdioma() {}
    // True while a document is shown (the toolbar acts only then).
    virtual bool documentoExibido() const { return false; }
    // True while the document is still being prepared off the screen thread
    // (a conversion); documentoCarregado() comes when it is done.
    virtual bool carregando() const { return false; }
    // Called with the new page number after every page change.
    std::function<void(int)> aoMudarPagina;

Q_SIGNALS:
    // A document that was still loading when exibirDocumento returned is now
    // shown, or refused: pages, zoom and rotation may be read again.
    void documentoCarregado();
};

// A viewer that shows its document through another viewer (the Office one
// through the imaging one): zoom, paging, printing and closing act there.
class VisualizadorRepassado : public Visualizador {
public:
    using Visualizador::Visualizador;
    void ajustarZoom() override { alvo().ajustarZoom(); }
    void setZoom(int percentual) override { alvo().setZoom(percentual); }
    void paginaAnterior() override { alvo().paginaAnterior(); }
    void proximaPagina() override { alvo().proximaPagina(); }
    int getPaginaAtual() const override { return alvo().getPaginaAtual(); }
    int getNumeroPaginas() const override { return alvo().getNumeroPaginas(); }
    void irParaPagina(int pagina) override { alvo().irParaPagina(pagina); }
    int imprimir(QPagedPaintDevice& dispositivo) override { return alvo().imprimir(dispositivo); }
    void fecharDocumento() override { alvo().fecharDocumento(); }

protected:
    // The viewer that holds the pages.
    virtual Visualizador& alvo() const = 0;
};

}  // namespace orv::desktop::ui
