#pragma once
// Dotted OID text to the DER content bytes of an OBJECT IDENTIFIER, written as
// upper-case hexadecimal (no tag, no length): the form in which the engine
// keeps the request policy.

#include <string>
#include <string_view>

namespace orv::tspk {

class CodificadorOID {
public:
    // Each arc is read the way the C library's atoi reads the text up to the
    // next "." (a missing or non-numeric arc reads as 0); 40 x first + second,
    // then every further arc, in base 128, most significant group first, bit 7
    // set on every byte but the last. "1.3.6.1.4.1.13579.2.1.0" gives
    // "2B06010401EA0B020100".
    static std::string oidParaDER(std::string_view oid);
};

}  // namespace orv::tspk
