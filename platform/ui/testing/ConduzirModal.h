#pragma once
// Test helper: drives a real modal dialog from a test without hanging.
//
//   ConduzirModal conduzir([](QWidget& d) { clicar(d, "Yes"); });
//   const int r = caixa.MessageDlg("...", mtConfirmation, {mbYes, mbNo});
//   EXPECT_TRUE(conduzir.concluido()) << conduzir.erro();
//
// Before the code under test opens its dialog, the helper starts a timer
// that watches for the application's modal widget. When one is shown, the
// action runs on it (find children by objectName, click, type). When no
// modal widget appears within the time limit, or the action leaves it open
// past the limit, the helper records the failure and closes the dialog
// (done(0)), so exec() returns and the test fails instead of hanging.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

namespace orv::ui::testing {

class ConduzirModal final : public QObject {
    Q_OBJECT
public:
    using Acao = std::function<void(QWidget& modal)>;
    explicit ConduzirModal(Acao acao, int limiteMs = 5000);
    ~ConduzirModal() override;

    // The action ran and the dialog then closed within the limit.
    bool concluido() const { return concluido_; }
    QString erro() const { return erro_; }

private:
    void observar();

    Acao acao_;
    int limiteMs_;
    QTimer timer_;
    QElapsedTimer decorrido_;
    QWidget* modal_ = nullptr;
    bool agiu_ = false;
    bool concluido_ = false;
    QString erro_;
};

// Clicks the button `nome` (objectName) inside `janela`; a missing button is
// a test failure that names it.
void clicar(QWidget& janela, const QString& nome);

}  // namespace orv::ui::testing
