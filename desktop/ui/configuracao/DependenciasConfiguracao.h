#pragma once
// What the configuration group's windows need from outside: the message box,
// the file choosers, how server objects are made, the CRL download and the
// program's paths. The program fills it once in `instalarConfiguracao`;
// tests fill it with scripted answers and a catalogue of their own roots.
// Nothing here is owned: every pointer outlives the windows.

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

#include "desktop/ui/comum/DeclaracoesServicos.h"

namespace orv::desktop {
struct ContextoCom;
}  // namespace orv::desktop

namespace orv::desktop::ui {

class IJanelaPrincipal;

struct DependenciasConfiguracao {
    // Null: each window makes its own skinned message box (Portuguese
    // titles, as the program's one box keeps).
    orv::ui::CaixaMensagem* caixa = nullptr;
    // Null: Qt's own choosers through the modal runner.
    orv::ui::DialogosArquivo* dialogos = nullptr;
    // Null: the program's context (COM runtime and the compiled catalogue).
    std::shared_ptr<const ContextoCom> contexto{};
    // The CRL download for one certificate, shown modally; null: the
    // certificate's own download under a busy cursor.
    std::function<void(TOrvCertificado&)> baixarLCR{};
    // The main window, when there is one (the configuration window hands it
    // the proxy and asks it to reload its clock synchronisation).
    IJanelaPrincipal* principal = nullptr;
};

}  // namespace orv::desktop::ui
