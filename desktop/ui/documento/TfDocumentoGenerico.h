#pragma once
// The viewer of PDF and image documents: hosts the viewer control of
// OrvImaging.so (GdViewer1) and keeps its imaging control (Imaging1), both
// made through the COM runtime. A document the control refuses leaves the
// control hidden and the file panel in its place, saying why (a format that
// cannot be shown, a damaged or empty file); the toolbar's operations then
// do nothing. A format the control does not read itself (PCX, WMF, EMF) is
// converted by the image converter on a task of its own while a busy page
// says so; the converted file is then shown, or the panel says why not
// (naming the package to install when the converting program is missing).

#include <QString>

#include <memory>

#include "desktop/ui/documento/ServicosDocumento.h"
#include "desktop/ui/documento/Visualizador.h"
#include "desktop/ui/documento/imaging/IVisualizadorImagem.h"
#include "platform/com/ComPtr.h"

class QStackedLayout;

namespace orv::ui {
class Tarefa;
struct ResultadoTarefa;
}  // namespace orv::ui

namespace orv::desktop::ui {

class PainelArquivo;

class TfDocumentoGenerico final : public Visualizador {
    Q_OBJECT
public:
    TfDocumentoGenerico(const ServicosDocumento& servicos, QWidget* pai = nullptr);
    ~TfDocumentoGenerico() override;

    void setArquivo(const QString& caminho) { caminho_ = caminho; }
    const QString& getArquivo() const { return caminho_; }
    void exibirDocumento() override;
    void ajustarZoom() override;
    void setZoom(int percentual) override;
    void paginaAnterior() override;
    void proximaPagina() override;
    int getPaginaAtual() const override;
    int getNumeroPaginas() const override;
    void irParaPagina(int pagina) override;
    int imprimir(QPagedPaintDevice& dispositivo) override;
    void girar90() override;
    void girar270() override;
    void fecharDocumento() override;
    void mudeIdioma() override;
    bool documentoExibido() const override { return exibido_; }
    bool carregando() const override;

    // For tests and the tab: the control's zoom (1.0 = 100 %) and rotation.
    double zoomAtual() const;
    int rotacaoAtual() const;
    // The last refusal of the control (ResultadoExibicao, or kSemConversor
    // when the converting program is missing), 0 when shown.
    static constexpr int kSemConversor = 100;
    int resultadoExibicao() const { return resultado_; }
    // The file the control shows: the document, or what it was converted to.
    const QString& arquivoExibido() const { return exibindo_; }
    // True when the viewer module could be created.
    bool controleDisponivel() const { return static_cast<bool>(viewer_); }
    // The panel shown in place of a refused document.
    PainelArquivo* painelArquivo() const { return painel_; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void mostrarRecusa(int resultado);
    QString motivoRecusa(int resultado) const;
    // Shows `arquivo` in the control; false (and the panel) when refused.
    bool exibirNoControle(const QString& arquivo);
    void iniciarConversao();
    void conversaoConcluida(const orv::ui::ResultadoTarefa& resultado);

    const ServicosDocumento& servicos_;
    QString caminho_;
    bool exibido_ = false;
    // The last zoom asked was "fit": a new size fits again.
    bool ajustado_ = false;
    int resultado_ = 0;
    QString exibindo_;
    QString pacoteAusente_;
    std::unique_ptr<orv::ui::Tarefa> conversao_;
    QWidget* ocupado_ = nullptr;
    orv::com::ComPtr<orv::imaging::IVisualizador> viewer_;
    orv::com::ComPtr<orv::imaging::IImagem> imaging_;
    orv::com::ComPtr<orv::imaging::IEventosVisualizador> eventos_;
    QWidget* GdViewer1 = nullptr;
    PainelArquivo* painel_ = nullptr;
    QStackedLayout* pilha_ = nullptr;
};

}  // namespace orv::desktop::ui
