#include "desktop/ui/verificacao/TfrmDownloadLCR.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/AtualizacaoLCR.h"
#include "platform/net/Cancellation.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

TrabalhoDownload trabalhoDownload(TOrvCertificado& c) {
    TrabalhoDownload t;
    t.nome = [&c] { return QString::fromStdString(c.getAssuntoCN()); };
    t.pontos = [&c] { return c.getCountEndCRL(); };
    t.baixar = baixarLCRNoTrabalhador(c);
    return t;
}

namespace {
// The window frame's icon and buttons beside the title, and the title's font
// being a little larger than the dialog's on most desktops.
constexpr int kFolgaTitulo = 160;
}  // namespace

TfrmDownloadLCR::TfrmDownloadLCR(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("frmDownloadLCR"));
    setProperty("skin", QStringLiteral("interna"));
    setWindowTitle(QStringLiteral("Atualização de lista de certificados revogados"));
    // Wide enough for the whole title beside the frame's buttons.
    setMinimumWidth(std::max(460, fontMetrics().horizontalAdvance(windowTitle()) + kFolgaTitulo));

    auto* cabecalho = new QLabel(QStringLiteral("Download de Lista de Certificados Revogados"), this);
    cabecalho->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = cabecalho->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    cabecalho->setFont(f);
    auto* rotuloCert = new QLabel(QStringLiteral("Certificado:"), this);
    auto* rotuloStatus = new QLabel(QStringLiteral("Status:"), this);
    lblCertificado = new QLabel(this);
    lblStatus = new QLabel(this);
    lblCertificado->setWordWrap(true);
    lblStatus->setWordWrap(true);
    prgDownload = new QProgressBar(this);
    prgDownload->setTextVisible(false);
    auto* zero = new QLabel(QStringLiteral("0"), this);
    lblMax = new QLabel(QStringLiteral("100"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    ORV_SET_OBJECT_NAME(lblCertificado);
    ORV_SET_OBJECT_NAME(lblStatus);
    ORV_SET_OBJECT_NAME(prgDownload);
    ORV_SET_OBJECT_NAME(lblMax);
    ORV_SET_OBJECT_NAME(btnCancel);
    Timer1.setObjectName(QStringLiteral("Timer1"));

    auto* grade = new QGridLayout;
    grade->addWidget(rotuloCert, 0, 0, Qt::AlignTop);
    grade->addWidget(lblCertificado, 0, 1);
    grade->addWidget(rotuloStatus, 1, 0, Qt::AlignTop);
    grade->addWidget(lblStatus, 1, 1);
    grade->setColumnStretch(1, 1);
    auto* barra = new QHBoxLayout;
    barra->addWidget(zero);
    barra->addWidget(prgDownload, 1);
    barra->addWidget(lblMax);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    rodape->addWidget(btnCancel);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(cabecalho);
    raiz->addSpacing(6);
    raiz->addLayout(grade);
    raiz->addLayout(barra);
    raiz->addLayout(rodape);

    Timer1.setInterval(2000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TfrmDownloadLCR::Timer1Timer);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });

    prgDownload->setRange(0, 100);
    prgDownload->setValue(0);
    lblCertificado->setText(QStringLiteral("Carregando certificado"));
    lblStatus->setText(QStringLiteral("Iniciando procedimento..."));
}

// A download still running is cancelled with its task, never waited for here.
TfrmDownloadLCR::~TfrmDownloadLCR() = default;

QString TfrmDownloadLCR::status() const { return lblStatus->text(); }
QString TfrmDownloadLCR::certificado() const { return lblCertificado->text(); }

void TfrmDownloadLCR::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (!Timer1.isActive() && !tarefa_) {
        prgDownload->setRange(0, 100);
        prgDownload->setValue(0);
        lblCertificado->setText(QStringLiteral("Carregando certificado"));
        lblStatus->setText(QStringLiteral("Iniciando procedimento..."));
        Timer1.start();
    }
}

void TfrmDownloadLCR::Timer1Timer() {
    Timer1.stop();
    if (!isVisible() || tarefa_) return;  // closed meanwhile, or already running
    int pontos = 0;
    try {
        if (trabalho_.nome) lblCertificado->setText(trabalho_.nome());
        pontos = trabalho_.pontos ? trabalho_.pontos() : 0;
    } catch (const std::exception&) {
        pontos = 0;
    }
    if (pontos <= 0 || !trabalho_.baixar) {
        done(2);
        return;
    }
    // The server reports no progress: the bar only says "working".
    prgDownload->setRange(0, 0);
    tarefa_ = std::make_unique<orv::ui::Tarefa>([baixar = trabalho_.baixar](orv::ui::ControleTarefa& controle) {
        // The server's transfer runs on this thread and asks this scope as
        // it waits: a cancelled download ends within a moment, sends no
        // further request and installs nothing, and the program's end does
        // not wait for a slow distribution point. An install already under
        // way when the window closes ends before the close returns, so what
        // the caller then counts is what the store holds. The control
        // outlives the work (its thread keeps it).
        const orv::net::CancelScope desistencia([&controle] { return controle.cancelado(); },
                                                controle.travaCancelamento());
        const int r = baixar();
        return orv::ui::ResultadoTarefa{r == 1 ? orv::ui::DesfechoTarefa::Sucesso : orv::ui::DesfechoTarefa::Falha, r,
                                        {}};
    });
    connect(tarefa_.get(), &orv::ui::Tarefa::finished, this, &TfrmDownloadLCR::terminou);
    tarefa_->start();
}

void TfrmDownloadLCR::terminou(const orv::ui::ResultadoTarefa& resultado) {
    // A download the user cancelled ends after the window closed: nothing to show.
    if (!isVisible()) return;
    prgDownload->setRange(0, 100);
    if (resultado.desfecho == orv::ui::DesfechoTarefa::Sucesso) {
        prgDownload->setValue(100);
        lblStatus->setText(QStringLiteral("CRL instalada com sucesso"));
        done(1);
    } else {
        prgDownload->setValue(0);
    }
}

void TfrmDownloadLCR::done(int resultado) {
    Timer1.stop();
    if (tarefa_ && tarefa_->emAndamento()) tarefa_->cancel();
    QDialog::done(resultado);
}

}  // namespace orv::desktop::ui
