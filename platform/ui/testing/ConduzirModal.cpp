/*
 * Drives a modal dialog from a test: a timer, started at construction, looks every 10 ms for the
 * active modal widget and runs the action once on the first visible one. Success comes when that
 * widget closes or stops being the active modal, with no error recorded; past the time limit it
 * records why and closes the modal dialog so its exec() returns. clicar presses a child button
 * found by object name.
 */
#include "platform/ui/testing/ConduzirModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

#include <stdexcept>

namespace orv::ui::testing {

namespace {
constexpr int kPasso = 10;  // ms between looks
}

ConduzirModal::ConduzirModal(Acao acao, int limiteMs) : acao_(std::move(acao)), limiteMs_(limiteMs) {
    timer_.setInterval(kPasso);
    connect(&timer_, &QTimer::timeout, this, &ConduzirModal::observar);
    decorrido_.start();
    timer_.start();
}

ConduzirModal::~ConduzirModal() { timer_.stop(); }

void ConduzirModal::observar() {
    QWidget* ativo = QApplication::activeModalWidget();
    if (!agiu_) {
        if (ativo && ativo->isVisible()) {
            modal_ = ativo;
            agiu_ = true;
            // The guard notices an action that closes or deletes the dialog, which then counts as
            // finished on this same tick.
            QPointer<QWidget> guarda(ativo);
            try {
                acao_(*ativo);
            } catch (const std::exception& e) {
                erro_ = QStringLiteral("the action raised: ") + QString::fromUtf8(e.what());
            }
            if (!guarda || !guarda->isVisible()) {
                concluido_ = erro_.isEmpty();
                timer_.stop();
            }
            return;
        }
    } else if (ativo != modal_ || !modal_->isVisible()) {
        concluido_ = erro_.isEmpty();
        timer_.stop();
        return;
    }
    // Reached only while no modal has appeared yet, or while the acted-on one stays open.
    if (decorrido_.elapsed() >= limiteMs_) {
        timer_.stop();
        if (erro_.isEmpty())
            erro_ = agiu_ ? QStringLiteral("the dialog stayed open after the action")
                          : QStringLiteral("no modal dialog appeared");
        // Close whatever is modal so that exec() returns.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(0);
    }
}

void clicar(QWidget& janela, const QString& nome) {
    auto* botao = janela.findChild<QAbstractButton*>(nome);
    if (!botao) throw std::runtime_error("no button named " + nome.toStdString());
    QTest::mouseClick(botao, Qt::LeftButton);
}

}  // namespace orv::ui::testing
