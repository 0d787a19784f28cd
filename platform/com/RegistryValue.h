#pragma once
// Registry value types, the three root keys, and one typed value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/ComTypes.h"

namespace orv::com {

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// The roots this registry has. HKEY_CLASSES_ROOT is a view: see RegistryKey.h.
enum class RootKey { ClassesRoot, CurrentUser, LocalMachine };
inline constexpr RootKey HKEY_CLASSES_ROOT = RootKey::ClassesRoot;
inline constexpr RootKey HKEY_CURRENT_USER = RootKey::CurrentUser;
inline constexpr RootKey HKEY_LOCAL_MACHINE = RootKey::LocalMachine;

// "HKEY_CLASSES_ROOT" (also "HKCR"), "HKEY_CURRENT_USER" ("HKCU"),
// "HKEY_LOCAL_MACHINE" ("HKLM"), compared without case.
std::optional<RootKey> rootKeyFromName(std::string_view name);
std::string_view rootKeyName(RootKey root);
// Splits "HKEY_LOCAL_MACHINE\Software\..." into the root and the path below it.
std::optional<std::pair<RootKey, std::string>> splitRegistryPath(std::string_view fullPath);

struct RegistryValue {
    DWORD type = REG_NONE;
    // REG_SZ, REG_EXPAND_SZ: the UTF-8 text. REG_MULTI_SZ: the strings, each
    // followed by one zero byte. REG_DWORD, REG_QWORD: the number,
    // little-endian. Any other type: the bytes.
    std::string data;

    static RegistryValue string(std::string_view text) { return {REG_SZ, std::string(text)}; }
    static RegistryValue expandString(std::string_view text) { return {REG_EXPAND_SZ, std::string(text)}; }
    static RegistryValue dword(DWORD value);
    static RegistryValue qword(ULONGLONG value);
    static RegistryValue binary(std::string_view bytes) { return {REG_BINARY, std::string(bytes)}; }
    static RegistryValue multiString(const std::vector<std::string>& texts);

    // The text of a REG_SZ or REG_EXPAND_SZ value, else nullopt.
    std::optional<std::string> asString() const;
    // The number of a REG_DWORD value, else nullopt.
    std::optional<DWORD> asDword() const;
    std::optional<ULONGLONG> asQword() const;
    std::optional<std::vector<std::string>> asMultiString() const;

    bool operator==(const RegistryValue&) const = default;
};

}  // namespace orv::com
