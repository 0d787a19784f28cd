#pragma once
// ArquivoPerfil over the platform's profile-file reader and writer: the one
// ini implementation of the program, so the updater's settings.ini gets the
// same case rules, trimming, locking and atomic rewrite as the other files.

#include "desktop/core/services/ArquivoPerfil.h"

namespace orv::desktop {

class ArquivoPerfilIni final : public ArquivoPerfil {
public:
    // A key present with an empty value gives an empty text, not none: the
    // caller tells "missing" from "empty" where it matters.
    std::optional<std::string> ler(const std::filesystem::path& arquivo, const std::string& secao,
                                   const std::string& chave) override;
    // Raises orv::ini::ProfileWriteError when the file cannot be written; the
    // file is then left as it was.
    void gravar(const std::filesystem::path& arquivo, const std::string& secao, const std::string& chave,
                const std::string& valor) override;
};

}  // namespace orv::desktop
