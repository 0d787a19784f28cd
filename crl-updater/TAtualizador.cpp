#include "crl-updater/TAtualizador.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

#include "crl-updater/TextosLCR.h"
#include "platform/com/Runtime.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::lcr {

namespace {

QString qt(const char* utf8) { return QString::fromUtf8(utf8); }

// A log that cannot be written at the start or the end of a pass: the error
// is reported where a program without a window reports (its standard error)
// and the program goes on, as the run time's default report lets it.
void relatarErro(const char* mensagem) { std::fprintf(stderr, "OrvServicoLCR: %s\n", mensagem); }

}  // namespace

TAtualizador::TAtualizador(const LogLCR& log, AmbienteLCR ambiente, QObject* parent)
    : QObject(parent), log_(log), ambiente_(std::move(ambiente)) {
    setObjectName(QStringLiteral("Atualizador"));
    Timer1 = new QTimer(this);
    ORV_SET_OBJECT_NAME(Timer1);
    Timer1->setInterval(kIntervaloMs);
    connect(Timer1, &QTimer::timeout, this, &TAtualizador::Timer1Timer);

    bsSkinPopupMenu1 = std::make_unique<QMenu>();
    ORV_SET_OBJECT_NAME(bsSkinPopupMenu1);
    Pausar1 = bsSkinPopupMenu1->addAction(qt(textoLCR(lcrPausar, FIdioma)));
    ORV_SET_OBJECT_NAME(Pausar1);
    mnuSair = bsSkinPopupMenu1->addAction(qt(txtSairLCR[FIdioma]));
    ORV_SET_OBJECT_NAME(mnuSair);
    connect(Pausar1, &QAction::triggered, this, &TAtualizador::Pausar1Click);
    connect(mnuSair, &QAction::triggered, this, &TAtualizador::mnuSairClick);

    bsTrayIcon1 = new QSystemTrayIcon(this);
    ORV_SET_OBJECT_NAME(bsTrayIcon1);
    QIcon icone = QIcon::fromTheme(QStringLiteral("view-refresh"));
    if (icone.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        icone = QApplication::style()->standardIcon(QStyle::SP_BrowserReload);
    bsTrayIcon1->setIcon(icone);
    bsTrayIcon1->setContextMenu(bsSkinPopupMenu1.get());
    setDica(lcrAtualizando);
}

TAtualizador::~TAtualizador() {
    // The pass writes to the log the program owns: it stops before the log goes.
    if (passagem_) {
        passagem_->cancel();
        passagem_->aguardar();
    }
}

void TAtualizador::FormCreate() {
    try {
        log_.criarArquivoLog();
    } catch (const std::exception& e) {
        relatarErro(e.what());
    }
    FIdioma = lerIdiomaLCR();
    Pausar1->setText(qt(textoLCR(lcrPausar, FIdioma)));
    mnuSair->setText(qt(txtSairLCR[FIdioma]));
    setDica(lcrAtualizando);
    Timer1->start();
    Timer1Timer();
    if (QSystemTrayIcon::isSystemTrayAvailable()) bsTrayIcon1->show();
}

void TAtualizador::Timer1Timer() {
    if (passagemEmAndamento()) return;
    passagem_ = std::make_unique<orv::ui::Tarefa>(
        [&log = log_, idioma = FIdioma, ambiente = ambiente_](orv::ui::ControleTarefa& controle) {
            // The server's objects of this pass are made and released on its own thread.
            orv::com::CoInitialize(nullptr);
            orv::ui::ResultadoTarefa r{orv::ui::DesfechoTarefa::Sucesso, 0, {}};
            try {
                const PassagemLCR passagem(log, idioma, ambiente);
                ControlePassagem c;
                c.cancelado = [&controle] { return controle.cancelado(); };
                c.progresso = [&controle](int feito, int total) { controle.progresso(feito, total); };
                r.codigo = passagem.executar(c).value_or(0);
                // The pass closes its log even when stopped: it was cancelled, not done.
                if (controle.cancelado()) r.desfecho = orv::ui::DesfechoTarefa::Cancelado;
            } catch (const std::exception& e) {
                r = orv::ui::ResultadoTarefa{orv::ui::DesfechoTarefa::Falha, 0, QString::fromUtf8(e.what())};
            }
            orv::com::CoUninitialize();
            return r;
        });
    connect(passagem_.get(), &orv::ui::Tarefa::finished, this, &TAtualizador::concluirPassagem);
    passagem_->start();
}

void TAtualizador::concluirPassagem(const orv::ui::ResultadoTarefa& resultado) {
    if (resultado.desfecho == orv::ui::DesfechoTarefa::Falha && !resultado.detalhe.isEmpty())
        relatarErro(resultado.detalhe.toUtf8().constData());
    // A pause asked for while the pass ran keeps its own hint.
    if (resultado.codigo != 0 && !pausado()) setDica(resultado.codigo);
    emit passagemConcluida();
}

bool TAtualizador::pausado() const { return !Timer1->isActive(); }

void TAtualizador::Pausar1Click() {
    if (Timer1->isActive()) {
        Timer1->stop();
        Pausar1->setText(qt(textoLCR(lcrIniciar, FIdioma)));
        setDica(lcrServicoParado);
    } else {
        Timer1->start();
        Pausar1->setText(qt(textoLCR(lcrPausar, FIdioma)));
        setDica(lcrAtualizando);
    }
}

void TAtualizador::mnuSairClick() {
    Timer1->stop();
    if (passagem_) passagem_->cancel();
    bsTrayIcon1->hide();
    emit encerrar();
}

void TAtualizador::setDica(int linha) {
    dica_ = qt(textoLCR(linha, FIdioma));
    bsTrayIcon1->setToolTip(dica_);
}

}  // namespace orv::lcr
