#pragma once
// One registry hive in memory, and its text file.
//
// File format (UTF-8, one item per line, "\n" line ends; ";" starts a comment):
//   OrvSigner Registry 1
//   [Software\Classes\CLSID\{D74AA60A-D77B-4482-8850-4768E636AAC7}]
//   @=sz:"Assinador Class"
//   "ThreadingModel"=sz:"Apartment"
//   "Count"=dword:0000002a
//   "Big"=qword:000000000000002a
//   "Blob"=hex:01,ff
//   "Path"=expand:"%HOME%\\x"
//   "List"=multi:"a","b"
//   "Odd"=hex(9):00
// Every key has its own header line (empty keys included); "[]" holds values
// of the hive's root. In headers, "%" and control characters are written
// %XX. In quoted texts, \\ \" \n \r \t and \xHH escape; other bytes are
// written as they are. Reading is strict: anything else is an error naming the
// line, never a guess.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/RegistryValue.h"

namespace orv::com::detail {

inline constexpr std::size_t kMaxKeyDepth = 512;
inline constexpr std::uintmax_t kMaxHiveFileSize = 64u << 20;

class HiveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HiveKey {
    std::string name;  // as first spelt
    std::map<std::string, std::unique_ptr<HiveKey>> subkeys;  // by folded name: sorted as Windows enumerates
    std::vector<std::pair<std::string, RegistryValue>> values;  // in the order they were first set

    HiveKey* child(std::string_view name) const;
    HiveKey* addChild(std::string_view name);  // existing or new
    bool removeChild(std::string_view name);
    const RegistryValue* findValue(std::string_view name) const;
    void setValue(std::string_view name, const RegistryValue& value);
    bool removeValue(std::string_view name);
};

// Splits a key path on "\", dropping empty components.
std::vector<std::string> splitKeyPath(std::string_view path);

class Hive {
public:
    enum class Kind { Machine, User };

    // The contents of a hive that has no file yet.
    static Hive initial(Kind kind);
    // Throws HiveFormatError for text that is not a hive.
    static Hive parse(std::string_view text, const std::string& fileName);
    std::string serialize() const;

    HiveKey& root() { return root_; }
    const HiveKey& root() const { return root_; }
    // The key at `components`, or null.
    HiveKey* find(const std::vector<std::string>& components) const;
    // The key at `components`, created with its parents as needed.
    HiveKey* create(const std::vector<std::string>& components, bool* created);
    // Removes the key (not the root) and everything under it.
    bool remove(const std::vector<std::string>& components);

private:
    HiveKey root_;
};

}  // namespace orv::com::detail
