#pragma once
// HospedeiroMenu: plays the file manager for the context-menu handlers
// registered under HKEY_CLASSES_ROOT\*\ShellEx\ContextMenuHandlers. For a
// selection of paths it creates every handler, initialises it with the
// selection, lets it add its items to one menu (each handler its own range
// of command ids), reads the items back with their help texts, and invokes
// the one chosen, as a file manager does when the user clicks it.
//
// A handler that cannot be created or that refuses the selection adds
// nothing; what went wrong is kept in avisos().

#include <optional>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/shell/ContextMenu.h"

namespace orv::menu::host {

struct ItemMenu {
    orv::shell::UINT id = 0;  // the command id in the host's menu
    std::string caminho;      // captions from the top, joined by "/": "Orv Signer/Assinar"
    std::string ajuda;        // the handler's help text
};

class HospedeiroMenu {
public:
    // The first command id given to a handler; 0 stays "no command".
    static constexpr orv::shell::UINT kPrimeiroId = 1;
    static constexpr orv::shell::UINT kUltimoId = 0x7FFF;

    // `arquivos` as the file manager passes them (absolute paths).
    explicit HospedeiroMenu(std::vector<std::string> arquivos);
    ~HospedeiroMenu();
    HospedeiroMenu(const HospedeiroMenu&) = delete;
    HospedeiroMenu& operator=(const HospedeiroMenu&) = delete;

    // Loads every registered handler and builds the menu.
    void carregar();

    // Every command item, in menu order.
    const std::vector<ItemMenu>& itens() const { return itens_; }
    const std::vector<std::string>& avisos() const { return avisos_; }
    orv::shell::IMenu* menu() const { return menu_.get(); }

    // The item with that path of captions, or with that number as its id.
    std::optional<orv::shell::UINT> localizar(const std::string& item) const;
    // Invokes the item with command id `id` through its handler's
    // InvokeCommand; E_INVALIDARG when no handler gave that id.
    orv::com::HRESULT invocar(orv::shell::UINT id) const;

private:
    struct Manipulador {
        orv::com::ComPtr<orv::shell::IContextMenu> menu;
        orv::shell::UINT primeiro = 0;
        orv::shell::UINT quantidade = 0;
    };
    void lerItens(orv::shell::IMenu* menu, const std::string& prefixo);
    std::string ajudaDe(orv::shell::UINT id) const;

    std::vector<std::string> arquivos_;
    orv::com::ComPtr<orv::shell::IMenu> menu_;
    std::vector<Manipulador> manipuladores_;
    std::vector<ItemMenu> itens_;
    std::vector<std::string> avisos_;
};

}  // namespace orv::menu::host
