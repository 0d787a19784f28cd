#pragma once
// A menu as the file manager builds it and handlers extend it: items with a
// command id and a caption, and popups (submenus). Handlers receive the file
// manager's menu and make popups of their own with CreatePopupMenu; a popup
// inserted into a menu is kept by it (one reference).

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/shell/ShellTypes.h"

namespace orv::shell {

using orv::com::HRESULT;

class IMenu;

// One item as the menu reads it back.
struct MenuItem {
    UINT commandId = 0;            // 0 for a popup
    const char* text = nullptr;    // UTF-8; valid while the menu lives and the item stays
    IMenu* popup = nullptr;        // not a new reference
};

class IMenu : public orv::com::IUnknown {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{F3E745F6-585F-4D3F-84E1-185257E21018}");
    using BaseInterface = orv::com::IUnknown;

    // Insert before the item at `position` (by position; at the end when
    // position is past it). E_INVALIDARG for a null text or popup, or a
    // popup that is this menu.
    virtual HRESULT InsertItem(UINT position, UINT commandId, const char* text) = 0;
    virtual HRESULT InsertPopup(UINT position, IMenu* popup, const char* text) = 0;
    virtual UINT GetItemCount() = 0;
    // E_INVALIDARG for a position past the end.
    virtual HRESULT GetItem(UINT position, MenuItem* item) = 0;

protected:
    ~IMenu() = default;
};

// A new empty menu with one reference.
HRESULT CreatePopupMenu(IMenu** menu);

}  // namespace orv::shell
