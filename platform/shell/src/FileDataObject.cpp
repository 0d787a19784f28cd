/*
 * Serves a fixed path list through IDataObject. CreateFileDataObject refuses paths holding a NUL
 * up front, so BuildDropList inside GetData is never handed one. Each successful GetData builds a
 * fresh block and leaves the medium with no owner, so the caller's ReleaseStgMedium frees that
 * block.
 */
#include "platform/shell/FileDataObject.h"

#include "platform/com/Object.h"
#include "platform/shell/DropList.h"

namespace orv::shell {

namespace {

class CFileDataObject final : public orv::com::Object<CFileDataObject, IDataObject> {
public:
    explicit CFileDataObject(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    HRESULT GetData(const FormatEtc* format, StorageMedium* medium) override {
        if (!format || !medium) return orv::com::E_POINTER;
        *medium = StorageMedium{};
        if (format->format != FORMAT_DROP_LIST || format->aspect != ASPECT_CONTENT || format->index != -1)
            return DATA_E_FORMAT;
        // The medium field is a set of bits: any request that includes the memory bit is served.
        if ((format->medium & MEDIUM_MEMORY) == 0) return DATA_E_MEDIUM;
        MemoryBlock bloco = BuildDropList(paths_);
        if (!bloco) return orv::com::E_OUTOFMEMORY;
        medium->medium = MEDIUM_MEMORY;
        medium->memory = bloco;
        return orv::com::S_OK;
    }

private:
    std::vector<std::string> paths_;
};

}  // namespace

HRESULT CreateFileDataObject(const std::vector<std::string>& paths, IDataObject** object) {
    for (const std::string& p : paths)
        if (p.find('\0') != std::string::npos) return orv::com::E_INVALIDARG;
    return CFileDataObject::create(object, paths);
}

}  // namespace orv::shell
