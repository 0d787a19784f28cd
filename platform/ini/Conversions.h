#pragma once
// The Delphi run-time conversions that the settings readers rely on: a text
// that is not a whole number raises instead of reading as zero, and booleans
// are written as "-1" and "0" (the run time's BoolToStr).

#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::ini {

// Raised when a text does not convert; the message quotes the text, as the
// run time's "'x' is not a valid integer value" does.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A signed 32-bit whole number: optional leading blanks, optional sign,
// decimal digits or hexadecimal after "$" or "0x". Trailing blanks, an empty
// text or a value that does not fit raise ConvertError.
int strToInt(std::string_view text);
// Same, giving `fallback` instead of raising.
int strToIntDef(std::string_view text, int fallback) noexcept;
std::string intToStr(long long value);

// "True"/"False" in any case, or a whole number (non-zero is true); anything
// else raises ConvertError.
bool strToBool(std::string_view text);
// "-1" for true, "0" for false.
std::string boolToStr(bool value);

// Removes blanks and control characters (<= ' ') at both ends.
std::string trim(std::string_view text);

}  // namespace orv::ini
