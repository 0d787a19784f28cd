#include "timestamp-server/engine/PastaTemporaria.h"

#include <unistd.h>

#include <system_error>
#include <vector>

#include "platform/os/StateLocations.h"

namespace orv::tspk {

bool PastaTemporaria::criar() {
    if (!caminho_.empty()) return true;
    try {
        std::string modelo = (orv::os::privateTempDir() / "orvtspk.XXXXXX").string();
        std::vector<char> nome(modelo.begin(), modelo.end());
        nome.push_back('\0');
        if (!::mkdtemp(nome.data())) return false;
        caminho_ = nome.data();
        return true;
    } catch (...) {
        return false;
    }
}

PastaTemporaria::~PastaTemporaria() {
    if (caminho_.empty()) return;
    std::error_code erro;
    std::filesystem::remove_all(caminho_, erro);
}

}  // namespace orv::tspk
