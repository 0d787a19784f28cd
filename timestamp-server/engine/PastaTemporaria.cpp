/*
 * Makes one private scratch folder on demand through criar and removes it, with all its contents,
 * when the object is destroyed.
 */
#include "timestamp-server/engine/PastaTemporaria.h"

#include <unistd.h>

#include <system_error>
#include <vector>

#include "platform/os/StateLocations.h"

namespace orv::tspk {

bool PastaTemporaria::criar() {
    // A second call keeps the folder already made.
    if (!caminho_.empty()) return true;
    try {
        caminho_ = orv::os::newPrivateSubfolder("orvtspk.").string();
        return true;
    } catch (...) {
        return false;
    }
}

PastaTemporaria::~PastaTemporaria() {
    if (caminho_.empty()) return;
    std::error_code erro;
    // Errors are discarded through the error_code overload, so destruction never throws.
    std::filesystem::remove_all(caminho_, erro);
}

}  // namespace orv::tspk
