/*
 * Formats a GUID as 38 characters of uppercase hex in 8-4-4-4-12 groups within braces, with
 * data4's first two bytes forming the fourth group.
 */
#include "platform/com/Guid.h"

#include <cstdio>

namespace orv::com {

std::string Guid::toString() const {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(data1), static_cast<unsigned>(data2),
                  static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3], data4[4],
                  data4[5], data4[6], data4[7]);
    return text;
}

}  // namespace orv::com
