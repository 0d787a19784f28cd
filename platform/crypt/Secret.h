#pragma once
// A passphrase or PIN: move-only, wiped (OPENSSL_cleanse) when destroyed or
// moved from, and without any stream or format operator so it cannot end up
// in a log by accident.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orv::crypt {

class Secret {
public:
    Secret() = default;
    // Takes the text; the caller's string is wiped.
    explicit Secret(std::string&& text);
    Secret(const char* data, std::size_t size);
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    std::string_view view() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    void clear();

    // The first line of a file (at most 4 KiB), without its CR/LF. Throws
    // CryptError NotFound / Io / TooLarge.
    static Secret fromFile(const std::filesystem::path& path);
    // One line from standard input, without its CR/LF.
    static Secret fromStdin();

private:
    std::string text_;
};

}  // namespace orv::crypt
