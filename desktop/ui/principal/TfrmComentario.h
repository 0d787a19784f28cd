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
    Sincronizador* sincronizador() const { return sincronizacao_->sincronizador(); }
    // The clock query of this showing while it runs (the tests watch it).
    orv::ui::Tarefa* tarefaSincronizacao() const { return sincronizacao_->tarefa(); }
    bool sincronizando() const { return sincronizacao_->sincronizando(); }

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

    std::string comentario_;
    // The dialog's clock synchroniser with its timers and its query.
    SincronizacaoJanela* sincronizacao_ = nullptr;
    // The query of this showing is under way: its end shows the notice.
    bool aguardandoRodada_ = false;
};

}  // namespace orv::desktop::ui
