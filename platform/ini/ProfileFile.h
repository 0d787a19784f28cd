#pragma once
// A Windows profile file ("ini"): lines "[Section]" and "Key=Value".
//
// Reading follows the system's profile functions: section and key names are
// compared without regard to ASCII case, the first matching section and the
// first matching key in it win, names and values are trimmed of blanks, and a
// missing file or key gives the caller's default. Lines starting with ';' are
// comments.
//
// Writing is key by key: only the line of the key written changes (or one is
// added at the end of its section, or a new section at the end of the file);
// every other byte of the file stays, its line-end style included. Each
// write takes a lock beside the file (so two writers never lose each other's
// keys), writes a temporary file and renames it over the old one, and leaves
// the file with mode 0600: settings may hold a proxy password.
//
// The file is read again on every call, as the system's functions do, so a
// change written by another object or process is seen at once.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::ini {

// A write that could not be completed (folder not writable, disk full...).
// The file on disk is left as it was.
class ProfileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One section of a file written whole: its name and its keys in order.
struct ProfileSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path path);

    // A larger file is not read (its keys read as missing, and a change
    // refuses to replace it): a settings file is small.
    static constexpr std::uint64_t kMaxFileSize = 64u << 20;

    const std::filesystem::path& path() const { return path_; }

    // The trimmed value, or `fallback` when the file, section or key is missing.
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // The key names of the first matching section, in file order.
    std::vector<std::string> readSection(std::string_view section) const;
    // Section names in file order, duplicates included.
    std::vector<std::string> readSections() const;

    // Writes `value` (trimmed by later reads) under the key. Names must not be
    // empty; no name or value may hold CR or LF (that would add lines), a key
    // no '=' and a section no ']': std::invalid_argument. Raises
    // ProfileWriteError when the file cannot be written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    // Removes the key's first line; nothing when missing.
    void deleteKey(std::string_view section, std::string_view key);
    // Removes the first matching section and its lines; nothing when missing.
    void eraseSection(std::string_view section);
    // Replaces the whole file with `sections` in one atomic step (readers
    // see the old file or the new one, never a half-written one). Same name
    // and value rules as writeString.
    void replaceWith(const std::vector<ProfileSection>& sections);

private:
    std::filesystem::path path_;
};

}  // namespace orv::ini
