#pragma once
// PastaTemporaria: a new private folder (mkdtemp, 0700) for the files of one
// operation, under the user's private temporary folder. The folder and
// everything in it go when the object goes, on every way out of the
// operation.

#include <filesystem>
#include <string>

namespace orv::tspk {

class PastaTemporaria {
public:
    PastaTemporaria() = default;
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    // Makes the folder; false when it cannot be made.
    bool criar();
    bool criada() const { return !caminho_.empty(); }
    // The folder with a trailing "/"; empty before criar.
    std::string pasta() const { return caminho_.empty() ? std::string() : caminho_.string() + "/"; }

private:
    std::filesystem::path caminho_;
};

}  // namespace orv::tspk
