/*
 * Shell context-menu handler over one selection. Initialize copies the first path of the drop list
 * into m_arquivo, QueryContextMenu adds the submenu, InvokeCommand starts OrvSigner with that path
 * and the chosen digit, and GetCommandString hands out help texts. Initialize clears m_arquivo
 * before any check, so InvokeCommand after a refused selection finds an empty path and returns
 * E_UNEXPECTED instead of starting an earlier file. Captions, help texts and digits all use the
 * command offset as their index.
 */
#include "explorer-menu/CMenuContext.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/shell/DropList.h"

namespace orv::menu {

namespace {

using orv::com::E_INVALIDARG;
using orv::com::E_POINTER;
using orv::com::S_OK;

// Indexed by command offset, in the order the submenu items are inserted.
constexpr const char* kLegendas[CMenuContext::kComandos] = {"Abrir", "Assinar", "Carimbar", "Assinar e Carimbar"};
constexpr const char* kAjudas[CMenuContext::kComandos] = {"Abrir arquivo", "Assinar arquivo", "Carimbar arquivo",
                                                          "Assinar e Carimbar arquivo"};
constexpr const char* kSubmenu = "Orv Signer";
// The command argument by offset: 0 open, 1 sign, 2 stamp, 3 sign and stamp.
constexpr const char* kDigitos[CMenuContext::kComandos] = {"0", "1", "2", "3"};

// The first path of the drop list into `destino`, whole, or an error: an
// empty list, a path as long as the buffer or longer, or one that cannot be
// handed to OrvSigner unchanged.
HRESULT copiarPrimeiro(const void* lista, std::array<char, kMaxCaminho>& destino) {
    // DRAG_QUERY_COUNT asks for the number of files; a list with none is refused.
    if (orv::shell::DragQueryFile(lista, orv::shell::DRAG_QUERY_COUNT, nullptr, 0) == 0) return E_INVALIDARG;
    // With a null buffer the call returns the first path's length without its terminator.
    const UINT comprimento = orv::shell::DragQueryFile(lista, 0, nullptr, 0);
    // The length must leave room for the terminator: with kMaxCaminho 4096, 4095 characters fit
    // and 4096 are refused.
    if (comprimento == 0 || comprimento >= destino.size()) return E_INVALIDARG;
    // Filled in a local first, so destino changes only when every check passes.
    std::array<char, kMaxCaminho> copia{};
    // A copied count different from the measured length is refused.
    if (orv::shell::DragQueryFile(lista, 0, copia.data(), static_cast<UINT>(copia.size())) != comprimento)
        return E_INVALIDARG;
    if (!caminhoAceitavel(std::string(copia.data(), comprimento))) return E_INVALIDARG;
    destino = copia;
    return S_OK;
}

}  // namespace

CMenuContext::CMenuContext() {
    for (UINT i = 0; i < kComandos; ++i) {
        m_legendas[i] = orv::com::Bstr(kLegendas[i]);
        m_ajudas[i] = orv::com::Bstr(kAjudas[i]);
    }
}

HRESULT CMenuContext::Initialize(const char*, orv::shell::IDataObject* dados, const char*) {
    // A refused selection never leaves an earlier one to be started.
    m_arquivo.fill('\0');
    if (!dados) return E_INVALIDARG;
    orv::shell::FormatEtc formato{orv::shell::FORMAT_DROP_LIST, nullptr, orv::shell::ASPECT_CONTENT, -1,
                                  orv::shell::MEDIUM_MEMORY};
    orv::shell::StorageMedium meio;
    // A selection the data object cannot give as a drop list in memory is refused.
    if (orv::com::FAILED(dados->GetData(&formato, &meio))) return E_INVALIDARG;
    HRESULT hr = E_INVALIDARG;
    // A medium that cannot be locked leaves hr at E_INVALIDARG.
    if (const void* lista = orv::shell::LockMemory(meio.memory)) {
        hr = copiarPrimeiro(lista, m_arquivo);
        orv::shell::UnlockMemory(meio.memory);
    }
    // Released on every path once GetData succeeded, a lock failure included.
    orv::shell::ReleaseStgMedium(&meio);
    return hr;
}

// Item i gets id primeiroId + i, so the offset later passed to InvokeCommand indexes the tables;
// the result reports kComandos ids used.
HRESULT CMenuContext::QueryContextMenu(orv::shell::IMenu* menu, UINT indice, UINT primeiroId, UINT, UINT) {
    if (!menu) return E_INVALIDARG;
    orv::com::ComPtr<orv::shell::IMenu> submenu;
    if (const HRESULT hr = orv::shell::CreatePopupMenu(submenu.put()); orv::com::FAILED(hr)) return hr;
    for (UINT i = 0; i < kComandos; ++i) {
        if (const HRESULT hr = submenu->InsertItem(i, primeiroId + i, m_legendas[i].utf8().c_str()); orv::com::FAILED(hr))
            return hr;
    }
    if (const HRESULT hr = menu->InsertPopup(indice, submenu.get(), kSubmenu); orv::com::FAILED(hr)) return hr;
    return orv::shell::contextMenuResult(kComandos);
}

HRESULT CMenuContext::InvokeCommand(const orv::shell::CommandInvocation* invocacao) {
    if (!invocacao || !orv::shell::isCommandOffset(invocacao->verb)) return E_INVALIDARG;
    const std::optional<std::string> programa = localizarOrvSigner();
    const UINT deslocamento = orv::shell::commandOffsetOf(invocacao->verb);
    // Offsets 4 and above name no command.
    if (deslocamento >= kComandos) return E_INVALIDARG;
    if (!programa) return orv::com::HRESULT_FROM_WIN32(orv::com::ERROR_FILE_NOT_FOUND);
    const std::string arquivo(m_arquivo.data());
    // m_arquivo is empty when Initialize refused a selection or never ran.
    if (!caminhoAceitavel(arquivo)) return orv::com::E_UNEXPECTED;  // no selection was accepted
    // The start's own failure is not reported, as a file manager's is not.
    iniciarDesanexado({*programa, arquivo, kDigitos[deslocamento]});
    return S_OK;
}

HRESULT CMenuContext::GetCommandString(std::uintptr_t deslocamento, UINT flags, UINT*, char* buffer,
                                       UINT tamanho) {
    if (deslocamento >= kComandos) return E_INVALIDARG;
    const orv::com::Bstr& ajuda = m_ajudas[deslocamento];
    if (flags == orv::shell::GCS_HELPTEXTA) {
        // A zero size leaves no room even for the terminator, so nothing is written.
        if (tamanho == 0) return S_OK;
        if (!buffer) return E_POINTER;
        const std::string texto = ajuda.utf8();
        // Cut only between whole characters: a cut UTF-8 sequence is no text.
        std::size_t n = std::min<std::size_t>(texto.size(), tamanho - 1);
        while (n > 0 && n < texto.size() && (static_cast<unsigned char>(texto[n]) & 0xC0) == 0x80) --n;
        std::memcpy(buffer, texto.data(), n);
        buffer[n] = '\0';
    } else if (flags == orv::shell::GCS_HELPTEXTW) {
        if (tamanho == 0) return S_OK;
        if (!buffer) return E_POINTER;
        auto* destino = reinterpret_cast<char16_t*>(buffer);
        // Here tamanho counts UTF-16 units: at most tamanho - 1 are copied, then the terminator.
        const std::size_t n = std::min<std::size_t>(ajuda.length(), tamanho - 1);
        std::memcpy(destino, ajuda.get(), n * sizeof(char16_t));
        destino[n] = u'\0';
    }
    // Any other flag writes nothing and still returns S_OK.
    return S_OK;
}

HRESULT CMenuContext::HandleMenuMsg(UINT, orv::shell::WPARAM, orv::shell::LPARAM) { return S_OK; }

HRESULT CMenuContext::HandleMenuMsg2(UINT, orv::shell::WPARAM, orv::shell::LPARAM, orv::shell::LRESULT*) {
    return S_OK;
}

}  // namespace orv::menu
