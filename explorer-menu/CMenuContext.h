#pragma once
// CMenuContext: the class behind OrvSignerMenuContext's coclass MenuContext.
// Given the selection, it adds the submenu "Orv Signer" with four commands
// ("Abrir", "Assinar", "Carimbar", "Assinar e Carimbar"); the one chosen
// starts OrvSigner with the first selected path and the command's digit
// ("0" to "3") as its two arguments. It keeps nothing beyond one use of the
// menu and does no signing itself.
//
// A first path that cannot be passed whole and unchanged is refused at
// Initialize (E_INVALIDARG: the file manager then shows no submenu): one
// longer than the buffer (never truncated, which would name another file),
// or one holding a double quote or a control character.

#include <array>

#include "explorer-menu/IniciarOrvSigner.h"
#include "explorer-menu/interfaces/IMenuContext.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/Object.h"
#include "platform/shell/ContextMenu.h"

namespace orv::menu {

using orv::com::HRESULT;
using orv::shell::UINT;

class CMenuContext final
    : public orv::com::Object<CMenuContext, orv::com::DispatchImpl<IMenuContext>, orv::shell::IShellExtInit,
                              orv::shell::IContextMenu3> {
public:
    static constexpr UINT kComandos = 4;

    CMenuContext();

    // IShellExtInit
    HRESULT Initialize(const char* pasta, orv::shell::IDataObject* dados, const char* chaveTipo) override;
    // IContextMenu
    HRESULT QueryContextMenu(orv::shell::IMenu* menu, UINT indice, UINT primeiroId, UINT ultimoId,
                             UINT flags) override;
    HRESULT InvokeCommand(const orv::shell::CommandInvocation* invocacao) override;
    HRESULT GetCommandString(std::uintptr_t deslocamento, UINT flags, UINT* reservado, char* buffer,
                             UINT tamanho) override;
    // IContextMenu2, IContextMenu3: the items are plain text; nothing to draw.
    HRESULT HandleMenuMsg(UINT mensagem, orv::shell::WPARAM wParam, orv::shell::LPARAM lParam) override;
    HRESULT HandleMenuMsg2(UINT mensagem, orv::shell::WPARAM wParam, orv::shell::LPARAM lParam,
                           orv::shell::LRESULT* resultado) override;

private:
    std::array<orv::com::Bstr, kComandos> m_legendas;
    std::array<orv::com::Bstr, kComandos> m_ajudas;
    std::array<char, kMaxCaminho> m_arquivo{};  // the first selected path; empty until Initialize accepts one
};

}  // namespace orv::menu
