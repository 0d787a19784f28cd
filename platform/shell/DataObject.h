#pragma once
// The data object a file manager hands a menu handler: what is selected, in
// a format the handler asks for. Only what menu handlers use is declared:
// the selected files as a drop list (FORMAT_DROP_LIST) in a block of memory.
//
//   FormatEtc f{FORMAT_DROP_LIST, nullptr, ASPECT_CONTENT, -1, MEDIUM_MEMORY};
//   StorageMedium m{};
//   if (SUCCEEDED(data->GetData(&f, &m))) {
//       const void* drop = LockMemory(m.memory);
//       ... DragQueryFile(drop, ...) ...
//       UnlockMemory(m.memory);
//       ReleaseStgMedium(&m);
//   }

#include <cstddef>

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/shell/ShellTypes.h"

namespace orv::shell {

using orv::com::HRESULT;

// The clipboard format number of a list of dropped files.
inline constexpr WORD FORMAT_DROP_LIST = 15;
// The aspect of the data: its content.
inline constexpr DWORD ASPECT_CONTENT = 1;
// The medium: a block of memory (MemoryBlock below).
inline constexpr DWORD MEDIUM_MEMORY = 1;

// The data object has no data in that format, or not on that medium.
inline constexpr HRESULT DATA_E_FORMAT = static_cast<HRESULT>(0x80040064);
inline constexpr HRESULT DATA_E_MEDIUM = static_cast<HRESULT>(0x80040069);

struct FormatEtc {
    WORD format = 0;
    void* targetDevice = nullptr;
    DWORD aspect = ASPECT_CONTENT;
    LONG index = -1;  // -1: all of it
    DWORD medium = MEDIUM_MEMORY;
};

// A block of memory that belongs to the medium until ReleaseStgMedium.
using MemoryBlock = void*;

struct StorageMedium {
    DWORD medium = 0;
    MemoryBlock memory = nullptr;
    // When set, releasing the medium releases this object instead of
    // freeing the memory (the data object keeps the block).
    orv::com::IUnknown* owner = nullptr;
};

class IDataObject : public orv::com::IUnknown {
public:
    static constexpr orv::com::Guid kIid = orv::com::Guid::parse("{A2263165-0751-45EA-996D-C333CF07A95A}");
    using BaseInterface = orv::com::IUnknown;

    // Fills `medium` with the data in `format`; the caller releases it with
    // ReleaseStgMedium. DATA_E_FORMAT or DATA_E_MEDIUM when it cannot.
    virtual HRESULT GetData(const FormatEtc* format, StorageMedium* medium) = 0;

protected:
    ~IDataObject() = default;
};

// Memory blocks: allocated zeroed; null when there is no memory.
MemoryBlock AllocateMemory(std::size_t bytes);
std::size_t MemorySize(MemoryBlock block);
// The block's bytes (null for a null block); Unlock ends the use.
void* LockMemory(MemoryBlock block);
bool UnlockMemory(MemoryBlock block);
void FreeMemory(MemoryBlock block);

// Frees the medium's memory, or releases its owner; leaves it empty.
void ReleaseStgMedium(StorageMedium* medium);

}  // namespace orv::shell
