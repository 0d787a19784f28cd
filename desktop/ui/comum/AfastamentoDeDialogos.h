#pragma once
// A window of ours that stays above all others (the splash, the loading
// notice) never covers a dialog or a message box: once a dialog is about to
// be shown anywhere in the program while the window is visible, the window
// is hidden first, before the dialog reaches the screen. Every box and
// dialog passes through here, whoever shows it, so no caller has to think of
// the windows above. The window stays hidden; whoever showed it shows it
// again when its work still goes on after the dialog
// (TfrmCarregando::Afastadas does that around a question it expects).

#include <QObject>

class QWidget;

namespace orv::desktop::ui {

class AfastamentoDeDialogos final : public QObject {
    Q_OBJECT
public:
    // Watches the application for `janela`'s life (it becomes `janela`'s
    // child).
    explicit AfastamentoDeDialogos(QWidget& janela);

    // A window that a stay-on-top window must not cover: a dialog, or any
    // modal window.
    static bool isDialogo(const QWidget& w);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // Watches every window of the program (while `janela` is visible), or stops.
    void vigiar(bool sim);

    QWidget& janela_;
    bool vigiando_ = false;
};

}  // namespace orv::desktop::ui
