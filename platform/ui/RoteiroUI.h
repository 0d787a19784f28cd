#pragma once
// The scripted run of an installed desktop program, for the end-to-end tests:
// when ORVSIGNER_ROTEIRO_UI names a file, the program's start-up installs an
// ExecutorModalRoteirizado that answers every modal dialog from that file, in
// order, and acts on the program's windows where the file says so. What each
// dialog showed, and what was answered, is appended to the file named by
// ORVSIGNER_ROTEIRO_UI_LOG. Without the variable nothing changes.
//
// The script: one step a line; blank lines and lines starting with '#' are
// skipped; words are split at blanks, and "double quotes" group a word (\"
// and \\ inside them).
//
//   <dialog> [<child>=<text> ...] accept|reject|click:<button>
//       answers the next modal dialog, which must be named <dialog>
//       (objectName): first each child gets its text, then the dialog is
//       accepted, rejected or the button (or action) is clicked
//   window <window> [<child>=<text> ...] click:<name>|doubleclick:<view>|capture:<file.png>|close
//       once the program is idle (no dialog of the script open) and a visible
//       top-level window named <window> exists: the children get their texts,
//       then the button or action <name> is clicked, or the current row of
//       the item view <view> is double-clicked with the mouse, or the window is drawn
//       into <file.png> with what it shows written to <file.png>.txt, or the
//       window is closed
//   wait <ms>
//       the next window step waits that long after the previous one; before
//       a dialog step, that dialog stays open that long before its answer
//
// Window steps wait until the work of a clicked button or action has
// returned, but for a capture (and a wait right before it), which only
// looks: it may draw a window while that work waits in a loop of its own
// (a progress window).
//
// A dialog step whose name ends in '*' answers every dialog of that name
// that comes next, none included (one per certificate of a bundle, say); it
// ends at the first dialog of another name, or when the program is idle
// again.
//
// A child's text: a line edit or text box takes it; a combo box chooses the
// entry of that text; a check box or radio button is set by "1" or "0"; a tab
// widget shows the tab of that caption; a list, tree or table selects the
// first row one of whose columns holds the text ("a|b": the rows of each,
// the first one current, as Ctrl+clicks after a click).
//
// A dialog the script does not expect (the next step is no dialog step, or
// names another dialog) is rejected and logged, so the program never waits
// for an answer; a dialog still open 10 s after its answer is rejected too.
// A window step whose window does not show within 30 s ends the script
// (logged); a dialog step whose dialog does not come while the program is
// idle for 30 s is logged and passed over, so the steps after it (closing
// the window) still run. The log starts with the program's name and process id, so that a
// test can end a program another process started.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/ExecutorModal.h"

class QWidget;

namespace orv::ui {

inline constexpr char kVariavelRoteiro[] = "ORVSIGNER_ROTEIRO_UI";
inline constexpr char kVariavelRoteiroLog[] = "ORVSIGNER_ROTEIRO_UI_LOG";

// One step of a script.
struct PassoRoteiro {
    enum class Tipo { Dialogo, Janela, Esperar };
    Tipo tipo = Tipo::Dialogo;
    QString alvo;                                  // the dialog's or window's objectName
    std::vector<std::pair<QString, QString>> valores;  // child objectName, text
    QString acao;                                  // accept, reject, click, capture, close
    QString argumento;                             // the button, the picture file
    int esperaMs = 0;                              // wait
    bool repetir = false;                          // <dialog>*: every such dialog that comes next
    int linha = 0;                                 // in the script, for the log
};

// The steps of a script text; a line that is no step raises
// std::invalid_argument naming the line.
std::deque<PassoRoteiro> lerRoteiro(const QString& texto);

// What a window shows, one line per visible thing, in the order of its
// children: its title, then labels, buttons, edits, text boxes, combo boxes,
// tab captions, the rows of lists and trees (indented by depth, columns
// joined by " | "), the status bar and the menu bar.
QString descreverJanela(const QWidget& janela);

// Gives `filho` the text, as described above; false (with the reason) when
// it cannot.
bool definirValor(QWidget& raiz, const QString& filho, const QString& texto, QString* erro = nullptr);

class ExecutorModalRoteirizado final : public QObject, public ExecutorModal {
    Q_OBJECT
public:
    // `log` may be empty (nothing is written). Starts watching for window
    // steps at once: a QApplication must exist.
    ExecutorModalRoteirizado(std::deque<PassoRoteiro> passos, QString log, QObject* pai = nullptr);
    ~ExecutorModalRoteirizado() override;

    int executar(QDialog& dialogo) override;

    // Steps not yet run.
    std::size_t passosRestantes() const { return passos_.size(); }
    void registrar(const QString& linha);

    static constexpr int kLimiteDialogoMs = 10000;
    static constexpr int kLimiteJanelaMs = 30000;
    static constexpr int kIntervaloMs = 100;

private:
    void observar();
    // The next step only looks (a capture, or the wait before one): it may
    // run while a click's work is under way.
    bool soOlha() const;
    bool executarJanela(const PassoRoteiro& passo);
    void responder(QDialog& dialogo, const PassoRoteiro& passo);

    std::deque<PassoRoteiro> passos_;
    QString log_;
    QTimer relogio_;
    QTimer relogioOcupado_;
    QElapsedTimer desdeUltimoPasso_;
    QElapsedTimer desdeUltimoTique_;
    int profundidade_ = 0;
    bool ocupado_ = false;
};

// Installs the scripted executor when ORVSIGNER_ROTEIRO_UI is set (after the
// QApplication exists); the result keeps it installed while it lives. Null
// when the variable is not set. A script that cannot be read is logged and
// yields an executor with no steps, which rejects every dialog: the run never
// waits for a person who is not there.
std::unique_ptr<ExecutorModalRoteirizado> instalarRoteiroDoAmbiente(const QString& programa);

}  // namespace orv::ui
