#pragma once
// The synchroniser's settings read from OrvSincronizer.ini through the
// settings module's reader, which also decides which copy of the file is
// used (the user's settings folder first, then the program folder).

#include <filesystem>

#include "desktop/core/services/ParametrosSincronismo.h"

namespace orv::desktop {

class FonteParametrosSincronismoIni final : public FonteParametrosSincronismo {
public:
    // `caminhoExecutavel`: the program's own path; its folder holds the
    // default file.
    explicit FonteParametrosSincronismoIni(std::filesystem::path caminhoExecutavel);

    // Type, period and retry as whole numbers (a missing key gives its
    // default: 0, 60, 10); a value that is not a whole number raises
    // orv::ini::ConvertError. Servers with an empty URL are left out, and the
    // locations stay parallel to the servers.
    ParametrosSincronismo ler() override;

private:
    std::filesystem::path caminhoExecutavel_;
};

}  // namespace orv::desktop
