#pragma once
// RegistryKey: an open registry key, in the manner of ATL's CRegKey. Every
// call is a transaction of its own (RegistryTransaction.h describes the hives,
// the HKEY_CLASSES_ROOT view, locking and errors); a key is a root and a path,
// so it sees changes made after it was opened, and a key deleted meanwhile
// gives ERROR_KEY_DELETED to writes and ERROR_FILE_NOT_FOUND to reads.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/com/RegistryValue.h"

namespace orv::com {

enum class RegistryAccess { Read, ReadWrite };

class RegistryKey {
public:
    RegistryKey() = default;

    // Opens an existing key: ERROR_FILE_NOT_FOUND when there is none,
    // ERROR_ACCESS_DENIED when ReadWrite is asked of a hive that cannot be
    // written, ERROR_BADDB when a hive file is corrupt.
    LONG open(RootKey root, std::string_view path, RegistryAccess access = RegistryAccess::Read);
    LONG open(const RegistryKey& parent, std::string_view subPath, RegistryAccess access = RegistryAccess::Read);
    // Opens a key for reading and writing, creating it and its missing parents.
    LONG create(RootKey root, std::string_view path, bool* created = nullptr);
    LONG create(const RegistryKey& parent, std::string_view subPath, bool* created = nullptr);
    void close();

    bool isOpen() const { return open_; }
    RootKey root() const { return root_; }
    const std::string& path() const { return path_; }

    // Values; the name "" is the default value.
    LONG queryValue(std::string_view name, RegistryValue& value) const;
    // REG_SZ or REG_EXPAND_SZ; ERROR_INVALID_DATA for another type.
    LONG queryString(std::string_view name, std::string& text) const;
    // REG_DWORD; ERROR_INVALID_DATA for another type.
    LONG queryDword(std::string_view name, DWORD& value) const;
    LONG setValue(std::string_view name, const RegistryValue& value);
    LONG setString(std::string_view name, std::string_view text);
    LONG setDword(std::string_view name, DWORD value);
    LONG setBinary(std::string_view name, std::string_view bytes);
    LONG deleteValue(std::string_view name);

    // Subkeys, given relative to this key.
    LONG deleteSubKey(std::string_view subPath);  // fails with ERROR_ACCESS_DENIED when it has subkeys
    LONG deleteTree(std::string_view subPath);    // recursive
    LONG subKeyNames(std::vector<std::string>& names) const;
    LONG values(std::vector<std::pair<std::string, RegistryValue>>& values) const;

    static bool exists(RootKey root, std::string_view path);

private:
    LONG checkOpen(bool writing) const;
    std::string childPath(std::string_view subPath) const;

    bool open_ = false;
    bool writable_ = false;
    RootKey root_ = RootKey::CurrentUser;
    std::string path_;
};

}  // namespace orv::com
