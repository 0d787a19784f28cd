#pragma once
// TfAssinante: the signatures panel at the left of a document tab. Verifies
// a .p7s (attached, or detached with the document beside it, else the one
// the user picks in the signature's folder) through
// its own TOrvVerificadora, judges every signature at once (integrity, the
// ICP-Brasil checker on the signer and its path, the time stamp) and builds
// its tree in the same call: when `verificar` returns, the state the tab
// reads is final and the tree shows exactly what it was computed from.
//
// The tree is a view over ModeloAssinantes, fed the values worked out here.
// While the panel verifies and builds it, the notice "Carregando Assinantes"
// stands above it.
//
// The details window belongs to another group of windows; the panel opens it
// through the callback it is given (none: the details command is disabled).

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "desktop/ui/documento/ModeloAssinantes.h"
#include "desktop/ui/documento/ResumoAssinatura.h"
#include "desktop/ui/documento/ServicosDocumento.h"

class QFrame;
class QLabel;
class QMenu;
class QTreeView;

namespace orv::desktop {
class TOrvVerificadora;
}

namespace orv::desktop::ui {

class TfAssinante final : public QWidget {
    Q_OBJECT
public:
    // True when something changed there (CRLs were installed): the panel
    // verifies the same file again.
    using AbrirDetalhes = std::function<bool(orv::desktop::TOrvVerificadora&)>;
    // Makes the panel's driver; the default makes a TOrvVerificadora over
    // the installed signing server. May raise ErroDesktop.
    using CriarVerificadora = std::function<std::unique_ptr<orv::desktop::TOrvVerificadora>()>;

    TfAssinante(const ServicosDocumento& servicos, AbrirDetalhes detalhes, QWidget* pai = nullptr,
                CriarVerificadora criar = {});
    ~TfAssinante() override;

    // Verifies `caminho` and builds the tree; the verification status (0
    // when a detached signature's document was not chosen).
    int verificar(const QString& caminho);
    int getEstado() const { return estado_; }
    const QString& getArquivoExtraido() const { return extraido_; }
    const QString& getArquivoAssinatura() const { return assinatura_; }
    void mudeIdioma();
    // Opens the details window over the last results (the tab's details
    // button and the tree's menu); when CRLs were installed there, verifies
    // the same file again, as they may change the verdicts.
    void verDetalhes();
    bool detalhesDisponiveis() const;

    // Shows results worked out elsewhere (the gallery's fixed data): the
    // state and the tree follow them as after a verification.
    void exibirResumos(std::vector<ResumoAssinatura> resumos, const QString& arquivoAssinatura);
    const std::vector<ResumoAssinatura>& resumos() const { return modelo_->resumos(); }
    QTreeView* arvore() const { return treeAssinaturas; }
    const ModeloAssinantes& modelo() const { return *modelo_; }
    // The loading notice: on while the panel verifies and builds its tree
    // (the gallery shows it too). Painted at once when it goes on.
    void setCarregando(bool carregando);
    bool isCarregando() const;

Q_SIGNALS:
    // The loading notice went on (true) or off (false).
    void carregandoMudou(bool carregando);

private:
    void construirArvore();

    const ServicosDocumento& servicos_;
    AbrirDetalhes detalhes_;
    CriarVerificadora criar_;
    std::unique_ptr<orv::desktop::TOrvVerificadora> verificadora_;
    ModeloAssinantes* modelo_;
    int estado_ = EstadoNenhum;
    bool detached_ = false;
    QString extraido_;
    QString assinatura_;
    QTreeView* treeAssinaturas;
    QFrame* pnCarregando;
    QLabel* lblCarregando;
    QLabel* lblTitulo;
    QMenu* mnuDetalhesAss;
    QAction* VerDetalhes1;
};

}  // namespace orv::desktop::ui
