#pragma once
// The ICP-Brasil certificate type named by a policy OID: its second-to-last
// arc (2.16.76.1.2.3.5 -> 3) mapped to 1..4 for A1..A4, 5..8 for S1..S4
// (101..104), 9 for 303, 10 for 304; -1 for anything else or an empty OID.

#include <string_view>

namespace orv::certlib {

int tipoIcpBrasil(std::string_view oidPolitica);

}  // namespace orv::certlib
