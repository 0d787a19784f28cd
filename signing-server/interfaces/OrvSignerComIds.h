#pragma once
// Identifiers of the OrvSignerCOM server: its type library and its six
// classes, in the order the server's class table lists them. Clients create
// the classes by these CLSIDs or by the ProgIDs "OrvSignerCOM.<class>" (with
// or without ".1"); the interface identifiers live with each interface.

#include <string_view>

#include "platform/com/Guid.h"

namespace orv::signing {

// Type library ORVSIGNERCOMLib 1.0.
inline constexpr orv::com::Guid LIBID_ORVSIGNERCOMLib = orv::com::Guid::parse("{6A8AD962-44DD-4F00-97EB-E82C8FEAC5E5}");
inline constexpr std::string_view kTypeLibraryHelpString = "OrvSignerCOM 2.0.15.1 Type Library";
// The file version the server reports; the type library keeps the number above.
inline constexpr std::string_view kVersaoArquivo = "2.0.20.0";

inline constexpr orv::com::Guid CLSID_CRL = orv::com::Guid::parse("{2287F887-557A-4EE4-AB30-BFF658121BA0}");
inline constexpr orv::com::Guid CLSID_Carimbo = orv::com::Guid::parse("{83C5AF6B-0CEF-4A58-9ACC-009ABEF94260}");
inline constexpr orv::com::Guid CLSID_Certificado = orv::com::Guid::parse("{86DE8D4F-D663-4395-82E9-051D79766FB9}");
inline constexpr orv::com::Guid CLSID_Repositorio = orv::com::Guid::parse("{5B12C0E6-F4E6-4A74-9314-89AFA21AA1C5}");
inline constexpr orv::com::Guid CLSID_Assinador = orv::com::Guid::parse("{D74AA60A-D77B-4482-8850-4768E636AAC7}");
inline constexpr orv::com::Guid CLSID_Verificador = orv::com::Guid::parse("{307FED3B-C624-4301-A091-ABE62D46B298}");

}  // namespace orv::signing
