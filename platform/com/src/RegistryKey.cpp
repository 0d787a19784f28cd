/*
 * Gives a handle-like view of one registry key that holds no OS handle. An opened key is only a
 * root, a backslash path and the open and writable flags, and each query, write or delete starts
 * its own RegistryTransaction: reads use read and changes use run. Nothing ties two calls
 * together, so a key found at open time may be gone later. open or create must succeed before any
 * other member works; until then, and after close, checkOpen turns every call into
 * ERROR_INVALID_HANDLE. Child keys are addressed by joining the parent's path with a sub path.
 */
#include "platform/com/RegistryKey.h"

#include "platform/com/RegistryTransaction.h"

namespace orv::com {

namespace {

// Adds one backslash only when both parts are non-empty. ("Software\Orv", "Settings") gives
// "Software\Orv\Settings", ("", "Settings") gives "Settings", and an empty sub leaves the base
// unchanged.
std::string joinPath(std::string_view base, std::string_view sub) {
    std::string path(base);
    if (!path.empty() && !sub.empty()) path += '\\';
    path += sub;
    return path;
}

}  // namespace

std::string RegistryKey::childPath(std::string_view subPath) const { return joinPath(path_, subPath); }

// Every member that touches the registry passes through this check. A closed key fails with
// ERROR_INVALID_HANDLE before writing is judged, and a write on a key opened without ReadWrite
// fails with ERROR_ACCESS_DENIED without reaching the registry.
LONG RegistryKey::checkOpen(bool writing) const {
    if (!open_) return ERROR_INVALID_HANDLE;
    if (writing && !writable_) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LONG RegistryKey::open(RootKey root, std::string_view path, RegistryAccess access) {
    // Closing first means a failed open leaves the key closed rather than still pointing at its
    // old path.
    close();
    const bool wantWrite = access == RegistryAccess::ReadWrite;
    const LONG r = RegistryTransaction::read([&](RegistryTransaction& t) {
        const LONG exists = t.checkKey(root, path);
        if (exists != ERROR_SUCCESS) return exists;
        // HKEY_CLASSES_ROOT can always be written: the user hive takes what
        // the machine hive cannot.
        if (wantWrite && root == RootKey::LocalMachine && !t.machineWritable()) return ERROR_ACCESS_DENIED;
        return ERROR_SUCCESS;
    });
    // State is set only after the transaction succeeds, so on any error the key stays closed.
    if (r != ERROR_SUCCESS) return r;
    open_ = true;
    writable_ = wantWrite;
    root_ = root;
    path_ = std::string(path);
    return ERROR_SUCCESS;
}

LONG RegistryKey::open(const RegistryKey& parent, std::string_view subPath, RegistryAccess access) {
    if (!parent.open_) return ERROR_INVALID_HANDLE;
    // Path and root are copied before open() runs because open() begins with close(), which clears
    // path_. When a key reopens a child of itself (parent is *this), the parent's path would
    // otherwise be gone.
    const std::string path = parent.childPath(subPath);
    const RootKey root = parent.root_;
    return open(root, path, access);
}

LONG RegistryKey::create(RootKey root, std::string_view path, bool* created) {
    close();
    // Creation goes through run, not read, and created is passed on to createKey. A created key is
    // always writable, whatever the root.
    const LONG r = RegistryTransaction::run([&](RegistryTransaction& t) { return t.createKey(root, path, created); });
    if (r != ERROR_SUCCESS) return r;
    open_ = true;
    writable_ = true;
    root_ = root;
    path_ = std::string(path);
    return ERROR_SUCCESS;
}

LONG RegistryKey::create(const RegistryKey& parent, std::string_view subPath, bool* created) {
    if (!parent.open_) return ERROR_INVALID_HANDLE;
    // Copied first for the same reason as in the parent overload of open. An empty subPath creates
    // or opens the parent's own path.
    const std::string path = parent.childPath(subPath);
    const RootKey root = parent.root_;
    return create(root, path, created);
}

void RegistryKey::close() {
    open_ = false;
    writable_ = false;
    // root_ is left as it was; open_ alone decides whether it is used.
    path_.clear();
}

LONG RegistryKey::queryValue(std::string_view name, RegistryValue& value) const {
    if (LONG r = checkOpen(false); r != ERROR_SUCCESS) return r;
    return RegistryTransaction::read([&](RegistryTransaction& t) {
        // The key is checked again on each query because nothing keeps it alive between open and
        // now.
        const LONG exists = t.checkKey(root_, path_);
        if (exists != ERROR_SUCCESS) return exists;
        return t.queryValue(root_, path_, name, value);
    });
}

LONG RegistryKey::queryString(std::string_view name, std::string& text) const {
    RegistryValue v;
    if (LONG r = queryValue(name, v); r != ERROR_SUCCESS) return r;
    auto s = v.asString();
    // A value that is not text gives ERROR_INVALID_DATA and leaves text untouched; queryDword
    // treats a non-DWORD value the same way.
    if (!s) return ERROR_INVALID_DATA;
    text = std::move(*s);
    return ERROR_SUCCESS;
}

LONG RegistryKey::queryDword(std::string_view name, DWORD& value) const {
    RegistryValue v;
    if (LONG r = queryValue(name, v); r != ERROR_SUCCESS) return r;
    auto n = v.asDword();
    if (!n) return ERROR_INVALID_DATA;
    value = *n;
    return ERROR_SUCCESS;
}

LONG RegistryKey::setValue(std::string_view name, const RegistryValue& value) {
    if (LONG r = checkOpen(true); r != ERROR_SUCCESS) return r;
    return RegistryTransaction::run([&](RegistryTransaction& t) { return t.setValue(root_, path_, name, value); });
}

LONG RegistryKey::setString(std::string_view name, std::string_view text) {
    return setValue(name, RegistryValue::string(text));
}

LONG RegistryKey::setDword(std::string_view name, DWORD value) { return setValue(name, RegistryValue::dword(value)); }

LONG RegistryKey::setBinary(std::string_view name, std::string_view bytes) {
    return setValue(name, RegistryValue::binary(bytes));
}

LONG RegistryKey::deleteValue(std::string_view name) {
    if (LONG r = checkOpen(true); r != ERROR_SUCCESS) return r;
    return RegistryTransaction::run([&](RegistryTransaction& t) { return t.deleteValue(root_, path_, name); });
}

LONG RegistryKey::deleteSubKey(std::string_view subPath) {
    if (LONG r = checkOpen(true); r != ERROR_SUCCESS) return r;
    // An empty sub path would join to this key's own path, so deleting the key itself through
    // deleteSubKey or deleteTree is refused.
    if (subPath.empty()) return ERROR_INVALID_PARAMETER;
    const std::string path = childPath(subPath);
    return RegistryTransaction::run([&](RegistryTransaction& t) { return t.deleteKey(root_, path); });
}

LONG RegistryKey::deleteTree(std::string_view subPath) {
    if (LONG r = checkOpen(true); r != ERROR_SUCCESS) return r;
    if (subPath.empty()) return ERROR_INVALID_PARAMETER;
    const std::string path = childPath(subPath);
    return RegistryTransaction::run([&](RegistryTransaction& t) { return t.deleteTree(root_, path); });
}

LONG RegistryKey::subKeyNames(std::vector<std::string>& names) const {
    if (LONG r = checkOpen(false); r != ERROR_SUCCESS) return r;
    return RegistryTransaction::read([&](RegistryTransaction& t) { return t.subKeyNames(root_, path_, names); });
}

LONG RegistryKey::values(std::vector<std::pair<std::string, RegistryValue>>& values) const {
    if (LONG r = checkOpen(false); r != ERROR_SUCCESS) return r;
    return RegistryTransaction::read([&](RegistryTransaction& t) { return t.values(root_, path_, values); });
}

// Needs no open key. It is true only when checkKey succeeds, so any read failure, not just a
// missing key, gives false.
bool RegistryKey::exists(RootKey root, std::string_view path) {
    return RegistryTransaction::read([&](RegistryTransaction& t) { return t.checkKey(root, path); }) == ERROR_SUCCESS;
}

}  // namespace orv::com
