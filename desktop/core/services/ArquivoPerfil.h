#pragma once
// The few profile-file (ini) operations the updater launcher needs, behind an
// interface so that the launcher does not depend on a particular reader and
// its tests need no file format: the settings module supplies the real one.

#include <filesystem>
#include <optional>
#include <string>

namespace orv::desktop {

class ArquivoPerfil {
public:
    virtual ~ArquivoPerfil() = default;
    // The value of the key, or none when the file, the section or the key is
    // missing. Section and key names are compared without regard to case.
    virtual std::optional<std::string> ler(const std::filesystem::path& arquivo, const std::string& secao,
                                           const std::string& chave) = 0;
    // Writes one key, keeping the rest of the file.
    virtual void gravar(const std::filesystem::path& arquivo, const std::string& secao, const std::string& chave,
                        const std::string& valor) = 0;
};

}  // namespace orv::desktop
