/*
 * Parses UI scripts with lerRoteiro and checks how ExecutorModalRoteirizado plays them. Dialog
 * steps answer a modal dialog whose objectName matches the step's target and log what the dialog
 * showed. Window steps act on a shown main window, but only while the executor is installed with
 * definirExecutorModal and the test pumps the event loop until a close step hides it. Each test
 * owns a temporary tree holding the log file, read back with lerLog. The last two tests install
 * the runner from the environment and check that destroying the returned object brings back the Qt
 * runner.
 */
#include "platform/ui/RoteiroUI.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/CaixaMensagem.h"

namespace orv::ui {
namespace {

// A dialog as the program's are: objectNames on the controls, a label, an
// edit, a list and two buttons.
class DialogoTeste : public QDialog {
public:
    // Mirrors the program's dialogs: a two-line label, a password edit (to check that typed
    // secrets never reach the log), a two-item list and one button.
    explicit DialogoTeste(const QString& nome) {
        setObjectName(nome);
        setWindowTitle(QStringLiteral("Título de ") + nome);
        auto* l = new QVBoxLayout(this);
        auto* rotulo = new QLabel(QStringLiteral("Linha um\nLinha dois"), this);
        rotulo->setObjectName(QStringLiteral("lblTexto"));
        l->addWidget(rotulo);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtSegredo"));
        edit->setEchoMode(QLineEdit::Password);
        l->addWidget(edit);
        lista = new QTreeWidget(this);
        lista->setObjectName(QStringLiteral("lvItens"));
        for (const char* t : {"primeiro", "segundo item"}) new QTreeWidgetItem(lista, {QString::fromUtf8(t)});
        l->addWidget(lista);
        auto* sim = new QPushButton(QStringLiteral("&Sim"), this);
        sim->setObjectName(QStringLiteral("btnSim"));
        // Ends the dialog with 6, the answer the tests expect whenever a step clicks btnSim.
        connect(sim, &QPushButton::clicked, this, [this] { done(6); });
        l->addWidget(sim);
    }
    QLineEdit* edit;
    QTreeWidget* lista;
};

// Each test gets a fresh TempStateTree, so the log of one test never leaks into another.
class RoteiroUI : public ::testing::Test {
protected:
    // Every executor built here writes its log to the same file under the test's tree.
    std::unique_ptr<ExecutorModalRoteirizado> executor(const char* texto) {
        return std::make_unique<ExecutorModalRoteirizado>(lerRoteiro(QString::fromUtf8(texto)), log);
    }
    // A log that was never written reads as an empty string, so contains() checks fail instead of
    // throwing.
    QString lerLog() const {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    orv::testing::TempStateTree arvore;
    // Initialised after arvore only because it is declared after it; swapping the two members
    // would call root() on a tree not yet built.
    QString log = QString::fromStdString((arvore.root() / "roteiro.log").string());
};

TEST_F(RoteiroUI, ReadsEveryKindOfStep) {
    const auto passos = lerRoteiro(QStringLiteral(
        "# comment\n\n"
        "frmPIN edtPIN=\"12 34\" click:btnOK\n"
        "frmConfirmaRaiz* click:btnSim\n"
        "bsMessageForm accept\n"
        "wait 250\n"
        "window fPrincipal lvDetalhes=a.p7s click:mnPrVerificar\n"
        "window fPrincipal capture:\"/tmp/x y.png\"\n"
        "window fPrincipal close\n"));
    // The nine script lines give seven steps because the comment and the blank line yield none.
    ASSERT_EQ(passos.size(), 7u);
    EXPECT_EQ(passos[0].alvo, QStringLiteral("frmPIN"));
    ASSERT_EQ(passos[0].valores.size(), 1u);
    EXPECT_EQ(passos[0].valores[0].second, QStringLiteral("12 34"));
    EXPECT_EQ(passos[0].acao, QStringLiteral("click"));
    EXPECT_EQ(passos[0].argumento, QStringLiteral("btnOK"));
    EXPECT_EQ(passos[0].linha, 3);
    // The trailing '*' sets repetir and is stripped from the target name.
    EXPECT_TRUE(passos[1].repetir);
    EXPECT_EQ(passos[1].alvo, QStringLiteral("frmConfirmaRaiz"));
    EXPECT_EQ(passos[3].tipo, PassoRoteiro::Tipo::Esperar);
    EXPECT_EQ(passos[3].esperaMs, 250);
    EXPECT_EQ(passos[4].tipo, PassoRoteiro::Tipo::Janela);
    // The quotes around the capture path are dropped and the space inside them is kept.
    EXPECT_EQ(passos[5].argumento, QStringLiteral("/tmp/x y.png"));
    EXPECT_EQ(passos[6].acao, QStringLiteral("close"));
}

// Each string must throw invalid_argument. Among them: a target with no action, an unknown action,
// an empty click target, an unclosed quote, a value without a name and a non-numeric wait. A
// dialog step may not take close, capture or doubleclick, and a window step may not take accept.
TEST_F(RoteiroUI, RefusesWhatIsNoStep) {
    for (const char* errado : {"frmPIN", "frmPIN jump", "frmPIN edtPIN click:", "window w accept", "dlg close",
                               "wait x", "frmPIN \"aberto accept", "frmPIN =x accept", "dlg capture:a.png",
                               "dlg doubleclick:lvItens", "window w doubleclick:"})
        EXPECT_THROW(lerRoteiro(QString::fromUtf8(errado)), std::invalid_argument) << errado;
}

// A single step fills the edit, picks a list item and clicks. The log must show the title, the
// label (its newline escaped as \n), the list's first item and the answer, but never the password
// typed.
TEST_F(RoteiroUI, AnswersTheDialogAndLogsWhatItShowedButNeverASecret) {
    auto e = executor("dlg edtSegredo=s3gredo lvItens=segundo click:btnSim\n");
    DialogoTeste d(QStringLiteral("dlg"));
    EXPECT_EQ(e->executar(d), 6);
    EXPECT_EQ(d.edit->text(), QStringLiteral("s3gredo"));
    // The value "segundo" is enough to select the item whose text is "segundo item".
    EXPECT_EQ(d.lista->currentItem()->text(0), QStringLiteral("segundo item"));
    const QString l = lerLog();
    EXPECT_TRUE(l.contains(QStringLiteral("dialog window dlg: Título de dlg"))) << l.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("label lblTexto: Linha um\\nLinha dois"))) << l.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("item lvItens: primeiro"))) << l.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("answer click:btnSim"))) << l.toStdString();
    EXPECT_FALSE(l.contains(QStringLiteral("s3gredo"))) << l.toStdString();
    EXPECT_EQ(e->passosRestantes(), 0u);
}

// A dialog named differently from the next step is answered with mrCancel and does not consume
// that step. An empty script rejects any dialog the same way.
TEST_F(RoteiroUI, AnUnexpectedDialogIsRejectedAndTheScriptKeepsItsStep) {
    auto e = executor("outro accept\n");
    DialogoTeste d(QStringLiteral("dlg"));
    EXPECT_EQ(e->executar(d), mrCancel);
    EXPECT_TRUE(lerLog().contains(QStringLiteral("unexpected: rejected dlg")));
    EXPECT_EQ(e->passosRestantes(), 1u);
    DialogoTeste sem(QStringLiteral("dlg"));
    auto vazio = executor("");
    EXPECT_EQ(vazio->executar(sem), mrCancel);
}

// The wait step runs while the dialog is open, so the dialog's answer comes no earlier than 400
// ms.
TEST_F(RoteiroUI, AWaitBeforeADialogStepKeepsTheDialogOpenThatLong) {
    auto e = executor("wait 400\ndlg click:btnSim\n");
    DialogoTeste d(QStringLiteral("dlg"));
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(e->executar(d), 6);
    EXPECT_GE(relogio.elapsed(), 400);
    EXPECT_EQ(e->passosRestantes(), 0u);
}

// The starred step answers every "dlg" in a row, here three, and is passed over once "fim"
// arrives, leaving no steps.
TEST_F(RoteiroUI, ARepeatedStepAnswersEachDialogOfItsNameThenGivesWay) {
    auto e = executor("dlg* click:btnSim\nfim accept\n");
    for (int i = 0; i < 3; ++i) {
        DialogoTeste d(QStringLiteral("dlg"));
        EXPECT_EQ(e->executar(d), 6) << i;
    }
    DialogoTeste fim(QStringLiteral("fim"));
    EXPECT_EQ(fim.objectName(), QStringLiteral("fim"));
    EXPECT_EQ(e->executar(fim), QDialog::Accepted);
    EXPECT_EQ(e->passosRestantes(), 0u);
}

// The first step types into the main window and clicks a button whose handler opens dlg through
// executorModal(). The second step answers that dialog, then the window is captured and closed.
TEST_F(RoteiroUI, WindowStepsClickCaptureAndClose) {
    const QString png = QString::fromStdString((arvore.root() / "janela.png").string());
    auto e = executor(QStringLiteral("window principal edtNome=Maria click:btnAbrir\n"
                                     "dlg click:btnSim\n"
                                     "window principal capture:\"%1\"\n"
                                     "window principal close\n")
                          .arg(png)
                          .toUtf8()
                          .constData());
    // Window steps run only while this executor is the installed one; it is uninstalled before the
    // expectations so later tests see the default runner.
    definirExecutorModal(e.get());
    QMainWindow janela;
    janela.setObjectName(QStringLiteral("principal"));
    auto* centro = new QWidget(&janela);
    auto* l = new QVBoxLayout(centro);
    auto* nome = new QLineEdit(centro);
    nome->setObjectName(QStringLiteral("edtNome"));
    l->addWidget(nome);
    auto* abrir = new QPushButton(QStringLiteral("Abrir"), centro);
    abrir->setObjectName(QStringLiteral("btnAbrir"));
    l->addWidget(abrir);
    int resposta = 0;
    QObject::connect(abrir, &QPushButton::clicked, [&] {
        DialogoTeste d(QStringLiteral("dlg"));
        resposta = executorModal().executar(d);
    });
    janela.setCentralWidget(centro);
    janela.show();
    QElapsedTimer t;
    t.start();
    while (janela.isVisible() && t.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    definirExecutorModal(nullptr);
    EXPECT_FALSE(janela.isVisible()) << lerLog().toStdString();
    EXPECT_EQ(resposta, 6);
    EXPECT_EQ(nome->text(), QStringLiteral("Maria"));
    // A capture writes the image and, next to it, a .txt listing each control with its text.
    QFile texto(png + QStringLiteral(".txt"));
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly)) << lerLog().toStdString();
    const QString tela = QString::fromUtf8(texto.readAll());
    EXPECT_TRUE(tela.contains(QStringLiteral("edit edtNome: Maria"))) << tela.toStdString();
    EXPECT_TRUE(tela.contains(QStringLiteral("button btnAbrir: Abrir"))) << tela.toStdString();
    EXPECT_TRUE(QFile::exists(png));
}

// A click whose work waits in a loop of its own (a progress window): a
// capture (and the wait before it) draws that window meanwhile; any other
// window step waits until the work has returned.
TEST_F(RoteiroUI, ACaptureLooksAtAProgressWindowWhileTheClicksWorkWaits) {
    const QString png = QString::fromStdString((arvore.root() / "espera.png").string());
    auto e = executor(QStringLiteral("window principal click:btnAbrir\n"
                                     "wait 300\n"
                                     "window espera capture:\"%1\"\n"
                                     "window principal close\n")
                          .arg(png)
                          .toUtf8()
                          .constData());
    definirExecutorModal(e.get());
    QMainWindow janela;
    janela.setObjectName(QStringLiteral("principal"));
    auto* abrir = new QPushButton(QStringLiteral("Abrir"), &janela);
    abrir->setObjectName(QStringLiteral("btnAbrir"));
    janela.setCentralWidget(abrir);
    bool capturadaDuranteOTrabalho = false;
    bool fechadaDuranteOTrabalho = false;
    QObject::connect(abrir, &QPushButton::clicked, [&] {
        QDialog espera;
        espera.setObjectName(QStringLiteral("espera"));
        auto* rotulo = new QLabel(QStringLiteral("Aguardando a resposta"), &espera);
        rotulo->setObjectName(QStringLiteral("lblEspera"));
        // Three seconds outlast the 300 ms wait, so the capture happens while the progress dialog
        // is still open.
        QTimer::singleShot(3000, &espera, &QDialog::accept);
        espera.exec();
        // Checked right after exec() returns: the .txt already exists only if the capture was
        // taken during the work.
        capturadaDuranteOTrabalho = QFile::exists(png + QStringLiteral(".txt"));
        // The window is still visible when the work returns, so the close step waited for the
        // click's handler to finish.
        fechadaDuranteOTrabalho = !janela.isVisible();
    });
    janela.show();
    QElapsedTimer t;
    t.start();
    while (janela.isVisible() && t.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    definirExecutorModal(nullptr);
    EXPECT_TRUE(capturadaDuranteOTrabalho) << lerLog().toStdString();
    EXPECT_FALSE(fechadaDuranteOTrabalho);
    EXPECT_FALSE(janela.isVisible()) << lerLog().toStdString();
    QFile texto(png + QStringLiteral(".txt"));
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly)) << lerLog().toStdString();
    EXPECT_TRUE(QString::fromUtf8(texto.readAll()).contains(QStringLiteral("label lblEspera: Aguardando a resposta")));
}

// A double-click reaches the view as the mouse's events do: the row the step
// chose is the one the view's own doubleClicked names; a view without a
// current row is logged and clicked nowhere.
TEST_F(RoteiroUI, ADoubleClickOpensTheChosenRowThroughTheViewsOwnSignal) {
    // The first step selects b.txt and double-clicks lvArquivos; the second double-clicks lvVazia,
    // which has no rows.
    auto e = executor("window principal lvArquivos=b.txt doubleclick:lvArquivos\n"
                      "window principal doubleclick:lvVazia\n"
                      "window principal close\n");
    definirExecutorModal(e.get());
    QMainWindow janela;
    janela.setObjectName(QStringLiteral("principal"));
    auto* centro = new QWidget(&janela);
    auto* l = new QVBoxLayout(centro);
    auto* lista = new QTreeWidget(centro);
    lista->setObjectName(QStringLiteral("lvArquivos"));
    for (const char* t : {"a.txt", "b.txt", "c.txt"}) new QTreeWidgetItem(lista, {QString::fromUtf8(t)});
    l->addWidget(lista);
    auto* vazia = new QTreeWidget(centro);
    vazia->setObjectName(QStringLiteral("lvVazia"));
    l->addWidget(vazia);
    QStringList abertos;
    QObject::connect(lista, &QAbstractItemView::doubleClicked,
                     [&](const QModelIndex& i) { abertos << i.data().toString(); });
    janela.setCentralWidget(centro);
    janela.resize(400, 300);
    janela.show();
    QElapsedTimer t;
    t.start();
    while (janela.isVisible() && t.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    definirExecutorModal(nullptr);
    // Only the row chosen by the step reaches doubleClicked; the empty view produces no signal,
    // only a log line.
    EXPECT_EQ(abertos, QStringList{QStringLiteral("b.txt")}) << lerLog().toStdString();
    EXPECT_TRUE(lerLog().contains(QStringLiteral("no enabled view lvVazia with a current row"))) << lerLog().toStdString();
}

TEST_F(RoteiroUI, WithoutTheVariableNothingIsInstalled) {
    // With the variable unset, nothing is installed and executorModal() stays the Qt runner.
    unsetenv(kVariavelRoteiro);
    EXPECT_EQ(instalarRoteiroDoAmbiente(QStringLiteral("teste")), nullptr);
    EXPECT_EQ(dynamic_cast<ExecutorModalQt*>(&executorModal()) != nullptr, true);
}

TEST_F(RoteiroUI, AnUnreadableScriptRejectsEveryDialog) {
    // The script path points at a file that does not exist, yet a runner is still installed and
    // logs to the given file.
    arvore.set(kVariavelRoteiro, arvore.root() / "nao-existe.txt");
    arvore.set(kVariavelRoteiroLog, log.toStdString());
    auto e = instalarRoteiroDoAmbiente(QStringLiteral("teste"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(&executorModal(), e.get());
    DialogoTeste d(QStringLiteral("dlg"));
    EXPECT_EQ(executorModal().executar(d), mrCancel);
    const QString l = lerLog();
    // The log opens with a start line carrying the name passed to instalarRoteiroDoAmbiente.
    EXPECT_TRUE(l.startsWith(QStringLiteral("start teste pid "))) << l.toStdString();
    EXPECT_TRUE(l.contains(QStringLiteral("cannot read the script"))) << l.toStdString();
    // Destroying the installed runner puts the Qt runner back as executorModal().
    e.reset();
    EXPECT_NE(dynamic_cast<ExecutorModalQt*>(&executorModal()), nullptr);
}

}  // namespace
}  // namespace orv::ui
