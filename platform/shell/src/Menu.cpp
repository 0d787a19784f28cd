/*
 * Keeps a menu's items in a vector in position order. Each entry holds its own copy of the caption
 * and, for a popup, a ComPtr to it, and GetItem hands back pointers into those entries.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Object.h"
#include "platform/shell/Menu.h"

namespace orv::shell {

namespace {

using orv::com::ComPtr;

class CMenu final : public orv::com::Object<CMenu, IMenu> {
public:
    HRESULT InsertItem(UINT position, UINT commandId, const char* text) override {
        if (!text) return orv::com::E_INVALIDARG;
        // The caption is copied into a std::string, so the caller's text need not outlive the
        // call.
        return inserir(position, Item{commandId, text, {}});
    }
    HRESULT InsertPopup(UINT position, IMenu* popup, const char* text) override {
        // Only the menu itself is compared, not popups nested inside the one given.
        if (!text || !popup || popup == static_cast<IMenu*>(this)) return orv::com::E_INVALIDARG;
        Item item{0, text, {}};
        item.popup = ComPtr<IMenu>(popup);
        return inserir(position, std::move(item));
    }
    UINT GetItemCount() override { return static_cast<UINT>(itens_.size()); }
    HRESULT GetItem(UINT position, MenuItem* item) override {
        // Also refuses a null output item before any read.
        if (!item || position >= itens_.size()) return orv::com::E_INVALIDARG;
        const Item& i = itens_[position];
        *item = MenuItem{i.id, i.texto.c_str(), i.popup.get()};
        return orv::com::S_OK;
    }

private:
    struct Item {
        UINT id;
        std::string texto;
        ComPtr<IMenu> popup;
    };

    HRESULT inserir(UINT position, Item item) {
        try {
            // A position at or past the end appends: position 99 in a two-item menu adds a third
            // item.
            const auto onde = position < itens_.size() ? itens_.begin() + position : itens_.end();
            itens_.insert(onde, std::move(item));
        } catch (const std::bad_alloc&) {
            return orv::com::E_OUTOFMEMORY;
        }
        return orv::com::S_OK;
    }

    std::vector<Item> itens_;
};

}  // namespace

HRESULT CreatePopupMenu(IMenu** menu) { return CMenu::create(menu); }

}  // namespace orv::shell
