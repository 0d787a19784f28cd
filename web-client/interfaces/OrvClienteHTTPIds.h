#pragma once
// Identifiers of the OrvClienteHTTP server: its type library and its one
// class. Clients create the class by CLSID_OrvHTTP or by the ProgIDs
// "OrvClienteHTTP.OrvHTTP" and "OrvClienteHTTP.OrvHTTP.1"; the interface
// identifier lives with IOrvHTTP.

#include <string_view>

#include "platform/com/Guid.h"

namespace orv::webclient {

// Type library ORVCLIENTEHTTPLib 1.0.
inline constexpr orv::com::Guid LIBID_ORVCLIENTEHTTPLib =
    orv::com::Guid::parse("{0C4B3216-4952-4F1F-BD79-27F1C5F54C25}");
inline constexpr std::string_view kTypeLibraryHelpString = "OrvClienteHTTP 1.0 Type Library";

inline constexpr orv::com::Guid CLSID_OrvHTTP = orv::com::Guid::parse("{55AB24DF-A862-47D6-BF3B-9AB45F4C3FB2}");
inline constexpr std::string_view kProgIdOrvHTTP = "OrvClienteHTTP.OrvHTTP.1";
inline constexpr std::string_view kProgIdIndependenteOrvHTTP = "OrvClienteHTTP.OrvHTTP";
inline constexpr std::string_view kDescricaoOrvHTTP = "OrvHTTP Class";
// The server's name (its string resource 100).
inline constexpr std::string_view kNomeServidor = "OrvClienteHTTP";

}  // namespace orv::webclient
