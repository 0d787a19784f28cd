#pragma once
// TfDocumento: one opened file in a tab of the main window. A toolbar (save,
// print, open in the associated program, close, zoom steps, pages,
// rotation), the signatures panel at the left when the file is a .p7s, and
// the document in the viewer of its kind: imaging (PDF and images), Office
// (Word and Excel through a PDF conversion) or text. The main window's
// sign, stamp and sign-then-stamp commands act on the tab through
// `assinar`, `carimbar` and `assinarECarimbar`; after each the tab reopens
// on the resulting signature.
//
// The flows run the one signing command with the tab's own signer, stamper,
// certificate chooser, comment dialog and time-stamp server selection (made
// on first use), and read their options from the settings the main window's
// configuration window holds; stamps from a tab take the time-stamp server's
// default digest. A missing object is reported, never skipped silently. After
// a signature is written the tab becomes that signature's tab, and the main
// window is told so (its caption, kind and path follow).

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "desktop/ui/comum/ComandoAssinatura.h"
#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/documento/ResumoAssinatura.h"
#include "desktop/ui/documento/ServicosDocumento.h"
#include "platform/ui/CaixaMensagem.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;

namespace orv::desktop::ui {

class TfAssinante;
class Visualizador;

class TfDocumento final : public QWidget, public IDocumento {
    Q_OBJECT
public:
    // The viewer kinds, numbered as the tab keeps them.
    enum TipoVisualizador : int { Nenhum = 0, Office = 1, Imagem = 2, Texto = 3 };
    // The zoom list, top to bottom; "100%" is entry 3.
    static const QStringList& entradasZoom();

    // True when something changed there (CRLs were installed): the panel
    // verifies the same file again.
    using AbrirDetalhes = std::function<bool(orv::desktop::TOrvVerificadora&)>;
    using CriarVerificadora = std::function<std::unique_ptr<orv::desktop::TOrvVerificadora>()>;

    TfDocumento(IJanelaPrincipal& janela, const ServicosDocumento& servicos, AbrirDetalhes detalhes,
                QWidget* pai = nullptr, CriarVerificadora criarVerificadora = {});
    ~TfDocumento() override;

    // IDocumento
    QWidget* widget() override { return this; }
    int abrirArquivo(const QString& caminho) override;
    void atualizarPaginas() override;
    void esconderIconeAssinado() override;
    void mudeIdioma() override;
    void recarregarSincronizacao() override;
    void assinar() override;
    void carimbar() override;
    void assinarECarimbar() override;

    // Shows `documento` with the panel over results worked out elsewhere
    // (the gallery's fixed data), as opening `assinatura` would.
    void exibirResumos(std::vector<ResumoAssinatura> resumos, const QString& assinatura, const QString& documento);

    // Reopens the tab on a signature written by a flow.
    void recarregar(const QString& caminho);

    int getEstado() const override { return estado_; }
    int getTipoVisualizador() const { return tipo_; }
    const QString& getCaminhoDocumento() const { return documento_; }
    const QString& getCaminhoAssinatura() const { return assinatura_; }
    TfAssinante* painelAssinaturas() const { return assinante_; }
    Visualizador* visualizador() const { return visualizador_; }

    // The toolbar's handlers (the buttons call them; tests too).
    void zoomSelecionado(int indice);
    void zoomMaior();
    void zoomMenor();
    void zoomAjustar();
    void paginaAnterior();
    void proximaPagina();
    void irParaPaginaDigitada();
    void girar90();
    void girar270();
    void salvar();
    void abrirEmProgramaAssociado();
    void imprimir();
    void fechar();
    void alternarPainel();
    void verDetalhes();

private:
    void criarControles();
    void criarBarra();
    void criarGrupoZoom();
    void criarGrupoPaginas();
    void criarGrupoRotacao();
    void criarFaixa();
    void criarDivisor();
    void montarLayout();
    void ligarSinais();
    void criarPainel();
    // Opens documento_ in the viewer of its kind.
    void abrirVisualizador();
    void rotularStatus();
    void fecharPainel();
    void mostrarGrupos(bool zoom, bool paginas, bool rotacao, bool impressao);
    void habilitarGrupos();
    void mostrarPaginaAtual();
    int mensagem(const QString& texto, orv::ui::TMsgDlgType tipo, orv::ui::TMsgDlgButtons botoes);

    class ContextoAba;
    QString arquivoDaAba() const;
    // Runs `operacao` on `arquivo` and shows a failure; the file's result
    // when it succeeded, else null (cancelled or failed, already told).
    const ResultadoArquivo* executarComando(OperacaoArquivo operacao, const QString& arquivo,
                                            ResultadoComando& resultado);
    QString dataHoraAtual() const;
    // An error box with the exception's text; a cancellation shows nothing.
    void relatarExcecao(const std::exception& e);

    IJanelaPrincipal& janela_;
    const ServicosDocumento& servicos_;
    AbrirDetalhes detalhes_;
    CriarVerificadora criarVerificadora_;
    int idioma_ = 0;
    int estado_ = 0;
    int tipo_ = Nenhum;
    QString documento_;
    QString assinatura_;
    int zoomLembrado_ = 3;
    // The tab's own objects, made on first use: what one tab chooses or
    // sets never reaches the main window or another tab.
    std::shared_ptr<orv::desktop::TOrvCertificado> ultimoCertificado_;
    std::unique_ptr<orv::desktop::TOrvAssinadora> assinadora_;
    std::unique_ptr<orv::desktop::TOrvCarimbadora> carimbadora_;
    std::unique_ptr<ISeletorCertificado> seletor_;
    std::unique_ptr<IComentario> comentario_;
    std::unique_ptr<ISelecaoCarimbo> selecao_;

    TfAssinante* assinante_ = nullptr;
    Visualizador* visualizador_ = nullptr;

    QFrame* PanelIconeAssinado;
    QToolButton* btnStatus;
    QToolButton* btnDetalhes;
    QSplitter* bsSplitter;
    QWidget* panelAssinantes;
    QWidget* panelDocumento;
    QFrame* bsSkinControlBar1;
    QToolButton* bsButtonSalvar;
    QToolButton* bsButtonImprimir;
    QToolButton* bsEnviarEmail;
    QToolButton* bsAbrir;
    QToolButton* bsFechar;
    QFrame* bsSkinPanelPorcentagem;
    QToolButton* bsZoomIn;
    QToolButton* bsZoomOut;
    QToolButton* bsZoomFit;
    QComboBox* bsZoom;
    QFrame* bsPanelPagina;
    QToolButton* bsPrevious;
    QLineEdit* edtPagAtual;
    QLabel* lblBarra;
    QLabel* lbTotalPag;
    QToolButton* bsNext;
    QFrame* bsPanelRotate;
    QToolButton* bsRotate90;
    QToolButton* bsRotate270;
};

}  // namespace orv::desktop::ui
