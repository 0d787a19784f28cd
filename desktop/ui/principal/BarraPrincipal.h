#pragma once
// BarraPrincipal: the main window's toolbar `bsPanelBotao`: sign, stamp, sign
// and stamp; open, verify; configuration, the view-mode and filter cycles
// (each with its drop-down). It builds the buttons under their component
// names, relabels them and their hints in IdiomaAtual (all as high as the
// tallest caption, so that the icons line up) and enables them from the
// window's EstadoComandos. A pressed button becomes `comando`.

#include <QObject>
#include <QStyle>

#include "desktop/ui/principal/ComandosPrincipal.h"

class QMainWindow;
class QMenu;
class QString;
class QToolBar;
class QToolButton;

namespace orv::desktop::ui {

class BarraPrincipal final : public QObject {
    Q_OBJECT
public:
    // The toolbar goes to the top of `janela`; `menuModos` and `menuFiltros`
    // drop down from the view and filter buttons.
    BarraPrincipal(QMainWindow& janela, QMenu* menuModos, QMenu* menuFiltros);

    void aplicar(const EstadoComandos& estado);
    void mudeIdioma();

Q_SIGNALS:
    void comando(orv::desktop::ui::ComandoPrincipal comando);

private:
    QToolButton* novoBotao(const char* nome, const QString& icone, QStyle::StandardPixmap reserva, ComandoPrincipal c);
    void igualarAlturaBotoes();

    QMainWindow& janela_;
    QToolBar* bsPanelBotao = nullptr;
    QToolButton* btnAssina = nullptr;
    QToolButton* btnCarimba = nullptr;
    QToolButton* btnAssinarCarimbar = nullptr;
    QToolButton* btnAbrirVerificar = nullptr;
    QToolButton* btnVerificar = nullptr;
    QToolButton* btn_Configuracao = nullptr;
    QToolButton* btn_modos = nullptr;
    QToolButton* btn_Filtros = nullptr;
};

}  // namespace orv::desktop::ui
