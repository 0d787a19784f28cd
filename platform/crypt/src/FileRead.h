#pragma once
// Reading a whole small file with a size bound. Private.

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "platform/crypt/Bytes.h"

namespace orv::crypt {

// Throws CryptError NotFound (missing), TooLarge (over maxSize), Io.
Bytes readWholeFile(const std::filesystem::path& path, std::size_t maxSize);

// The bytes of the first PEM block whose label is one of `labels`. Throws
// Malformed when there is none, TooLarge when the text exceeds 2 * maxSize.
Bytes pemBlock(std::string_view pem, std::initializer_list<const char*> labels, std::size_t maxSize,
               const char* what);

}  // namespace orv::crypt
