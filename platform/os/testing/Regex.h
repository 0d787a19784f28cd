#pragma once
// <regex> for the tests: include this in its place. GCC 12 with
// AddressSanitizer at -O1 (the checking build where clang is missing) warns
// inside libstdc++'s regex compiler, for any std::regex, that a std::function
// of its states "may be used uninitialized"; the warning is wrong and lies in
// a header the project cannot change, so it is silenced for that header
// alone. This must be the first <regex> of a file.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
