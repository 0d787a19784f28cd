#pragma once
// Identifiers of the two test servers (one source built twice; the second
// one, "OrvComTest2", has its own CLSIDs, ProgIDs and library and lists no
// interfaces, so that both can be registered side by side).

#include <string_view>

#include "platform/com/Guid.h"

namespace orv::com::testserver {

struct ServerIds {
    std::string_view prefix;  // ProgID prefix
    Guid echo;
    Guid counter;
    Guid libid;
};

inline constexpr ServerIds kServer1{
    "OrvComTest",
    Guid::parse("{802C262B-13F1-49BF-87CC-992B645B6812}"),
    Guid::parse("{71089AB3-C5CB-4D32-8278-1FDFE3CC3980}"),
    Guid::parse("{75D678B2-3CC7-45AD-8D24-10C29AC6103B}"),
};

inline constexpr ServerIds kServer2{
    "OrvComTest2",
    Guid::parse("{73A0CA82-0477-433D-BFAE-497E01D55AF6}"),
    Guid::parse("{B0BAFDA8-7A9E-4DFC-97CF-2D877B1DE969}"),
    Guid::parse("{052BEF50-F851-4042-8FF0-B6F0C61F3471}"),
};

// Registered by nobody.
inline constexpr Guid kUnknownClsid = Guid::parse("{AC9D7F66-EA05-4E46-8645-4B7C101D6F0E}");

}  // namespace orv::com::testserver
