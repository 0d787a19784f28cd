#pragma once
// The identity of OrvSignerMenuContext: its type library and its one class.

#include <string_view>

#include "platform/com/Guid.h"

namespace orv::menu {

inline constexpr orv::com::Guid LIBID_ORVSIGNERMENUCONTEXTLib =
    orv::com::Guid::parse("{515ABA3C-FE50-4170-8D1F-C4EC530F88E6}");
inline constexpr orv::com::Guid CLSID_MenuContext = orv::com::Guid::parse("{4382FA9A-E9B2-4C4A-8DE7-D5AB03E972EA}");
inline constexpr std::string_view kProgIdMenuContext = "OrvSignerMenuContext.MenuContext.1";
inline constexpr std::string_view kProgIdIndependenteMenuContext = "OrvSignerMenuContext.MenuContext";

// Where the installer writes the OrvSigner program's path, and its value.
inline constexpr std::string_view kChaveOrvSigner = "Software\\Classes\\OrvSigner";
inline constexpr std::string_view kValorInstallDir = "InstallDir";
// The program's file name, for an InstallDir that names its folder.
inline constexpr std::string_view kExecutavelOrvSigner = "OrvSigner";

}  // namespace orv::menu
