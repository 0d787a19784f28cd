#pragma once
// Raised when a CRL date cannot be turned into calendar fields.

#include <stdexcept>

namespace orv::certlib {

class OrvX509FileTimeToSystemTimeException : public std::runtime_error {
public:
    OrvX509FileTimeToSystemTimeException()
        : std::runtime_error("Erro ao converter filetime para systemtime") {}
};

}  // namespace orv::certlib
