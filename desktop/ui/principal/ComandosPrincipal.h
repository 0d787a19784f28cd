#pragma once
// What the main window's menus and toolbar ask of it, and which of those
// commands are enabled. The window computes the state from its tabs, its
// servers and the windows it can make; each command panel applies it to its
// own items.

namespace orv::desktop::ui {

enum class ComandoPrincipal {
    Certificados,
    Sair,
    Assinar,
    Carimbar,
    AssinarECarimbar,
    AbrirVerificar,
    Verificar,
    Propriedades,
    Configuracao,
    CiclarModos,
    CiclarFiltros,
    Ajuda,
    Assistente,
    Atualizacao,
    InstalarRaizOrv,
    InstalarRaizIcpBrasil,
    Site,
    Sobre,
};

struct EstadoComandos {
    bool assinar = false;
    // Stamping alone acts on signatures only.
    bool carimbar = false;
    bool assinarECarimbar = false;
    bool abrir = false;
    bool verificar = false;
    // The view and filter buttons: the folder tab is in front.
    bool modosEFiltros = false;
    // The items that act on the folder tab (views, filters, panels,
    // properties): there is one.
    bool pasta = false;
    bool certificados = false;
    bool configuracao = false;
    bool assistente = false;
    bool atualizacao = false;
    bool instalarRaiz = false;
};

}  // namespace orv::desktop::ui
