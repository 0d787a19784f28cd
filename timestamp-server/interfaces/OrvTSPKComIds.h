#pragma once
// Identifiers of the OrvTSPKCom server: its type library and its three
// classes, in the order the server's class table lists them. Clients create
// the classes by these CLSIDs or by the ProgIDs "OrvTSPKCom.<class>" (with
// or without ".1"); the interface identifiers live with each interface.

#include <string_view>

#include "platform/com/Guid.h"

namespace orv::tspk {

// Type library ORVTSPKCOMLib 1.0.
inline constexpr orv::com::Guid LIBID_ORVTSPKCOMLib = orv::com::Guid::parse("{76903566-FBFE-4044-8815-A3507D7599E0}");
inline constexpr std::string_view kTypeLibraryHelpString = "OrvTSPKCom 1.0 Type Library";

inline constexpr orv::com::Guid CLSID_TSPK = orv::com::Guid::parse("{BC3482DB-9634-4452-840F-ED2C8E08AF87}");
inline constexpr orv::com::Guid CLSID_Repositorio = orv::com::Guid::parse("{788B2114-DA32-455C-95CF-C54EC87F727A}");
inline constexpr orv::com::Guid CLSID_Certificado = orv::com::Guid::parse("{D11E624F-2870-4354-8F10-DD1BAB646A09}");

}  // namespace orv::tspk
