/*
 * Verifies a signature file and shows its signatures as a tree. verificar creates the verificadora
 * on first use through criar_, asks for the signed document when a detached signature has none
 * beside it, and summarises each signature with resumir. exibirResumos then sets estado_ from
 * those summaries and fills the ModeloAssinantes. While the server works, the Carregando guard
 * keeps the notice on. verDetalhes passes the same verificadora to the details callback and
 * verifies again when that reports a change.
 */
#include "desktop/ui/documento/TfAssinante.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <optional>

#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/ui/comum/DocumentoAoLado.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
using orv::desktop::TOrvVerificadora;

namespace {

QString u(const std::string& s) { return QString::fromStdString(s); }

// Shown while a step of the panel runs: the notice on, and off again however
// the step ends.
class Carregando {
public:
    // The guard turns the notice on when made and off when destroyed, including when an exception
    // leaves the scope.
    explicit Carregando(TfAssinante& painel) : painel_(painel) { painel_.setCarregando(true); }
    ~Carregando() { painel_.setCarregando(false); }
    Carregando(const Carregando&) = delete;
    Carregando& operator=(const Carregando&) = delete;

private:
    TfAssinante& painel_;
};

}  // namespace

TfAssinante::TfAssinante(const ServicosDocumento& servicos, AbrirDetalhes detalhes, QWidget* pai,
                         CriarVerificadora criar)
    : QWidget(pai), servicos_(servicos), detalhes_(std::move(detalhes)), criar_(std::move(criar)) {
    setObjectName(QStringLiteral("TfAssinante"));
    // Without a factory the panel makes the real verificadora.
    if (!criar_) criar_ = [] { return std::make_unique<TOrvVerificadora>(); };
    lblTitulo = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblTitulo);
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);
    modelo_ = new ModeloAssinantes(this);
    treeAssinaturas = new QTreeView(this);
    ORV_SET_OBJECT_NAME(treeAssinaturas);
    treeAssinaturas->setModel(modelo_);
    treeAssinaturas->setHeaderHidden(true);
    treeAssinaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeAssinaturas->setContextMenuPolicy(Qt::CustomContextMenu);
    treeAssinaturas->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    treeAssinaturas->header()->setStretchLastSection(false);

    pnCarregando = new QFrame(this);
    ORV_SET_OBJECT_NAME(pnCarregando);
    pnCarregando->setFrameShape(QFrame::StyledPanel);
    pnCarregando->setProperty("skin", QStringLiteral("processando"));
    auto* barra = new QProgressBar(pnCarregando);
    barra->setObjectName(QStringLiteral("imgCarregando"));
    // Indeterminate: the panel cannot tell how far the server has got.
    barra->setRange(0, 0);
    barra->setTextVisible(false);
    barra->setFixedWidth(48);
    lblCarregando = new QLabel(pnCarregando);
    ORV_SET_OBJECT_NAME(lblCarregando);
    auto* lc = new QHBoxLayout(pnCarregando);
    lc->setContentsMargins(8, 6, 8, 6);
    lc->addWidget(barra);
    lc->addWidget(lblCarregando, 1);
    pnCarregando->hide();
    mnuDetalhesAss = new QMenu(this);
    ORV_SET_OBJECT_NAME(mnuDetalhesAss);
    VerDetalhes1 = mnuDetalhesAss->addAction(QString());
    ORV_SET_OBJECT_NAME(VerDetalhes1);
    connect(VerDetalhes1, &QAction::triggered, this, [this] { verDetalhes(); });
    connect(treeAssinaturas, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The details entry is enabled afresh each time the menu opens, since a verification may
        // have run since the last time.
        VerDetalhes1->setEnabled(detalhesDisponiveis());
        mnuDetalhesAss->popup(treeAssinaturas->viewport()->mapToGlobal(p));
    });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(lblTitulo);
    l->addWidget(pnCarregando);
    l->addWidget(treeAssinaturas, 1);
    setMinimumWidth(260);
    mudeIdioma();
}

TfAssinante::~TfAssinante() = default;

// Details need the callback, a verificadora from an earlier verificar and at least one summary.
bool TfAssinante::detalhesDisponiveis() const { return detalhes_ && verificadora_ && !resumos().empty(); }

void TfAssinante::setCarregando(bool carregando) {
    // A repeated value changes nothing and emits nothing, so when exibirResumos's own guard ends
    // inside verificar it turns the notice off, and the outer guard's reset later finds nothing to
    // do.
    if (carregando == isCarregando()) return;
    pnCarregando->setVisible(carregando);
    // The work that follows runs on this thread: the notice is painted now
    // or not before the work is over.
    if (carregando && isVisible()) repaint();
    Q_EMIT carregandoMudou(carregando);
}

// isHidden reads the notice's own flag, so the answer holds even while the panel itself is not
// shown.
bool TfAssinante::isCarregando() const { return !pnCarregando->isHidden(); }

int TfAssinante::verificar(const QString& caminho) {
    // The old tree goes first; status stays -1 if verification throws before returning one.
    modelo_->limpar();
    int status = -1;
    bool aceito = false;
    std::optional<Carregando> carregando;
    try {
        if (!verificadora_) verificadora_ = criar_();
        const std::string arquivo = caminho.toStdString();
        // Only a result of 1 counts as detached.
        detached_ = verificadora_->isArquivoAssinadoDetached(arquivo) == 1;
        if (detached_) {
            // The document signed lies beside its signature as a rule: that
            // one is verified, and its verdict shown whatever it is. Only
            // without it is the user asked, in the signature's folder.
            QString documento = documentoAoLado(caminho);
            if (documento.isEmpty()) {
                orv::ui::PedidoArquivo pedido;
                pedido.titulo = t(txtAbrirArquivoOriginal);
                pedido.pasta = QFileInfo(caminho).absolutePath();
                pedido.filtro = QStringLiteral("All files (*)");
                const TfrmCarregando::Afastadas afastadas;
                const auto escolhido =
                    servicos_.dialogos ? servicos_.dialogos->abrirArquivo(this, pedido) : std::nullopt;
                // No dialog service, or a cancelled choice, returns 0 at once: no notice was shown
                // and no error box follows.
                if (!escolhido) return 0;
                documento = *escolhido;
            }
            carregando.emplace(*this);
            status = verificadora_->verifiqueAssinaturaDetached(arquivo, documento.toStdString());
            const auto* lista = verificadora_->getAssinaturas();
            // A detached result is accepted when the status says it finished or when any signature
            // was read, so its verdicts show whatever they are.
            aceito = isAssinaturaConcluida(status) || (lista && !lista->empty());
        } else {
            carregando.emplace(*this);
            status = verificadora_->verifiqueAssinatura(arquivo);
            aceito = isVeredictoAceito(status);
        }
        if (aceito) {
            assinatura_ = caminho;
            const auto* lista = verificadora_->getAssinaturas();
            // The extracted file name comes from the first signature only, and is empty when none
            // was read.
            extraido_ = (lista && !lista->empty()) ? u(lista->front()->getArquivoExtraido()) : QString();
            // Every verdict is worked out here, before the caller reads the
            // state: nothing waits for a repaint.
            const auto opcoes = OpcoesICPBrasil::de(orv::configuracao::lerConfigVerificacaoCertificado());
            std::vector<ResumoAssinatura> resumos;
            if (lista) {
                for (const auto& a : *lista) {
                    // A signature whose summary throws becomes an error entry, and the rest are
                    // still summarised.
                    try {
                        resumos.push_back(resumir(*a, opcoes));
                    } catch (const std::exception&) {
                        ResumoAssinatura r;
                        r.erro = true;
                        resumos.push_back(std::move(r));
                    }
                }
            }
            exibirResumos(std::move(resumos), caminho);
            // The verdicts stand; the document beside them could not be had,
            // and the person is told why rather than shown nothing.
            if (!detached_ && verificadora_->getStatusExtracao() != 1 && servicos_.caixa) {
                const TfrmCarregando::Afastadas afastadas;
                servicos_.caixa->MessageDlg(
                    QString::fromStdString(getMensagemErroAssinatura(verificadora_->getStatusExtracao())),
                    orv::ui::mtError, {orv::ui::mbOK});
            }
        }
    } catch (const std::exception&) {
        // Any exception, from creating the verificadora to summarising, ends as a rejected result.
        aceito = false;
    }
    // The notice goes off before any box is shown.
    carregando.reset();
    if (!aceito) {
        modelo_->limpar();
        estado_ = EstadoNenhum;
        if (servicos_.caixa) {
            const TfrmCarregando::Afastadas afastadas;
            servicos_.caixa->MessageDlg(t(txtStatusAssinatura30018), orv::ui::mtError, {orv::ui::mbOK});
        }
    }
    return status;
}

void TfAssinante::exibirResumos(std::vector<ResumoAssinatura> resumos, const QString& arquivoAssinatura) {
    const Carregando carregando(*this);
    assinatura_ = arquivoAssinatura;
    // No signature at all is nothing to call valid.
    estado_ = resumos.empty() ? EstadoInvalido : EstadoValido;
    // Each summary's estado() raises the overall state through elevarEstado.
    for (const auto& r : resumos) estado_ = elevarEstado(estado_, r.estado());
    modelo_->setResumos(std::move(resumos));
    construirArvore();
}

void TfAssinante::construirArvore() {
    // Refilling the model makes new collapsed rows, so the tree is expanded again and the root
    // selected.
    treeAssinaturas->expandAll();
    treeAssinaturas->setCurrentIndex(modelo_->raiz());
}

void TfAssinante::mudeIdioma() {
    lblTitulo->setText(t(txtAssinaturas));
    lblCarregando->setText(t(txtCarregandoAssinantes));
    VerDetalhes1->setText(t(txtVerDetalhes));
    modelo_->retraduzir();
    // Only a model with rows is expanded again; an empty one has no root to select.
    if (modelo_->rowCount() > 0) construirArvore();
}

void TfAssinante::verDetalhes() {
    if (!detalhesDisponiveis()) return;
    // The callback tells whether anything changed that calls for verifying again.
    const bool mudou = detalhes_(*verificadora_);
    // A detached signature would ask for its document again: it keeps its
    // verdicts until it is opened again.
    if (mudou && !detached_ && !assinatura_.isEmpty()) verificar(assinatura_);
}

}  // namespace orv::desktop::ui
