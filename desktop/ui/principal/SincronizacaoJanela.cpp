#include "desktop/ui/principal/SincronizacaoJanela.h"

#include <QPointer>
#include <QTimer>

#include <exception>

#include "desktop/core/services/TarefaSincronizacao.h"
#include "desktop/core/services/TemporizadorQt.h"

namespace orv::desktop::ui {

SincronizacaoJanela::SincronizacaoJanela(const CriadorSincronizador& criar, QObject& janela) : QObject(&janela) {
    setObjectName(QStringLiteral("sincronizacaoJanela"));
    timerPeriodo_ = new QTimer(&janela);
    timerPeriodo_->setObjectName(QStringLiteral("timerPeriodo"));
    timerTentativa_ = new QTimer(&janela);
    timerTentativa_->setObjectName(QStringLiteral("timerTentativa"));
    temporizadorTentativa_ = std::make_unique<TemporizadorQt>(*timerTentativa_);
    temporizadorPeriodo_ = std::make_unique<TemporizadorQt>(*timerPeriodo_);
    if (criar) {
        // The synchroniser may ask for its first run from inside its
        // constructor: queued, so that the run starts once it is in place.
        PedidoRodada pedir = [eu = QPointer<SincronizacaoJanela>(this)] {
            if (eu) QMetaObject::invokeMethod(eu.data(), [eu] { if (eu) eu->sincronizar(); }, Qt::QueuedConnection);
        };
        try {
            sincronizador_ = criar(*temporizadorTentativa_, *temporizadorPeriodo_, std::move(pedir));
        } catch (const std::exception&) {
            sincronizador_.reset();
        }
    }
    connect(timerPeriodo_, &QTimer::timeout, this, &SincronizacaoJanela::sincronizar);
    connect(timerTentativa_, &QTimer::timeout, this, &SincronizacaoJanela::sincronizar);
}

SincronizacaoJanela::~SincronizacaoJanela() { parar(); }

bool SincronizacaoJanela::sincronizar() {
    if (!sincronizador_) return false;
    if (sincronizando()) return true;
    parar();  // the last run's task, ended
    tarefa_ = criarTarefaSincronizacao(*sincronizador_);
    // After the task's own slot, which applies the result to the synchroniser.
    connect(tarefa_.get(), &orv::ui::Tarefa::finished, this, &SincronizacaoJanela::sincronizado);
    tarefa_->start();
    return true;
}

void SincronizacaoJanela::cancelar() {
    if (tarefa_) tarefa_->cancel();
}

void SincronizacaoJanela::parar() {
    if (!tarefa_) return;
    if (tarefa_->concluida()) {
        // Its `finished` is delivered, and this may run inside it (a slot
        // that starts the next run): let it return first.
        orv::ui::Tarefa* feita = tarefa_.release();
        feita->setParent(this);
        feita->deleteLater();
        return;
    }
    tarefa_->cancel();
    tarefa_->aguardar();
    tarefa_.reset();
}

void SincronizacaoJanela::recarregarConfiguracao() {
    if (!sincronizador_) return;
    parar();
    sincronizador_->recarregarConfiguracao();
}

void SincronizacaoJanela::encerrar() {
    parar();
    if (sincronizador_) sincronizador_->pararTimers();
}

}  // namespace orv::desktop::ui
