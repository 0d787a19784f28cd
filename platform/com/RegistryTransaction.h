#pragma once
// A consistent view of the registry, and the only way it is changed.
//
// The registry is two hive files: the machine hive
// (orv::os::machineRegistryFile(), HKEY_LOCAL_MACHINE) and the user hive
// (orv::os::userRegistryFile(), HKEY_CURRENT_USER). HKEY_CLASSES_ROOT is the
// merged view of both hives' Software\Classes:
// - Reading: a key exists when either hive has it; a value is the user
//   hive's when it has one, else the machine hive's; subkeys and values are
//   the union of both (the user's spelling and value first).
// - Creating a key or setting a value goes to the user hive when the key
//   already exists there (as on Windows); otherwise to the machine hive when
//   that hive can be written (as on Windows); otherwise to the user hive, so
//   that a user without rights to the machine hive registers servers for
//   himself (Windows would refuse with access denied).
// - Deleting removes the key or value from every hive that holds it and can
//   be written; ERROR_ACCESS_DENIED only when no holder can be written.
// The machine hive can be written when its file (or the nearest existing
// folder on its way) is writable; writes to HKEY_LOCAL_MACHINE otherwise give
// ERROR_ACCESS_DENIED.
//
// Key and value names are compared without case (CaseFold: ASCII and the
// Latin-1 capitals) and keep the spelling they were created with. Paths
// separate keys with "\"; empty components are ignored; a key name is at most
// 512 levels deep. The value name "" is the key's default value.
//
// A new registry already holds, as Windows does,
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved
// and HKEY_CLASSES_ROOT\CLSID, \Interface and \TypeLib (in the machine hive).
//
// Concurrency: run() takes an exclusive flock on each writable hive's lock
// file ("<hive>.lock"; machine before user), reads the hives, lets `edit`
// work on them in memory and writes every changed hive to a temporary file
// renamed over the old one. Two processes editing at once therefore never
// lose each other's changes, and a reader always sees a whole file.
// read() takes no lock.
//
// Errors are Win32 numbers (HResult.h). A hive file that cannot be parsed
// gives ERROR_BADDB for every operation that needs it and is never
// overwritten; lastRegistryError() then says which file and line.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/com/RegistryValue.h"

namespace orv::com {

class RegistryTransaction {
public:
    // Runs `edit` on the locked hives and saves them when it returns
    // ERROR_SUCCESS; any other result is returned and nothing is saved.
    // Exceptions from `edit` propagate (and nothing is saved). `edit` works
    // through its transaction only: another run() from inside it gives
    // ERROR_POSSIBLE_DEADLOCK, and RegistryKey reads would not see its
    // unsaved changes.
    static LONG run(const std::function<LONG(RegistryTransaction&)>& edit);
    // Runs `query` on a snapshot of the hives; the write operations then
    // give ERROR_ACCESS_DENIED.
    static LONG read(const std::function<LONG(RegistryTransaction&)>& query);

    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;
    ~RegistryTransaction();

    // Reading. checkKey gives ERROR_SUCCESS when the key exists,
    // ERROR_FILE_NOT_FOUND when it does not, another error when the hives
    // cannot be read.
    LONG checkKey(RootKey root, std::string_view path);
    bool keyExists(RootKey root, std::string_view path) { return checkKey(root, path) == ERROR_SUCCESS; }
    // ERROR_FILE_NOT_FOUND for a missing key or value.
    LONG queryValue(RootKey root, std::string_view path, std::string_view name, RegistryValue& value);
    LONG subKeyNames(RootKey root, std::string_view path, std::vector<std::string>& names);
    LONG values(RootKey root, std::string_view path,
                std::vector<std::pair<std::string, RegistryValue>>& values);

    // Writing. `created` (may be null) tells whether the key was new.
    LONG createKey(RootKey root, std::string_view path, bool* created = nullptr);
    // The key must exist (ERROR_KEY_DELETED otherwise).
    LONG setValue(RootKey root, std::string_view path, std::string_view name, const RegistryValue& value);
    LONG deleteValue(RootKey root, std::string_view path, std::string_view name);
    // Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some, as
    // Windows' RegDeleteKey does).
    LONG deleteKey(RootKey root, std::string_view path);
    // Deletes a key with everything under it. The root itself cannot be deleted.
    LONG deleteTree(RootKey root, std::string_view path);

    // Whether writes to the machine hive are possible in this transaction.
    bool machineWritable() const;

    struct State;  // the hives of one transaction (private to the implementation)

private:
    explicit RegistryTransaction(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

// What went wrong with a hive file in the last failing registry call of this
// thread (file name, line and reason), or "" when the failure was not about a
// file (a missing key, access denied).
std::string lastRegistryError();

}  // namespace orv::com
