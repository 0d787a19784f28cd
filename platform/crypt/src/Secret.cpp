/*
 * Holds a secret string and cleanses buffers that held its text. The string constructor and both
 * move operations copy the text and then wipe the source, while the destructor and clear wipe the
 * object's own text. fromFile and fromStdin read the text, cut it at the first line end and wrap
 * it.
 */
#include "platform/crypt/Secret.h"

#include <cstdio>
#include <iostream>

#include <openssl/crypto.h>

#include "FileRead.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace {
void wipe(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}
// Cuts at the first CR or LF and cleanses everything after it, later lines included: "1234\r\n"
// becomes "1234".
void stripLineEnd(std::string& s) {
    auto cut = s.find_first_of("\r\n");
    if (cut != std::string::npos) {
        OPENSSL_cleanse(s.data() + cut, s.size() - cut);
        s.resize(cut);
    }
}
}  // namespace

// A named rvalue reference is an lvalue, so text_ copies text; the caller's string is then wiped.
Secret::Secret(std::string&& text) : text_(text) { wipe(text); }
Secret::Secret(const char* data, std::size_t size) : text_(data, size) {}
Secret::~Secret() { wipe(text_); }

// Copies the other text and wipes the source; the moved-from Secret is left empty.
Secret::Secret(Secret&& other) noexcept : text_(other.text_) { wipe(other.text_); }

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        wipe(text_);
        text_ = other.text_;
        wipe(other.text_);
    }
    return *this;
}

void Secret::clear() { wipe(text_); }

Secret Secret::fromFile(const std::filesystem::path& path) {
    // A limit of 4096 is passed to readWholeFile. The raw bytes are cleansed once they have been
    // copied into text.
    Bytes bytes = readWholeFile(path, 4096);
    std::string text(bytes.begin(), bytes.end());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    stripLineEnd(text);
    return Secret(std::move(text));
}

Secret Secret::fromStdin() {
    std::string line;
    std::getline(std::cin, line);
    stripLineEnd(line);
    return Secret(std::move(line));
}

}  // namespace orv::crypt
