/*
 * Hosts context-menu handlers the way a file manager does. carregar reads the registered handler
 * list, creates each handler, hands it one data object for the selection, and lets it append items
 * to a shared popup menu using the next free block of command ids. Each accepted handler is kept
 * with its first id and count, so help-text lookups and invocations map an id back to its handler
 * by that range and pass the zero-based offset. carregar must run before itens, localizar or
 * invocar return anything, and problems with a single handler become warnings rather than
 * exceptions.
 */
#include "explorer-menu/host/HospedeiroMenu.h"

#include <cstdio>
#include <stdexcept>

#include "platform/com/Bstr.h"
#include "platform/com/RegistryKey.h"
#include "platform/com/Runtime.h"
#include "platform/shell/FileDataObject.h"

namespace orv::menu::host {

namespace {

using orv::com::ComPtr;
using orv::com::HRESULT;
using orv::shell::UINT;

// Formats an HRESULT as eight upper-case hex digits after 0x, e.g. 0x00000001; the 16 bytes hold
// the 10 characters and the NUL.
std::string hr(HRESULT h) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "0x%08X", static_cast<unsigned>(h));
    return texto;
}

// The handlers of every file: (name, CLSID text), in registry order. The
// default value names the class; a key without one is named by its CLSID.
std::vector<std::pair<std::string, std::string>> manipuladoresRegistrados() {
    std::vector<std::pair<std::string, std::string>> v;
    orv::com::RegistryKey chave;
    // When the handlers key cannot be opened the list is empty and carregar adds no items.
    if (chave.open(orv::com::RootKey::ClassesRoot, orv::shell::kHandlersOfEveryFile) != orv::com::ERROR_SUCCESS)
        return v;
    std::vector<std::string> nomes;
    chave.subKeyNames(nomes);
    for (const std::string& nome : nomes) {
        orv::com::RegistryKey sub;
        std::string clsid;
        // If the subkey cannot be opened or has no default value, clsid stays empty and the key's
        // own name is used in its place.
        if (sub.open(chave, nome) == orv::com::ERROR_SUCCESS) sub.queryString("", clsid);
        v.emplace_back(nome, clsid.empty() ? nome : clsid);
    }
    return v;
}

}  // namespace

HospedeiroMenu::HospedeiroMenu(std::vector<std::string> arquivos) : arquivos_(std::move(arquivos)) {}

HospedeiroMenu::~HospedeiroMenu() = default;

// Clears the menu, items and handlers so a second call starts over, then builds one data object
// that every handler is initialised with. Failing to make either the menu or the data object
// throws, since no handler could run without them.
void HospedeiroMenu::carregar() {
    itens_.clear();
    manipuladores_.clear();
    menu_.reset();
    if (const HRESULT h = orv::shell::CreatePopupMenu(menu_.put()); orv::com::FAILED(h))
        throw std::runtime_error("no menu could be made: " + hr(h));
    ComPtr<orv::shell::IDataObject> dados;
    if (const HRESULT h = orv::shell::CreateFileDataObject(arquivos_, dados.put()); orv::com::FAILED(h))
        throw std::runtime_error("the selection could not be handed over: " + hr(h));

    // Ids are handed out one block after another: if the first handler reports 4 items it gets
    // 1..4 and the next handler starts at 5.
    UINT proximo = kPrimeiroId;
    for (const auto& [nome, texto] : manipuladoresRegistrados()) {
        const auto clsid = orv::com::Guid::fromString(texto);
        if (!clsid) {
            avisos_.push_back(nome + ": no class identifier");
            continue;
        }
        ComPtr<orv::shell::IShellExtInit> init;
        if (const HRESULT h = orv::com::createInstance(*clsid, init); orv::com::FAILED(h)) {
            avisos_.push_back(nome + ": not created (" + hr(h) + ")");
            continue;
        }
        // A handler that fails here adds no items and is not kept.
        if (const HRESULT h = init->Initialize(nullptr, dados.get(), "*"); orv::com::FAILED(h)) {
            avisos_.push_back(nome + ": the selection was refused (" + hr(h) + ")");
            continue;
        }
        Manipulador m;
        if (orv::com::FAILED(init->QueryInterface(m.menu.put()))) {
            avisos_.push_back(nome + ": no context menu");
            continue;
        }
        // Items are appended after whatever the menu already holds, and the handler may use ids
        // from proximo up to kUltimoId.
        const HRESULT h = m.menu->QueryContextMenu(menu_.get(), menu_->GetItemCount(), proximo, kUltimoId,
                                                   orv::shell::CMF_NORMAL);
        if (orv::com::FAILED(h)) {
            avisos_.push_back(nome + ": no items (" + hr(h) + ")");
            continue;
        }
        m.primeiro = proximo;
        // The low 16 bits of a successful result are the number of ids the handler took; the tests
        // expect 4 from MenuContext.
        m.quantidade = static_cast<UINT>(h & 0xFFFF);
        proximo += m.quantidade;
        manipuladores_.push_back(std::move(m));
        // Once the id range is used up, no further handler is asked.
        if (proximo > kUltimoId) break;
    }
    // The menu is walked only after every handler is in, so each item's help text can be found by
    // its id range.
    lerItens(menu_.get(), "");
}

// Recurses into submenus, joining captions with "/"; a popup's own caption never becomes an item,
// only the commands under it. A null caption counts as empty, and items GetItem fails on are
// skipped.
void HospedeiroMenu::lerItens(orv::shell::IMenu* menu, const std::string& prefixo) {
    for (UINT i = 0; i < menu->GetItemCount(); ++i) {
        orv::shell::MenuItem item;
        if (orv::com::FAILED(menu->GetItem(i, &item))) continue;
        const std::string caminho = prefixo + (item.text ? item.text : "");
        if (item.popup) {
            lerItens(item.popup, caminho + "/");
        } else {
            itens_.push_back(ItemMenu{item.commandId, caminho, ajudaDe(item.commandId)});
        }
    }
}

// Finds the handler whose range [primeiro, primeiro + quantidade) holds the id and asks it for the
// wide help text at that offset, so id 3 with primeiro 1 asks for offset 2. A failure, or an id no
// handler owns, gives an empty string.
std::string HospedeiroMenu::ajudaDe(UINT id) const {
    for (const Manipulador& m : manipuladores_) {
        if (id < m.primeiro || id >= m.primeiro + m.quantidade) continue;
        char16_t texto[256] = {};
        if (orv::com::FAILED(m.menu->GetCommandString(id - m.primeiro, orv::shell::GCS_HELPTEXTW, nullptr,
                                            reinterpret_cast<char*>(texto), 256)))
            return {};
        return orv::com::utf8FromUtf16(texto);
    }
    return {};
}

// Matches either the full caption path or the id in decimal, so "Orv Signer/Assinar" and "2" can
// name the same item; the first match in menu order wins.
std::optional<UINT> HospedeiroMenu::localizar(const std::string& item) const {
    for (const ItemMenu& i : itens_)
        if (i.caminho == item || std::to_string(i.id) == item) return i.id;
    return std::nullopt;
}

// The id becomes an offset verb for its own handler, e.g. id 4 with primeiro 1 becomes offset 3.
HRESULT HospedeiroMenu::invocar(UINT id) const {
    for (const Manipulador& m : manipuladores_) {
        if (id < m.primeiro || id >= m.primeiro + m.quantidade) continue;
        orv::shell::CommandInvocation invocacao;
        invocacao.verb = orv::shell::commandOffsetVerb(id - m.primeiro);
        invocacao.show = orv::shell::SW_SHOWNORMAL;
        return m.menu->InvokeCommand(&invocacao);
    }
    return orv::com::E_INVALIDARG;
}

}  // namespace orv::menu::host
