#pragma once
// Registration scripts: the registry entries of a server written as data, in
// the syntax of ATL's .rgs scripts, applied by DllRegisterServer and removed
// by DllUnregisterServer.
//
//   HKCR
//   {
//       OrvSignerCOM.Assinador.1 = s 'Assinador Class'
//       {
//           CLSID = s '%CLSID%'
//       }
//       NoRemove CLSID
//       {
//           ForceRemove %CLSID% = s 'Assinador Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Syntax: tokens are separated by white space; a token in single quotes may
// hold white space ('' stands for one quote). Roots: HKCR, HKCU, HKLM or the
// long HKEY_ names. A key is `[modifier] name [= type value] [{ ... }]`; a
// named value inside a key is `val name = type value`; the default value is
// the key's own `= type value`. Types: s (REG_SZ), e (REG_EXPAND_SZ),
// d (REG_DWORD, decimal or 0x hexadecimal), b (REG_BINARY, hexadecimal
// bytes). A name containing "\" names a path of keys.
//
// Symbols: %NAME% anywhere in a name or a value is replaced by the value
// given for NAME (%% is one %); replacements are taken as they are, never read
// as script text, so a module path with quotes or spaces is safe. An unknown
// symbol is an error.
//
// Modifiers, as ATL defines them:
//   NoRemove     registration creates the key if needed; removal leaves the key
//                itself (and its default value) and only visits its contents
//   ForceRemove  registration deletes any existing key first; removal deletes
//                the key with everything under it
//   Delete       registration deletes the key; removal does nothing
//   (none)       registration creates the key; removal removes the values the
//                script names and the subkeys it describes, then the key when
//                no subkeys are left (another server's subkeys keep it)

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/com/RegistryTransaction.h"
#include "platform/com/RegistryValue.h"

namespace orv::com {

class RegistrationScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RegistrationScript {
public:
    using Symbols = std::map<std::string, std::string, std::less<>>;

    // Throws RegistrationScriptError (with the line) for a syntax fault or an
    // unknown symbol.
    static RegistrationScript parse(std::string_view text, const Symbols& symbols);

    // Apply inside a transaction (so that several scripts change the
    // registry at once), or in one of their own. Registry errors are returned
    // as Win32 numbers; keys and values already missing at removal are not
    // errors.
    LONG registerIn(RegistryTransaction& registry) const;
    LONG unregisterIn(RegistryTransaction& registry) const;
    LONG registerNow() const;
    LONG unregisterNow() const;

private:
    enum class Modifier { None, NoRemove, ForceRemove, Delete };
    struct Key {
        std::string name;
        Modifier modifier = Modifier::None;
        std::optional<RegistryValue> defaultValue;
        std::vector<std::pair<std::string, RegistryValue>> values;
        std::vector<Key> children;
    };
    struct Root {
        RootKey root;
        std::vector<Key> keys;
    };
    class Parser;

    static LONG registerKey(RegistryTransaction& t, RootKey root, const std::string& parent, const Key& key);
    static LONG unregisterKey(RegistryTransaction& t, RootKey root, const std::string& parent, const Key& key);

    std::vector<Root> roots_;
};

}  // namespace orv::com
