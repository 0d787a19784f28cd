#pragma once
// The context-menu contract between a file manager and the menu handlers it
// loads as in-process servers: a handler is first given the selection
// (IShellExtInit), then adds its items to the file manager's menu
// (IContextMenu::QueryContextMenu), describes them (GetCommandString) and
// runs the one the user chose (InvokeCommand). IContextMenu2 and 3 pass the
// menu's drawing messages on to handlers that draw their own items.
//
// Command ids: the file manager gives each handler a range [first, last];
// a handler numbers its items first + 0, first + 1, ... and answers how
// many ids it used (contextMenuResult). Invocations and descriptions name an
// item by that offset from `first`.
//
// Handlers are registered under
// HKEY_CLASSES_ROOT\<type>\ShellEx\ContextMenuHandlers\<name>, whose default
// value is the handler's CLSID; the type "*" stands for every item of the
// file system.

#include <cstdint>

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/shell/DataObject.h"
#include "platform/shell/Menu.h"
#include "platform/shell/ShellTypes.h"

namespace orv::shell {

using orv::com::HRESULT;

// Under HKEY_CLASSES_ROOT: the handlers of every file, and the approved list.
inline constexpr const char* kHandlersOfEveryFile = "*\\ShellEx\\ContextMenuHandlers";
inline constexpr const char* kApprovedExtensionsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

class IShellExtInit : public orv::com::IUnknown {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{3814B283-CAA4-4B2C-A8BB-7610BF7B6F9F}");
    using BaseInterface = orv::com::IUnknown;

    // `folder`: the folder shown (UTF-8 path; null when none); `data`: the
    // selection; `typeKey`: the registry path of the selection's type under
    // HKEY_CLASSES_ROOT (null when none).
    virtual HRESULT Initialize(const char* folder, IDataObject* data, const char* typeKey) = 0;

protected:
    ~IShellExtInit() = default;
};

// QueryContextMenu flags.
inline constexpr UINT CMF_NORMAL = 0x0;
inline constexpr UINT CMF_DEFAULTONLY = 0x1;
inline constexpr UINT CMF_VERBSONLY = 0x2;
inline constexpr UINT CMF_EXPLORE = 0x4;

// GetCommandString flags: A forms write UTF-8 (the narrow code page here)
// into `size` bytes, W forms UTF-16 into `size` UTF-16 units.
inline constexpr UINT GCS_VERBA = 0x0;
inline constexpr UINT GCS_HELPTEXTA = 0x1;
inline constexpr UINT GCS_VALIDATEA = 0x2;
inline constexpr UINT GCS_VERBW = 0x4;
inline constexpr UINT GCS_HELPTEXTW = 0x5;
inline constexpr UINT GCS_VALIDATEW = 0x6;

// The success value QueryContextMenu gives: how many command ids it used.
constexpr HRESULT contextMenuResult(UINT idsUsed) { return static_cast<HRESULT>(idsUsed & 0xFFFF); }

struct CommandInvocation {
    DWORD size = sizeof(CommandInvocation);
    DWORD mask = 0;
    void* window = nullptr;
    // A command offset (a number below 0x10000 carried in the pointer, see
    // commandOffsetVerb) or a verb text.
    const char* verb = nullptr;
    const char* parameters = nullptr;
    const char* directory = nullptr;
    INT show = SW_SHOWNORMAL;
    DWORD hotKey = 0;
    void* icon = nullptr;
};

inline const char* commandOffsetVerb(UINT offset) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(offset & 0xFFFF));
}
inline bool isCommandOffset(const char* verb) { return (reinterpret_cast<std::uintptr_t>(verb) >> 16) == 0; }
inline UINT commandOffsetOf(const char* verb) {
    return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(verb) & 0xFFFF);
}

class IContextMenu : public orv::com::IUnknown {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{1C235EB3-F244-4658-860F-20CCFDACA478}");
    using BaseInterface = orv::com::IUnknown;

    // Adds the handler's items to `menu` at position `index`, numbered from
    // `firstId` (never past `lastId`); gives contextMenuResult(ids used).
    virtual HRESULT QueryContextMenu(IMenu* menu, UINT index, UINT firstId, UINT lastId, UINT flags) = 0;
    virtual HRESULT InvokeCommand(const CommandInvocation* invocation) = 0;
    // Describes the item at `commandOffset` into `buffer`, never writing more
    // than `size` units (terminator included).
    virtual HRESULT GetCommandString(std::uintptr_t commandOffset, UINT flags, UINT* reserved, char* buffer,
                                     UINT size) = 0;

protected:
    ~IContextMenu() = default;
};

class IContextMenu2 : public IContextMenu {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{D44EB734-B705-4CDA-9C12-2901DE169572}");
    using BaseInterface = IContextMenu;

    virtual HRESULT HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IContextMenu2() = default;
};

class IContextMenu3 : public IContextMenu2 {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{E0063F2E-9E92-4B0F-B870-4D094A05136C}");
    using BaseInterface = IContextMenu2;

    // `result` may be null.
    virtual HRESULT HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

protected:
    ~IContextMenu3() = default;
};

}  // namespace orv::shell
