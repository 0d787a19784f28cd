#include "desktop/ui/configuracao/TfrmSelCertificado.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextEdit>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/wrappers/TOrvRepositorio.h"
#include "desktop/ui/comum/AtualizacaoLCR.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/IconesCertificado.h"
#include "desktop/ui/configuracao/TfrmFinalidades.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::q;
using cfg::t;
namespace fs = std::filesystem;

namespace {

using Coluna = ModeloCertificados::Columns;


// The caption of a path certificate: the person in charge and the CN for a
// legal entity, else the CN, else the OU.
QString legendaCaminho(const TOrvCertificado& c) {
    // When a person in charge is named, the caption is that name, " - ", and the CN (for example
    // "X - Y"). Otherwise it is the CN, or the OU when the CN is empty.
    const std::string cn = c.getAssuntoCN();
    const std::string responsavel = c.getNomeResponsavel();
    if (!responsavel.empty()) return q(responsavel) + QStringLiteral(" - ") + q(cn);
    if (!cn.empty()) return q(cn);
    return q(c.getAssuntoOU());
}

// porNivel picks one of the three icon indexes from the conformity level.
int iconeNivel(TNivelConformidade n) { return porNivel<int>(n, cfg::icCertificado, cfg::icErro, cfg::icAlerta); }

// Escaping makes characters such as < and & in certificate fields show as text in the HTML panes.
QString html(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

// A missing context gets the default one before the store is opened. Any exception while opening
// the store, reading the verification settings or loading the certificates is rethrown as
// ErroInicializarRepositorio with the localized text; the original message is dropped.
TfrmSelCertificado::TfrmSelCertificado(const DependenciasConfiguracao& deps, QWidget* pai, int tipoRepositorio)
    : QDialog(pai), deps_(deps), tipoRepositorio_(tipoRepositorio) {
    setObjectName(QStringLiteral("frmSelCertificado"));
    if (!deps_.contexto) deps_.contexto = ContextoCom::padrao();
    montar();
    try {
        repositorio_ = std::make_unique<TOrvRepositorio>(tipoRepositorio_, deps_.contexto);
        verificador_.setConfigVerificacao(orv::configuracao::lerConfigVerificacaoCertificado());
        carregarCertificados();
    } catch (const std::exception&) {
        throw ErroInicializarRepositorio(orv::idioma::texto(txt::txtErroDesconhecidoInicializarRepositorio));
    }
}

// Only the widgets are built here. No store is opened and no certificate is loaded, so the list
// stays empty until rows come through exibirLinhas.
TfrmSelCertificado::TfrmSelCertificado(const DependenciasConfiguracao& deps, QWidget* pai, SemRepositorio)
    : QDialog(pai), deps_(deps), tipoRepositorio_(0) {
    setObjectName(QStringLiteral("frmSelCertificado"));
    montar();
}

void TfrmSelCertificado::exibirLinhas(const std::vector<LinhaCertificado>& linhas) { certificados_->setLinhas(linhas); }

// Each node is made the child of the previous one, so the given list becomes a single chain with
// its first element at the top. These nodes carry status lines at UserRole+1, whereas
// preencherCaminho stores an index at UserRole.
void TfrmSelCertificado::exibirCaminho(const std::vector<NoCaminho>& nos) {
    tvCaminho->clear();
    QTreeWidgetItem* pai = nullptr;
    for (std::size_t i = 0; i < nos.size(); ++i) {
        auto* no = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(tvCaminho);
        no->setText(0, nos[i].legenda);
        no->setIcon(0, cfg::iconeCertificado(nos[i].icone));
        no->setData(0, Qt::UserRole + 1, nos[i].status);
        pai = no;
    }
    tvCaminho->expandAll();
    if (pai) {
        // Signals are blocked so that currentItemChanged does not run mostrarStatusNo, which reads
        // a UserRole index these nodes lack. The last node's own lines are written instead.
        QSignalBlocker bloqueio(tvCaminho);
        tvCaminho->setCurrentItem(pai);
        mmStatus->setPlainText(nos.back().status.join(QLatin1Char('\n')));
    }
}

void TfrmSelCertificado::exibirDetalhes(const QString& html) {
    mmDetalhesAss->setHtml(html);
    // New content would otherwise keep the old scroll position; this returns it to the top.
    mmDetalhesAss->verticalScrollBar()->setValue(0);
}

TfrmSelCertificado::~TfrmSelCertificado() {
    // The checker and the path point into the certificates: drop them first.
    verificador_.setCertificado(nullptr);
    caminho_.clear();
}

orv::ui::CaixaMensagem& TfrmSelCertificado::caixa() { return cfg::caixaOuPadrao(deps_.caixa, this); }

void TfrmSelCertificado::montar() {
    // The order of steps matters. conectar needs lvCertificados' selection model, which exists
    // only after montarLista sets the model. mudaIdioma needs every widget to be in place.
    auto* raiz = new QVBoxLayout(this);
    montarTopo(raiz);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    divisor->setObjectName(QStringLiteral("splCertificados"));
    divisor->setChildrenCollapsible(false);
    montarLista(divisor);
    QWidget* direita = montarDetalhes(divisor);
    // The list box and the details panel are added in this order, so indexes 0 and 1 get the 3:2
    // stretch set below.
    divisor->addWidget(gbCertificados);
    divisor->addWidget(direita);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    raiz->addWidget(divisor, 1);

    montarRodape(raiz);
    resize(900, 560);
    setMinimumSize(760, 440);
    conectar();
    mudaIdioma();
}

// The title, and the filter of the list at its right.
void TfrmSelCertificado::montarTopo(QVBoxLayout* raiz) {
    auto* topo = new QHBoxLayout;
    lblTitulo = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblTitulo);
    QFont f = lblTitulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    lblTitulo->setFont(f);
    topo->addWidget(lblTitulo, 1);
    lblVisualizar = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblVisualizar);
    topo->addWidget(lblVisualizar);
    cboFiltroCertificado = new QComboBox(this);
    ORV_SET_OBJECT_NAME(cboFiltroCertificado);
    cboFiltroCertificado->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Four empty entries whose texts mudaIdioma sets. Their index is passed straight on as the
    // filter value, from ftICPBrasil to ftQualquer.
    for (int i = 0; i < 4; ++i) cboFiltroCertificado->addItem(QString());
    topo->addWidget(cboFiltroCertificado);
    raiz->addLayout(topo);
}

// The certificates' list with its buttons.
void TfrmSelCertificado::montarLista(QSplitter* divisor) {
    gbCertificados = new QGroupBox(divisor);
    ORV_SET_OBJECT_NAME(gbCertificados);
    auto* lLista = new QVBoxLayout(gbCertificados);
    certificados_ = new ModeloCertificados(this);
    lvCertificados = new QTreeView(gbCertificados);
    ORV_SET_OBJECT_NAME(lvCertificados);
    lvCertificados->setModel(certificados_);
    lvCertificados->setRootIsDecorated(false);
    lvCertificados->setItemsExpandable(false);
    lvCertificados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvCertificados->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvCertificados->setUniformRowHeights(true);
    lvCertificados->setAlternatingRowColors(true);
    lvCertificados->setSelectionMode(QAbstractItemView::SingleSelection);
    // The last section does not stretch, so the "issued to" column alone takes up the extra width,
    // while the icon column stays fixed at 26 pixels.
    lvCertificados->header()->setStretchLastSection(false);
    lvCertificados->header()->setSectionResizeMode(Coluna::Icone, QHeaderView::Fixed);
    lvCertificados->header()->resizeSection(Coluna::Icone, 26);
    lvCertificados->header()->setSectionResizeMode(Coluna::EmitidoPara, QHeaderView::Stretch);
    lvCertificados->header()->setSectionResizeMode(Coluna::EmitidoPor, QHeaderView::Interactive);
    lvCertificados->header()->resizeSection(Coluna::EmitidoPor, 170);
    lvCertificados->header()->setSectionResizeMode(Coluna::ValidoAte, QHeaderView::ResizeToContents);
    lvCertificados->header()->setSectionResizeMode(Coluna::Tipo, QHeaderView::ResizeToContents);
    lvCertificados->setMinimumWidth(460);
    lLista->addWidget(lvCertificados);
    auto* botoesLista = new QHBoxLayout;
    btAtualizarListaCert = new QPushButton(gbCertificados);
    ORV_SET_OBJECT_NAME(btAtualizarListaCert);
    btExibirCert = new QPushButton(gbCertificados);
    ORV_SET_OBJECT_NAME(btExibirCert);
    botoesLista->addWidget(btAtualizarListaCert);
    botoesLista->addStretch(1);
    botoesLista->addWidget(btExibirCert);
    lLista->addLayout(botoesLista);
}

// The chosen certificate's path, status and details.
QWidget* TfrmSelCertificado::montarDetalhes(QSplitter* divisor) {
    auto* direita = new QWidget(divisor);
    direita->setObjectName(QStringLiteral("pnDetalhes"));
    auto* lDir = new QVBoxLayout(direita);
    lDir->setContentsMargins(0, 0, 0, 0);
    lblDetalhes = new QLabel(direita);
    ORV_SET_OBJECT_NAME(lblDetalhes);
    lDir->addWidget(lblDetalhes);
    tvCaminho = new QTreeWidget(direita);
    ORV_SET_OBJECT_NAME(tvCaminho);
    tvCaminho->setHeaderHidden(true);
    tvCaminho->setMinimumHeight(90);
    lDir->addWidget(tvCaminho, 2);
    auto* lcr = new QHBoxLayout;
    btnInstalaCRL = new QPushButton(direita);
    ORV_SET_OBJECT_NAME(btnInstalaCRL);
    btnLCR = new QPushButton(direita);
    ORV_SET_OBJECT_NAME(btnLCR);
    // Hidden until mostrarStatusNo finds a CRL for the selected path node.
    btnLCR->hide();
    lcr->addWidget(btnInstalaCRL);
    lcr->addWidget(btnLCR);
    lcr->addStretch(1);
    lDir->addLayout(lcr);
    lblStatus = new QLabel(direita);
    ORV_SET_OBJECT_NAME(lblStatus);
    lDir->addWidget(lblStatus);
    mmStatus = new QTextEdit(direita);
    ORV_SET_OBJECT_NAME(mmStatus);
    mmStatus->setReadOnly(true);
    mmStatus->setMinimumHeight(60);
    lDir->addWidget(mmStatus, 1);
    mmDetalhesAss = new QTextEdit(direita);
    ORV_SET_OBJECT_NAME(mmDetalhesAss);
    mmDetalhesAss->setReadOnly(true);
    mmDetalhesAss->verticalScrollBar()->setObjectName(QStringLiteral("scrDetalhesCert"));
    // Among path, status and details, the spare height is shared in the ratio 2:1:3.
    lDir->addWidget(mmDetalhesAss, 3);
    direita->setMinimumWidth(300);
    return direita;
}

void TfrmSelCertificado::montarRodape(QVBoxLayout* raiz) {
    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    btSelecionarCert = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btSelecionarCert);
    btnVisualizar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnVisualizar);
    btCancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btCancelar);
    // Only one of btSelecionarCert and btnVisualizar is visible at a time; aplicarModo swaps them
    // by mode.
    rodape->addWidget(btSelecionarCert);
    rodape->addWidget(btnVisualizar);
    rodape->addWidget(btCancelar);
    raiz->addLayout(rodape);
}

void TfrmSelCertificado::conectar() {
    // activated fires only when the person picks an entry. setCurrentIndex in ativar therefore
    // does not trigger a second rebuild.
    connect(cboFiltroCertificado, &QComboBox::activated, this, [this](int i) { reconstruirLista(i); });
    connect(lvCertificados->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& atual, const QModelIndex&) {
                // An invalid current index, such as when the rows are cleared, is ignored.
                if (atual.isValid()) selecionarItem(atual.row());
            });
    connect(tvCaminho, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* atual, QTreeWidgetItem*) { mostrarStatusNo(atual); });
    connect(btExibirCert, &QPushButton::clicked, this, &TfrmSelCertificado::exibirCertificado);
    connect(btnLCR, &QPushButton::clicked, this, &TfrmSelCertificado::exibirLCR);
    connect(btnInstalaCRL, &QPushButton::clicked, this, &TfrmSelCertificado::instalarLCR);
    connect(btAtualizarListaCert, &QPushButton::clicked, this, &TfrmSelCertificado::atualizarListaCertificados);
    connect(btSelecionarCert, &QPushButton::clicked, this, &TfrmSelCertificado::selecionar);
    connect(btCancelar, &QPushButton::clicked, this, [this] { done(2); });
    // The OK button of viewing mode returns 1 without setting escolhido_.
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { done(1); });
}

void TfrmSelCertificado::mudaIdioma() {
    const QString filtros[4] = {t(txt::txtSomenteICPBrasil), t(txt::txtSomenteOrv), t(txt::txtSomenteValidos),
                                t(txt::txtQualquerCertificado)};
    for (int i = 0; i < 4; ++i) cboFiltroCertificado->setItemText(i, filtros[i]);
    lblTitulo->setText(t(txt::txtSelecioneCertificadoAssinatura));
    gbCertificados->setTitle(t(txt::txtCertificados));
    lblDetalhes->setText(t(txt::txtDetalhesCertificado));
    lblStatus->setText(t(txt::txtStatusCertificado));
    lblVisualizar->setText(t(txt::txtVisualizar));
    btExibirCert->setText(t(txt::txtExibirCertificado));
    btSelecionarCert->setText(t(txt::txtSelecionar));
    btCancelar->setText(t(txt::txtCancelar));
    btAtualizarListaCert->setText(t(txt::txtAtualizarListaCertificados));
    btnInstalaCRL->setText(t(txt::txtInstalarLCR));
    btnVisualizar->setText(t(txt::txtOk));
    btnLCR->setText(t(txt::txtExibirLCR));
    // The first (icon) column has no title, and the last one has the fixed title "ICP-Brasil".
    certificados_->setTitulos({QString(), t(txt::txtEmitidoPara), t(txt::txtEmitidoPor), t(txt::txtValidoAte),
                               QStringLiteral("ICP-Brasil")});
    // The hint text uses "\r\n" breaks, which become "\n" for the tooltip.
    btnInstalaCRL->setToolTip(t(txt::txtHintAtualizaLCRCertificado).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    btExibirCert->setToolTip(t(txt::txtExibeCertificadoSelecionado));
    btCancelar->setToolTip(t(txt::txtFechaJanela));
    btSelecionarCert->setToolTip(t(txt::txtSelecionaCertificado));
    btAtualizarListaCert->setToolTip(t(txt::txtHintAtualizaListaCertificados));
}

void TfrmSelCertificado::carregarCertificados() {
    // The list is rebuilt from index 0 to the store's count, after the earlier entries are
    // cleared.
    todos_.clear();
    const int n = repositorio_->getCountCertificados();
    for (int i = 0; i < n; ++i) todos_.push_back(std::shared_ptr<TOrvCertificado>(repositorio_->getCertificado(i)));
}

int TfrmSelCertificado::exibir(int modo) {
    // The result is 2 when reopening the store fails; the loading window is then hidden and the
    // error shown. Otherwise it is the modal run's result: 1 from Select or OK, 2 from Cancel.
    setModo(modo);
    // Every showing, the first one included, says it is loading while the
    // store is read and the list built; the list's rebuilding hides it.
    mostrarCarregando();
    // A token linked since the last showing is in the store now.
    try {
        reabrirRepositorio();
    } catch (const std::exception& e) {
        carregando_->hide();
        caixa().MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
        return 2;
    }
    ativar();
    return orv::ui::executorModal().executar(*this);
}

void TfrmSelCertificado::aplicarModo() {
    // Viewing mode shows OK instead of Select. Both authentication texts are trimmed; the signing
    // ones are used as they are.
    if (modo_ == mdVisualizar) {
        btSelecionarCert->hide();
        btnVisualizar->show();
        setWindowTitle(t(txt::txtVisualizeCertificadosRepositorio).trimmed());
        lblTitulo->setText(t(txt::txtSelecioneUmCertificado));
    } else {
        btSelecionarCert->show();
        btnVisualizar->hide();
        if (modo_ == mdAutenticacao) {
            setWindowTitle(t(txt::txtSelecioneCertificadoAutenticacao).trimmed());
            lblTitulo->setText(t(txt::txtSelecioneCertificadoAutenticacao).trimmed());
        } else {
            setWindowTitle(t(txt::txtSelecioneCertificadoAssinatura));
            lblTitulo->setText(t(txt::txtSelecioneCertificadoAssinatura));
        }
    }
}

void TfrmSelCertificado::ativar() {
    // aplicarModo runs after mudaIdioma so that the mode's title replaces the signing title
    // mudaIdioma sets. Clearing escolhido_ means a choice from an earlier showing never carries
    // over.
    mudaIdioma();
    emFoco_.reset();
    escolhido_.reset();
    aplicarModo();
    int filtro = orv::inicio::ConfiguracaoInicial.Filtro;
    // A saved filter outside 0..3 falls back to showing any certificate; for example, a saved 7
    // becomes ftQualquer. The rebuild is called directly, because setCurrentIndex does not emit
    // activated.
    if (filtro < 0 || filtro > 3) filtro = ftQualquer;
    cboFiltroCertificado->setCurrentIndex(filtro);
    reconstruirLista(filtro);
}

bool TfrmSelCertificado::isICPBrasil(TOrvCertificado& c) {
    // Only a certificate under the ICP-Brasil root counts, and only when its chain check returns
    // 0, 1 or 4.
    if (!c.isRaizICPBrasil()) return false;
    const int cadeia = c.verificarCadeiaCertificacao();
    return cadeia == 0 || cadeia == 1 || cadeia == 4;
}

void TfrmSelCertificado::mostrarCarregando() {
    // The loading window is created once, as a child of this dialog, and reused on every later
    // call.
    if (carregando_ == nullptr) carregando_ = new TfrmCarregando(this);
    carregando_->setTexto(t(txt::txtCarregandoCertificados));
    carregando_->mostrar();
}

void TfrmSelCertificado::reconstruirLista(int filtro) {
    // The wait cursor is set only for the ICP-Brasil filter and restored at the end of this
    // method.
    mostrarCarregando();
    const bool ampulheta = filtro == ftICPBrasil;
    if (ampulheta) QApplication::setOverrideCursor(Qt::WaitCursor);

    // Every view and every pointer tied to the old rows is cleared before rebuilding, so no row
    // index or plain pointer outlives the exibidos_ it came from.
    certificados_->setLinhas({});
    exibidos_.clear();
    std::vector<LinhaCertificado> linhas;
    tvCaminho->clear();
    mmStatus->clear();
    mmDetalhesAss->clear();
    btnLCR->hide();
    emFoco_.reset();
    verificador_.setCertificado(nullptr);
    caminho_.clear();

    for (const auto& c : todos_) {
        bool mostrar = false;
        bool icp = false;
        try {
            switch (filtro) {
                // The icp flag picks the icon and fills the type column. It is computed for the
                // ICP-Brasil and "any" filters, and for valid certificates under the validity
                // filter. Rows under the maker's filter never get the ICP-Brasil icon.
                case ftICPBrasil:
                    icp = isICPBrasil(*c);
                    mostrar = icp;
                    break;
                case ftOrv:
                    mostrar = c->isRaizOrv();
                    break;
                case ftValidos:
                    mostrar = c->status() == 1;
                    if (mostrar) icp = isICPBrasil(*c);
                    break;
                default:
                    mostrar = true;
                    icp = isICPBrasil(*c);
                    break;
            }
        } catch (const std::exception&) {
            // A certificate the server cannot judge is shown only unfiltered.
            mostrar = filtro == ftQualquer;
            icp = false;
        }
        if (!mostrar) continue;
        linhas.push_back({icp ? cfg::icICPBrasil : cfg::icCertificado, q(c->getAssuntoCN()), q(c->getEmissorCN()),
                          q(c->getDataTermino()), icp ? q(c->getTipoICPBrasil()) : QString()});
        // Pushed in step with the rows, which keeps row n mapped to exibidos_[n] as selecionarItem
        // expects.
        exibidos_.push_back(c);
    }
    certificados_->setLinhas(std::move(linhas));

    // The maker's root is not shipped: an empty list must not look like a
    // store without the maker's certificates.
    if (filtro == ftOrv && (!deps_.contexto || !deps_.contexto->catalogo || deps_.contexto->catalogo->raizOrv().empty()))
        mmStatus->setPlainText(t(txt::txtFiltroOrvSemRaiz));

    // Rebuilding with the filter already in force writes nothing. A changed filter goes to the
    // program's settings file, or to the located OrvSigner.ini when that path is empty.
    // ConfiguracaoInicial.Filtro is updated even when the write fails.
    if (filtro != orv::inicio::ConfiguracaoInicial.Filtro) {
        try {
            fs::path lido = orv::inicio::CaminhoIniPrograma;
            if (lido.empty()) lido = orv::configuracao::localizarOrvSignerIni();
            orv::ini::ProfileFile(cfg::iniGravavel(lido)).writeString("Geral", "Filtro", std::to_string(filtro));
        } catch (const std::exception&) {
            // The filter is a convenience: a settings file that cannot be
            // written keeps the choice for this run only.
        }
        orv::inicio::ConfiguracaoInicial.Filtro = filtro;
    }
    if (ampulheta) QApplication::restoreOverrideCursor();
    carregando_->hide();
}

void TfrmSelCertificado::selecionarItem(int indice) {
    // An out-of-range row is ignored.
    if (indice < 0 || indice >= static_cast<int>(exibidos_.size())) return;
    try {
        // The view is moved to the row only when it is not already current. The selection model's
        // signals are blocked so that currentChanged does not call back into this method.
        if (lvCertificados->currentIndex().row() != indice || !lvCertificados->currentIndex().isValid()) {
            QSignalBlocker bloqueio(lvCertificados->selectionModel());
            lvCertificados->setCurrentIndex(certificados_->index(indice, Coluna::EmitidoPara));
            lvCertificados->viewport()->update();
        }
        emFoco_ = exibidos_[static_cast<std::size_t>(indice)];
        preencherCaminho();
        preencherDetalhes();
    } catch (const std::exception&) {
        // The details stay as they were.
    }
}

void TfrmSelCertificado::preencherCaminho() {
    // The checker runs on the focused certificate first, so its statuses are ready for the icons
    // below.
    tvCaminho->clear();
    mmStatus->clear();
    caminho_.clear();
    btnLCR->hide();
    verificador_.setCertificado(emFoco_.get());
    verificador_.verificar();

    const auto& cadeia = emFoco_->getCadeia();
    // The chain is walked from its end, so its last element becomes the top node. An empty chain
    // leaves the certificate alone as the single node.
    for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it) caminho_.push_back(it->get());
    if (caminho_.empty()) caminho_.push_back(emFoco_.get());
    QTreeWidgetItem* pai = nullptr;
    QTreeWidgetItem* ultimo = nullptr;
    for (std::size_t i = 0; i < caminho_.size(); ++i) {
        TOrvCertificado* c = caminho_[i];
        auto* no = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(tvCaminho);
        no->setText(0, legendaCaminho(*c));
        // The node's index in caminho_ is stored at UserRole. mostrarStatusNo, exibirCertificado
        // and exibirLCR read it to find the certificate.
        no->setData(0, Qt::UserRole, static_cast<int>(i));
        const TCertificadoStatus* st = verificador_.getStatusCertificado(*c);
        // A certificate the checker could not judge is not shown as conforming
        // (the details window draws it the same way).
        no->setIcon(0, cfg::iconeCertificado(iconeNivel(st ? st->getNivel() : ncErro)));
        pai = no;
        ultimo = no;
    }
    tvCaminho->expandAll();
    // Making the last node current fires currentItemChanged. The explicit call after it repeats
    // the same clearing and rewriting, and also handles an empty tree.
    if (ultimo) tvCaminho->setCurrentItem(ultimo);
    mostrarStatusNo(ultimo);
}

void TfrmSelCertificado::mostrarStatusNo(QTreeWidgetItem* no) {
    // The status text and the CRL button are cleared first, so a null or out-of-range node leaves
    // both empty.
    mmStatus->clear();
    btnLCR->hide();
    if (no == nullptr) return;
    const int i = no->data(0, Qt::UserRole).toInt();
    if (i < 0 || i >= static_cast<int>(caminho_.size())) return;
    TOrvCertificado* c = caminho_[static_cast<std::size_t>(i)];
    if (const TCertificadoStatus* st = verificador_.getStatusCertificado(*c)) {
        // A non-conforming certificate lists its error messages; a conforming one lists its
        // information messages. A certificate with no status shows nothing.
        const auto& linhas = st->getNivel() != ncConforme ? st->getMensagensErro() : st->getMensagensInformacao();
        QStringList texto;
        for (const auto& l : linhas) texto << q(l);
        mmStatus->setPlainText(texto.join(QLatin1Char('\n')));
    }
    try {
        // The CRL button appears only when the certificate has an object and a CRL. A thrown error
        // leaves the button hidden.
        if (c->temObjeto() && c->getLCR() != nullptr) btnLCR->show();
    } catch (const std::exception&) {
    }
}

void TfrmSelCertificado::preencherDetalhes() {
    mmDetalhesAss->clear();
    TOrvCertificado& c = *emFoco_;
    QString h;
    // Each piece of text is escaped before it joins the HTML. campo and rotulado skip empty
    // values, and linha with an empty string adds a blank line.
    auto linha = [&h](const QString& s) { h += html(s) + QStringLiteral("<br>"); };
    auto campo = [&](const QString& rotulo, const std::string& valor) {
        if (!valor.empty()) linha(QStringLiteral("    ") + rotulo + QStringLiteral(" = ") + q(valor));
    };
    auto rotulado = [&](const QString& prefixo, const std::string& valor) {
        if (!valor.empty()) linha(prefixo + q(valor));
    };
    auto titulo = [&h](const QString& s) { h += QStringLiteral("<b>") + html(s) + QStringLiteral("</b><br>"); };

    h += QStringLiteral("<span style=\"font-size:11pt; color:#0000FF;\">");
    if (isICPBrasil(c))
        h += html(t(txt::txtICPBrasilTipo) + q(c.getTipoICPBrasil()));
    else
        h += html(t(txt::txtCertificadoTipoDesconhecido));
    h += QStringLiteral("</span><span style=\"font-size:8pt; color:#000000;\"><br>");

    if (c.getCountUsoChaves() > 0 && c.getUsoChave() != nullptr) {
        linha(t(txt::txtUsosCertificado));
        for (const auto& l : c.getUsoChave()->getLinhas()) linha(QStringLiteral("    ") + q(l));
    }
    if (c.getCountFinalidades() > 0 && c.getUsoExtendido() != nullptr) {
        linha(t(txt::txtFinalidadesCertificado));
        for (const auto& l : c.getUsoExtendido()->getLinhas()) linha(QStringLiteral("    ") + q(l));
    }
    std::string email = c.getAssuntoE();
    // The subject's e-mail comes first; the RFC822 name is the fallback.
    if (email.empty()) email = c.getRFC822Name();
    // The person's name, e-mail and documents: the holder's, or the
    // company's representative's.
    auto pessoa = [&](const std::string& nome) {
        campo(t(txt::txtNome), nome);
        rotulado(QStringLiteral("    E-mail = "), email);
        linha(QString());
        campo(t(txt::txtDataNascimento), c.getDataNascimentoTitular());
        rotulado(QStringLiteral("    CPF = "), c.getCPF());
        rotulado(QStringLiteral("    NIS = "), c.getNIS());
        rotulado(QStringLiteral("    RG = "), c.getRG());
        linha(QString());
    };
    // A non-empty CNPJ selects the company layout. There the company name is the subject CN and
    // the person is the one in charge. Otherwise the person is the subject CN, and a voter-title
    // block follows only when a title number is present.
    if (!c.getCNPJ().empty()) {
        titulo(t(txt::txtDadosPessoaJuridica));
        campo(t(txt::txtNome), c.getAssuntoCN());
        rotulado(QStringLiteral("    CNPJ = "), c.getCNPJ());
        titulo(t(txt::txtDadosResponsavel));
        pessoa(c.getNomeResponsavel());
    } else {
        titulo(t(txt::txtDadosPessoais));
        pessoa(c.getAssuntoCN());
        if (!c.getTituloEleitor().empty()) {
            titulo(t(txt::txtDadosTituloEleitor));
            rotulado(t(txt::txtNumeroInscricao), c.getTituloEleitor());
            rotulado(t(txt::txtZonaEleitoral), c.getZonaEleitoral());
            rotulado(t(txt::txtSecaoEleitoral), c.getSecaoEleitoral());
            rotulado(t(txt::txtMunicipio), c.getMunicipioUF());
        }
    }
    h += QStringLiteral("</span>");
    // HTML collapses runs of spaces, so the four-space indents are turned into non-breaking spaces
    // to keep them.
    h.replace(QStringLiteral("    "), QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
    mmDetalhesAss->setHtml(h);
    mmDetalhesAss->verticalScrollBar()->setValue(0);
}

void TfrmSelCertificado::exibirCertificado() {
    if (!emFoco_) {
        caixa().MessageDlg(t(txt::txtCertificadoNaoSelecionado), orv::ui::mtInformation, {orv::ui::mbOK});
        return;
    }
    TOrvCertificado* alvo = emFoco_.get();
    // The selected path node's certificate is shown when there is one; otherwise the focused
    // certificate is shown.
    if (auto* no = tvCaminho->currentItem()) {
        const int i = no->data(0, Qt::UserRole).toInt();
        if (i >= 0 && i < static_cast<int>(caminho_.size())) alvo = caminho_[static_cast<std::size_t>(i)];
    }
    try {
        alvo->mostrarCertificado();
    } catch (const std::exception& e) {
        caixa().MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
    }
    lvCertificados->setFocus();
}

void TfrmSelCertificado::exibirLCR() {
    if (!emFoco_) return;
    try {
        TOrvCertificado* alvo = emFoco_.get();
        // The target is chosen the same way as in exibirCertificado.
        if (auto* no = tvCaminho->currentItem()) {
            const int i = no->data(0, Qt::UserRole).toInt();
            if (i >= 0 && i < static_cast<int>(caminho_.size())) alvo = caminho_[static_cast<std::size_t>(i)];
        }
        if (TOrvCRL* lcr = alvo->getLCR()) lcr->visualizarLCR();
    } catch (const std::exception&) {
        // Viewing the CRL is a look only; its failure changes nothing.
    }
}

void TfrmSelCertificado::instalarLCR() {
    // Both an internet connection and a focused certificate are required before any download
    // starts.
    if (!internet_.isConectado()) {
        caixa().MessageDlg(t(txt::txtNaoConectadoInternet), orv::ui::mtInformation, {orv::ui::mbOK});
        return;
    }
    if (!emFoco_) {
        caixa().MessageDlg(t(txt::txtCertificadoNaoSelecionado), orv::ui::mtInformation, {orv::ui::mbOK});
        return;
    }
    // The CRLs of every certificate in caminho_ are updated. deps_.baixarLCR is used when it is
    // given; otherwise baixarCRL runs under a wait cursor. That cursor is restored by the local
    // struct's destructor even if the download throws.
    const BalancoLCR balanco = atualizarLCRsCaminho(caminho_, [this](TOrvCertificado& c) {
        if (deps_.baixarLCR) {
            deps_.baixarLCR(c);
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restaurar {
            ~Restaurar() { QApplication::restoreOverrideCursor(); }
        } restaurar;
        c.baixarCRL();
    });
    caixa().MessageDlg(textoBalancoLCR(balanco), orv::ui::mtInformation, {orv::ui::mbOK});
    try {
        // The path is rebuilt so that its icons and status reflect the new CRLs.
        preencherCaminho();
    } catch (const std::exception&) {
    }
    lvCertificados->setFocus();
}

void TfrmSelCertificado::atualizarListaCertificados() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored on every exit. That includes an ErroInicializarRepositorio from
    // reabrirRepositorio, which reaches the caller.
    struct Restaurar {
        ~Restaurar() { QApplication::restoreOverrideCursor(); }
    } restaurar;
    reabrirRepositorio();
    reconstruirLista(cboFiltroCertificado->currentIndex());
}

void TfrmSelCertificado::reabrirRepositorio() {
    // The checker and the path hold plain pointers and go first, then the shared lists, the rows
    // and the tree. The old store is released before the new one is made. A failure is rethrown as
    // ErroInicializarRepositorio and leaves the list empty.
    verificador_.setCertificado(nullptr);
    caminho_.clear();
    emFoco_.reset();
    exibidos_.clear();
    todos_.clear();
    certificados_->setLinhas({});
    tvCaminho->clear();
    try {
        repositorio_.reset();
        repositorio_ = std::make_unique<TOrvRepositorio>(tipoRepositorio_, deps_.contexto);
        carregarCertificados();
    } catch (const std::exception&) {
        throw ErroInicializarRepositorio(orv::idioma::texto(txt::txtErroDesconhecidoInicializarRepositorio));
    }
}

void TfrmSelCertificado::selecionar() {
    // Both a focused certificate and a valid current row are required.
    if (!emFoco_ || !lvCertificados->currentIndex().isValid()) {
        caixa().MessageDlg(t(txt::txtCertificadoNaoSelecionado), orv::ui::mtInformation, {orv::ui::mbOK});
        return;
    }
    const TNivelConformidade r = verificador_.getResultado();
    // An error or alert result opens TfrmFinalidades, which must return 1. Any other result there
    // keeps this dialog open with nothing chosen. A conforming certificate is chosen directly.
    if (r == ncErro || r == ncAlerta) {
        TfrmFinalidades finalidades(this, verificador_);
        if (orv::ui::executorModal().executar(finalidades) != 1) return;
    }
    escolhido_ = emFoco_;
    done(1);
}

}  // namespace orv::desktop::ui
