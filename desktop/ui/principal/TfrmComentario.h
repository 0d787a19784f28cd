#pragma once
// TfrmComentario: asked before every signature. The user types the comment
// that becomes the signature's document description ("Sim"), signs without
// one ("Não"), or cancels the signing ("Cancelar", Esc, closing the window).
// When the clock is to be synchronised before each signing, the dialog does
// it as it opens and says so in the memo, so that the notice becomes the
// comment if the user keeps it. The servers are asked by a task on its own
// thread while the "synchronising" strip shows; the dialog stays live, "Sim"
// and "Não" wait for the query (the signature takes its time from this
// clock), and cancelling the signing cancels the query (the clock is then
// never set).

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/principal/SincronizacaoJanela.h"
#include "platform/ui/Tarefa.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;
class QHBoxLayout;

namespace orv::desktop::ui {

class TfrmComentario final : public QDialog, public IComentario {
    Q_OBJECT
public:
    using CriadorSincronizador = ui::CriadorSincronizador;

    // `criar` may be empty (no synchronisation); a synchroniser that cannot
    // read its settings leaves the dialog without one.
    explicit TfrmComentario(const CriadorSincronizador& criar, QWidget* dono = nullptr);
    ~TfrmComentario() override;

    // IComentario: 1 accepted, 7 no comment, 2 cancel the signing.
    int exibir() override;
    std::string getComentario() const override { return comentario_; }
    void setComentario(const std::string& comentario) override { comentario_ = comentario; }
    void recarregarSincronizacao() override;

    // The captions in IdiomaAtual.
    void mudeIdioma();
    Sincronizador* sincronizador() const { return sincronizador_.get(); }
    // The clock query of this showing while it runs (the tests watch it).
    orv::ui::Tarefa* tarefaSincronizacao() const { return tarefaSincronizacao_.get(); }
    bool sincronizando() const { return tarefaSincronizacao_ && tarefaSincronizacao_->emAndamento(); }

    void reject() override;
    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    // The construction's steps: the "synchronising" strip and the buttons.
    QFrame* criarPainelSincronizando();
    QHBoxLayout* criarBotoes();
    void Sincroniza();
    void sincronizado(const orv::ui::ResultadoTarefa& resultado);
    void pararSincronizacao();

    QLabel* lb_comentario1;
    QGroupBox* gp_comentario1;
    QPlainTextEdit* lb_comentario;
    QPushButton* btn_ok;
    QPushButton* btn_cancelar;
    QPushButton* btn_cancelar_assinatura;
    QFrame* pnSincronizando;
    QLabel* lbSincronizando;
    QTimer* timerPeriodo;
    QTimer* timerTentativa;

    std::string comentario_;
    std::unique_ptr<Temporizador> temporizadorTentativa_;
    std::unique_ptr<Temporizador> temporizadorPeriodo_;
    std::unique_ptr<Sincronizador> sincronizador_;
    // Declared after the synchroniser its work uses: the destructor waits for it first.
    std::unique_ptr<orv::ui::Tarefa> tarefaSincronizacao_;
};

}  // namespace orv::desktop::ui
