/*
 * Builds the main window's fixed tool bar of eight buttons and turns each click into one `comando`
 * signal carrying its ComandoPrincipal. The buttons are created once, in order, and then kept up
 * to date by two calls. aplicar switches them on or off from an EstadoComandos. mudeIdioma sets
 * captions and tips and then makes all buttons the same height.
 */
#include "desktop/ui/principal/BarraPrincipal.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/principal/RotulosPrincipal.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

namespace txt = orv::idioma;

BarraPrincipal::BarraPrincipal(QMainWindow& janela, QMenu* menuModos, QMenu* menuFiltros)
    : QObject(&janela), janela_(janela) {
    setObjectName(QStringLiteral("barraPrincipal"));
    bsPanelBotao = new QToolBar(&janela);
    ORV_SET_OBJECT_NAME(bsPanelBotao);
    bsPanelBotao->setMovable(false);
    bsPanelBotao->setFloatable(false);
    // Hiding the toggle action keeps the bar out of the window's tool bar menu, so it cannot be
    // switched off.
    bsPanelBotao->toggleViewAction()->setVisible(false);
    janela.addToolBar(Qt::TopToolBarArea, bsPanelBotao);

    btnAssina = novoBotao("btnAssina", QStringLiteral("document-edit-sign"), QStyle::SP_FileIcon,
                          ComandoPrincipal::Assinar);
    btnCarimba = novoBotao("btnCarimba", QStringLiteral("appointment-new"), QStyle::SP_BrowserReload,
                           ComandoPrincipal::Carimbar);
    btnAssinarCarimbar = novoBotao("btnAssinarCarimbar", QStringLiteral("document-sign"), QStyle::SP_DialogSaveButton,
                                   ComandoPrincipal::AssinarECarimbar);
    bsPanelBotao->addSeparator();
    btnAbrirVerificar = novoBotao("btnAbrirVerificar", QStringLiteral("document-open"), QStyle::SP_DialogOpenButton,
                                  ComandoPrincipal::AbrirVerificar);
    btnVerificar = novoBotao("btnVerificar", QStringLiteral("security-high"), QStyle::SP_DialogApplyButton,
                             ComandoPrincipal::Verificar);
    bsPanelBotao->addSeparator();
    btn_Configuracao = novoBotao("btn_Configuracao", QStringLiteral("preferences-system"),
                                 QStyle::SP_FileDialogDetailedView, ComandoPrincipal::Configuracao);
    btn_modos = novoBotao("btn_modos", QStringLiteral("view-list-icons"), QStyle::SP_FileDialogListView,
                          ComandoPrincipal::CiclarModos);
    // The menu and its owner are outside this class; the pointer may be null, and then there is no
    // drop-down part.
    btn_modos->setMenu(menuModos);
    // Clicking the main part emits CiclarModos, while the arrow opens the menu.
    btn_modos->setPopupMode(QToolButton::MenuButtonPopup);
    btn_Filtros = novoBotao("btn_Filtros", QStringLiteral("view-filter"), QStyle::SP_FileDialogContentsView,
                            ComandoPrincipal::CiclarFiltros);
    btn_Filtros->setMenu(menuFiltros);
    btn_Filtros->setPopupMode(QToolButton::MenuButtonPopup);
}

// The icon from the desktop's theme where it has one, else Qt's own
// `reserva`.
QToolButton* BarraPrincipal::novoBotao(const char* nome, const QString& icone, QStyle::StandardPixmap reserva,
                                       ComandoPrincipal c) {
    auto* b = new QToolButton(bsPanelBotao);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // With no theme icon of that name, the style's standard pixmap is used.
    b->setIcon(QIcon::fromTheme(icone, janela_.style()->standardIcon(reserva)));
    b->setIconSize(QSize(32, 32));
    b->setMinimumWidth(84);
    b->setAutoRaise(true);
    // `c` is captured by value, so each button reports its own command.
    connect(b, &QToolButton::clicked, this, [this, c] { Q_EMIT comando(c); });
    bsPanelBotao->addWidget(b);
    return b;
}

void BarraPrincipal::aplicar(const EstadoComandos& e) {
    btnAssina->setEnabled(e.assinar);
    btnCarimba->setEnabled(e.carimbar);
    btnAssinarCarimbar->setEnabled(e.assinarECarimbar);
    btnAbrirVerificar->setEnabled(e.abrir);
    btnVerificar->setEnabled(e.verificar);
    // One flag serves both the view-mode and the filter button.
    btn_modos->setEnabled(e.modosEFiltros);
    btn_Filtros->setEnabled(e.modosEFiltros);
    btn_Configuracao->setEnabled(e.configuracao);
}

void BarraPrincipal::mudeIdioma() {
    btnVerificar->setText(t(txt::txtVerificar));
    // These three captions go through umaQuebra, while the others are set as they are.
    btn_modos->setText(umaQuebra(t(txt::txtModosExibicao)));
    btn_Filtros->setText(umaQuebra(t(txt::txtFiltrosExtensao)));
    btn_Configuracao->setText(t(txt::txtConfiguracao));
    btnAssina->setText(t(txt::txtAssinar));
    btnCarimba->setText(t(txt::txtCarimbar));
    btnAssinarCarimbar->setText(umaQuebra(t(txt::txtAssinarCarimbar)));
    btnAbrirVerificar->setText(t(txt::txtAbrir));
    btnAssina->setToolTip(t(txt::txtHintAssinar));
    btn_Filtros->setToolTip(t(txt::txtHintFiltros));
    btnAbrirVerificar->setToolTip(t(txt::txtHintAbrirVerificar));
    btn_Configuracao->setToolTip(t(txt::txtHintConfiguracao));
    btn_modos->setToolTip(t(txt::txtHintModos));
    // The buttons without a hint of their own say what they do.
    btnCarimba->setToolTip(t(txt::txtCarimbar));
    // The combined button's tip comes from textoItemAssinarECarimbar, which is declared in
    // RotulosPrincipal.
    btnAssinarCarimbar->setToolTip(textoItemAssinarECarimbar());
    btnVerificar->setToolTip(t(txt::txtVerificar));
    // Must follow the caption changes, since the heights are measured from the new texts.
    igualarAlturaBotoes();
}

void BarraPrincipal::igualarAlturaBotoes() {
    // The buttons as high as the tallest caption, so that their icons line up.
    int altura = 0;
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        // Clearing the old minimum first lets the bar shrink again when the new captions are
        // shorter.
        b->setMinimumHeight(0);
        altura = std::max(altura, b->sizeHint().height());
    }
    for (QToolButton* b : bsPanelBotao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        b->setMinimumHeight(altura);
}

}  // namespace orv::desktop::ui
