#pragma once
// TfrmVerificaComponentesDialog: shown before the splash when the
// installation check found problems. Says so, lists the problems on request
// ("Detalhes"), and on "Sim" repairs them one after the other with a progress
// bar and one result line each, then a summary. "Não" warns that the program
// may not work; the start goes on either way.

#include <QDialog>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QWidget;

namespace orv::ui {
class CaixaMensagem;
}
namespace orv::desktop {
class TVerificaComponentes;
}

namespace orv::desktop::ui {

class TfrmVerificaComponentesDialog final : public QDialog {
    Q_OBJECT
public:
    // `verificador` is not owned (the main block frees it after the dialog);
    // `caixa` shows the warning of "Não".
    TfrmVerificaComponentesDialog(TVerificaComponentes& verificador, orv::ui::CaixaMensagem& caixa,
                                  QWidget* dono = nullptr);

    // The description of a problem code in IdiomaAtual; empty for an unknown code.
    static QString descricaoProblema(std::int32_t codigo);

    // The steps, as the buttons run them.
    void alternarDetalhes();
    void solucionar();
    void avancar();
    void caberLinhasResultado();
    bool isTodosSolucionados() const { return todosSolucionados_; }

    void mudeIdioma();

private:
    // The construction's steps: the question, the repair and the summary
    // panels.
    void criarPainelPergunta();
    void criarPainelConserto();
    void criarPainelResultados();

    TVerificaComponentes& verificador_;
    orv::ui::CaixaMensagem& caixa_;
    bool todosSolucionados_ = true;
    // The height before the details were shown, given back when they hide.
    int alturaSemDetalhes_ = 0;

    QStackedWidget* paineis;
    QWidget* pnDialogo;
    QLabel* Label1;
    QLabel* Label3;
    QPushButton* bsSkinButton1;
    QPushButton* bsSkinButton2;
    QPushButton* bsSkinButton3;
    QWidget* bsSkinPanel1;
    QPlainTextEdit* bsSkinMemo1;
    QWidget* pnProcessoSolucao;
    QLabel* bsSkinStdLabel1;
    QLabel* edtSolucaoAtual;
    QLabel* imgConcluido;
    QProgressBar* bsSkinGauge1;
    QPushButton* btnAvancar;
    QTextEdit* mnResultadoConserto;
    QWidget* pnResultados;
    QLabel* imgCerto;
    QLabel* imgErro;
    QLabel* edtResultado;
    QLabel* edtContinuaRes;
    QPushButton* bsSkinButton4;
};

}  // namespace orv::desktop::ui
