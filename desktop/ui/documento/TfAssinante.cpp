#include "desktop/ui/documento/TfAssinante.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"
#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/settings/TOrvConfiguracaoGeral.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/DialogosArquivo.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
using orv::desktop::TOrvVerificadora;

namespace {

QString u(const std::string& s) { return QString::fromStdString(s); }

// The panel's state pictures (the image list's 9, 8, 7, 10, 11 and 4).
enum class Imagem { Aprovado, Reprovado, Restricao, Relogio, Carimbo, IcpBrasil };

QIcon icone(Imagem i) {
    QStyle* s = QApplication::style();
    switch (i) {
        case Imagem::Aprovado: return s->standardIcon(QStyle::SP_DialogApplyButton);
        case Imagem::Reprovado: return s->standardIcon(QStyle::SP_MessageBoxCritical);
        case Imagem::Restricao: return s->standardIcon(QStyle::SP_MessageBoxWarning);
        case Imagem::Relogio: return s->standardIcon(QStyle::SP_ComputerIcon);
        case Imagem::Carimbo: return s->standardIcon(QStyle::SP_FileDialogInfoView);
        case Imagem::IcpBrasil: return s->standardIcon(QStyle::SP_DriveNetIcon);
    }
    return {};
}

QTreeWidgetItem* no(QTreeWidgetItem* pai, const QString& texto) {
    auto* i = new QTreeWidgetItem(pai, QStringList{texto});
    return i;
}

Imagem imagemDoNivel(TNivelConformidade n) {
    return n == ncConforme ? Imagem::Aprovado : n == ncErro ? Imagem::Reprovado : Imagem::Restricao;
}

}  // namespace

TfAssinante::TfAssinante(const ServicosDocumento& servicos, AbrirDetalhes detalhes, QWidget* pai,
                         CriarVerificadora criar)
    : QWidget(pai), servicos_(servicos), detalhes_(std::move(detalhes)), criar_(std::move(criar)) {
    setObjectName(QStringLiteral("TfAssinante"));
    if (!criar_) criar_ = [] { return std::make_unique<TOrvVerificadora>(); };
    lblTitulo = new QLabel(this);
    ORV_SET_OBJECT_NAME(lblTitulo);
    QFont f = lblTitulo->font();
    f.setBold(true);
    lblTitulo->setFont(f);
    treeAssinaturas = new QTreeWidget(this);
    ORV_SET_OBJECT_NAME(treeAssinaturas);
    treeAssinaturas->setHeaderHidden(true);
    treeAssinaturas->setColumnCount(1);
    treeAssinaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeAssinaturas->setContextMenuPolicy(Qt::CustomContextMenu);
    treeAssinaturas->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    treeAssinaturas->header()->setStretchLastSection(false);
    mnuDetalhesAss = new QMenu(this);
    ORV_SET_OBJECT_NAME(mnuDetalhesAss);
    VerDetalhes1 = mnuDetalhesAss->addAction(QString());
    ORV_SET_OBJECT_NAME(VerDetalhes1);
    connect(VerDetalhes1, &QAction::triggered, this, [this] { verDetalhes(); });
    connect(treeAssinaturas, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        VerDetalhes1->setEnabled(detalhesDisponiveis());
        mnuDetalhesAss->popup(treeAssinaturas->viewport()->mapToGlobal(p));
    });
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(lblTitulo);
    l->addWidget(treeAssinaturas, 1);
    setMinimumWidth(260);
    mudeIdioma();
}

TfAssinante::~TfAssinante() = default;

bool TfAssinante::detalhesDisponiveis() const { return detalhes_ && verificadora_ && !resumos_.empty(); }

int TfAssinante::verificar(const QString& caminho) {
    treeAssinaturas->clear();
    int status = -1;
    bool aceito = false;
    try {
        if (!verificadora_) verificadora_ = criar_();
        const std::string arquivo = caminho.toStdString();
        detached_ = verificadora_->isArquivoAssinadoDetached(arquivo) == 1;
        if (detached_) {
            orv::ui::PedidoArquivo pedido;
            pedido.titulo = t(txtAbrirArquivoOriginal);
            pedido.filtro = QStringLiteral("All files (*)");
            const auto escolhido = servicos_.dialogos ? servicos_.dialogos->abrirArquivo(this, pedido) : std::nullopt;
            if (!escolhido) return 0;
            status = verificadora_->verifiqueAssinaturaDetached(arquivo, escolhido->toStdString());
            const auto* lista = verificadora_->getAssinaturas();
            aceito = isAssinaturaConcluida(status) || (lista && !lista->empty());
        } else {
            status = verificadora_->verifiqueAssinatura(arquivo);
            aceito = isVeredictoAceito(status);
        }
        if (aceito) {
            assinatura_ = caminho;
            const auto* lista = verificadora_->getAssinaturas();
            extraido_ = (lista && !lista->empty()) ? u(lista->front()->getArquivoExtraido()) : QString();
            // Every verdict is worked out here, before the caller reads the
            // state: nothing waits for a repaint.
            TVerificaICPBrasil checador;
            const auto config =
                orv::configuracao::TOrvConfiguracaoGeral(orv::configuracao::localizarOrvSignerIni())
                    .getConfigVerificacaoCertificado();
            checador.setConfigVerificacao(config);
            std::vector<ResumoAssinatura> resumos;
            if (lista) {
                for (const auto& a : *lista) {
                    try {
                        resumos.push_back(resumir(*a, checador));
                    } catch (const std::exception&) {
                        ResumoAssinatura r;
                        r.erro = true;
                        resumos.push_back(std::move(r));
                    }
                }
            }
            exibirResumos(std::move(resumos), caminho);
        }
    } catch (const std::exception&) {
        aceito = false;
    }
    if (!aceito) {
        resumos_.clear();
        estado_ = EstadoNenhum;
        if (servicos_.caixa)
            servicos_.caixa->MessageDlg(t(txtStatusAssinatura30018), orv::ui::mtError, {orv::ui::mbOK});
    }
    return status;
}

void TfAssinante::exibirResumos(std::vector<ResumoAssinatura> resumos, const QString& arquivoAssinatura) {
    resumos_ = std::move(resumos);
    assinatura_ = arquivoAssinatura;
    // No signature at all is nothing to call valid.
    estado_ = resumos_.empty() ? EstadoInvalido : EstadoValido;
    for (const auto& r : resumos_) estado_ = elevarEstado(estado_, r.estado());
    construirArvore();
}

void TfAssinante::construirArvore() {
    treeAssinaturas->clear();
    auto* raiz = new QTreeWidgetItem(treeAssinaturas, QStringList{t(txtAssinaturas)});
    for (const auto& r : resumos_) {
        auto* assinatura = no(raiz, t(txtAssinadoPor) + u(r.nome));
        QFont negrito = assinatura->font(0);
        negrito.setBold(true);
        assinatura->setFont(0, negrito);
        if (r.erro) {
            no(raiz, t(txtErroCarregarAssinaturas))->setIcon(0, icone(Imagem::Restricao));
            assinatura->setIcon(0, icone(Imagem::Restricao));
            continue;
        }
        auto* info = no(assinatura, t(txtInformacoesAssinante));
        auto dados = [](QTreeWidgetItem* pai, const auto& linhas) {
            for (const auto& [rotulo, valor] : linhas) no(pai, t(*rotulo) + u(valor));
        };
        if (r.pessoaJuridica) {
            dados(no(info, t(txtDadosPessoaJuridica)), r.dadosTitular);
            dados(no(info, t(txtDadosResponsavel)), r.dadosResponsavel);
        } else {
            dados(no(info, t(txtDadosPessoais)), r.dadosTitular);
        }

        // The verdict node ends with the path's verdict; its picture and the
        // signature's are the worst state seen.
        auto* veredito = no(assinatura, QString());
        int estado = EstadoValido;
        if (r.integra) {
            veredito->setText(0, t(txtAssinaturaValida));
            no(veredito, t(txtDocumentoNaoAlterado))->setIcon(0, icone(Imagem::Aprovado));
        } else {
            veredito->setText(0, t(txtAssinaturaInvalida));
            no(veredito, t(txtDocumentoAlterado))->setIcon(0, icone(Imagem::Reprovado));
            estado = elevarEstado(estado, EstadoInvalido);
        }
        const TTextoIdioma& txtCert = r.nivelCertificado == ncConforme ? txtCertificadoSignatarioValido
                                      : r.nivelCertificado == ncErro   ? txtCertificadoSignatarioInvalido
                                                                       : txtStatusCertificadoIndeterminado;
        no(veredito, t(txtCert))->setIcon(0, icone(imagemDoNivel(r.nivelCertificado)));
        veredito->setText(0, t(txtCert));
        estado = elevarEstado(estado, r.nivelCertificado == ncConforme ? EstadoValido
                                      : r.nivelCertificado == ncErro ? EstadoInvalido
                                                                     : EstadoRestricoes);
        const TTextoIdioma& txtCaminho = r.nivelCaminho == ncConforme ? txtCaminhoCertificacaoValido
                                         : r.nivelCaminho == ncErro   ? txtCaminhoCertificacaoInvalido
                                                                      : txtCaminhoCertificacaoDesconhecido;
        auto* caminho = no(veredito, t(txtCaminho));
        caminho->setIcon(0, icone(imagemDoNivel(r.nivelCaminho)));
        veredito->setText(0, t(txtCaminho));
        estado = elevarEstado(estado, r.nivelCaminho == ncConforme ? EstadoValido
                                      : r.nivelCaminho == ncErro ? EstadoInvalido
                                                                 : EstadoRestricoes);
        if (r.raizICPBrasil && r.nivelCaminho == ncErro)
            no(caminho, t(txtCertificadoICPBrasil))->setIcon(0, icone(Imagem::IcpBrasil));
        const Imagem img = estado == EstadoValido ? Imagem::Aprovado
                           : estado == EstadoInvalido ? Imagem::Reprovado
                                                      : Imagem::Restricao;
        veredito->setIcon(0, icone(img));
        assinatura->setIcon(0, icone(img));

        if (r.carimboValido) {
            auto* tempo = no(assinatura, t(txtCarimboDoTempo));
            tempo->setIcon(0, icone(Imagem::Carimbo));
            no(tempo, QStringLiteral("ACT: ") + u(r.act));
            no(tempo, t(txtDataLocalRotulo) + u(r.dataCarimboLocal));
            no(tempo, t(txtDataUTCRotulo) + u(r.dataCarimboUTC));
        } else {
            auto* tempo = no(assinatura, t(txtDataRotulo) + u(r.dataAssinatura));
            no(tempo, t(txtDataRelogioAssinante))->setIcon(0, icone(Imagem::Relogio));
            no(tempo, t(txtDataRotulo) + u(r.dataAssinatura));
        }
    }
    treeAssinaturas->expandAll();
    treeAssinaturas->setCurrentItem(raiz);
}

void TfAssinante::mudeIdioma() {
    lblTitulo->setText(t(txtAssinaturas));
    VerDetalhes1->setText(t(txtVerDetalhes));
    if (!resumos_.empty()) construirArvore();
}

void TfAssinante::verDetalhes() {
    if (!detalhesDisponiveis()) return;
    const bool mudou = detalhes_(*verificadora_);
    // A detached signature would ask for its document again: it keeps its
    // verdicts until it is opened again.
    if (mudou && !detached_ && !assinatura_.isEmpty()) verificar(assinatura_);
}

}  // namespace orv::desktop::ui
