#pragma once
// TAtualizador: OrvServicoLCR's one window, which is never shown: the
// 15-minute timer that runs a pass, and the notification-area icon with its
// menu (pause or resume, exit). Without a notification area (no tray, no
// display) the icon stays hidden and the timer keeps running and logging.
//
// A pass runs as a task (orv::ui::Tarefa) on a thread of its own, with the
// server's objects made there, so the menu answers while it downloads; its
// one `finished` comes back on the main thread and sets the tray hint. A
// timer that fires while a pass still runs starts none. Ending the program
// (its menu, or a signal) cancels the running pass and waits for it to stop:
// at its next step, or within a moment when a download is under way, whose
// transfer the cancel ends.

#include <QObject>
#include <QString>

#include <memory>

#include "crl-updater/PassagemLCR.h"
#include "platform/ui/Tarefa.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace orv::lcr {

class TAtualizador final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervaloMs = 900000;  // 15 minutes

    // `log` must outlive the window. Reads nothing and runs nothing: call
    // FormCreate (as the program does) to create the log, read the language
    // and run the first pass.
    TAtualizador(const LogLCR& log, AmbienteLCR ambiente, QObject* parent = nullptr);
    ~TAtualizador() override;

    // Creates the log, reads the language, runs one pass at once, shows the
    // tray icon where there is a notification area.
    void FormCreate();

    // Starts one pass (also the timer's) unless one runs.
    void Timer1Timer();
    // The pass that runs or ran last, none before the first.
    orv::ui::Tarefa* passagem() const { return passagem_.get(); }
    bool passagemEmAndamento() const { return passagem_ && passagem_->emAndamento(); }
    // Pauses when running, resumes when paused.
    void Pausar1Click();
    // Stops the timer and ends the program's event loop.
    void mnuSairClick();

    int idioma() const { return FIdioma; }
    bool pausado() const;
    // The tray hint (kept even when there is no tray to show it).
    const QString& dica() const { return dica_; }
    QTimer* timer() const { return Timer1; }
    QAction* acaoPausar() const { return Pausar1; }
    QAction* acaoSair() const { return mnuSair; }
    QMenu* menu() const { return bsSkinPopupMenu1.get(); }
    QSystemTrayIcon* icone() const { return bsTrayIcon1; }

signals:
    // The program ends when this is emitted.
    void encerrar();
    // A pass ended (its log written, the hint set).
    void passagemConcluida();

private:
    void setDica(int linha);
    void concluirPassagem(const orv::ui::ResultadoTarefa& resultado);

    const LogLCR& log_;
    AmbienteLCR ambiente_;
    int FIdioma = 1;
    QString dica_;
    QTimer* Timer1 = nullptr;
    QSystemTrayIcon* bsTrayIcon1 = nullptr;
    std::unique_ptr<QMenu> bsSkinPopupMenu1;  // a QMenu has no QObject parent here
    QAction* Pausar1 = nullptr;
    QAction* mnuSair = nullptr;
    std::unique_ptr<orv::ui::Tarefa> passagem_;
};

}  // namespace orv::lcr
