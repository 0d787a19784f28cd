#pragma once
// TfrmSplash: the window shown while the main window is built. Borderless,
// above the others, centred on the screen; the product picture with the
// version line `lblVersao`, the maker's notice and web address. No behaviour
// of its own: the main block shows it, paints it at once and frees it. A
// dialog or message box of the start hides it for good before it shows
// (AfastamentoDeDialogos.h).

#include <QWidget>

class QLabel;

namespace orv::desktop::ui {

class TfrmSplash final : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    // "Versão <file version> - <32|64> bits" in IdiomaAtual.
    static QString textoVersao();
    // Shows it centred and paints it before returning.
    void mostrar();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QLabel* lblVersao;
    QLabel* lblAviso;
    QLabel* lblSite;
};

}  // namespace orv::desktop::ui
